#include "console/key_queue.h"

namespace sortdemo {

void KeyQueue::Push(Key key) {
    if (size_ == Capacity && !MakeRoomFor(key)) return;
    if (key.kind == Key::Escape) ++escapes_;
    // Here size_ is below Capacity, so this slot is free and not the oldest key's.
    At(size_) = key;
    ++size_;
}

// An Esc coming in is the last Esc from then on, so every key before it may
// go; otherwise only those before the last Esc waiting.
bool KeyQueue::MakeRoomFor(const Key& key) {
    std::size_t end = size_;
    // A count above zero guarantees that this walk meets an Esc. With a, Esc, b waiting, end stops
    // at 2, which protects b.
    if (escapes_ > 0 && key.kind != Key::Escape)
        while (At(end - 1).kind != Key::Escape) --end;
    std::size_t oldest = 0;
    while (oldest < end && At(oldest).kind == Key::Escape) ++oldest;
    if (oldest == end) return false;
    DropAt(oldest);
    return true;
}

void KeyQueue::DropAt(std::size_t i) {
    if (At(i).kind == Key::Escape) --escapes_;
    // Shifting keeps the typing order; place 0 is left as a spare copy that the head then steps
    // past.
    for (; i > 0; --i) At(i) = At(i - 1);
    head_ = (head_ + 1) % Capacity;
    --size_;
}

std::optional<Key> KeyQueue::Pop() {
    if (size_ == 0) return std::nullopt;
    const Key key = At(0);
    head_ = (head_ + 1) % Capacity;
    --size_;
    if (key.kind == Key::Escape) --escapes_;
    return key;
}

bool KeyQueue::Holds(const KeySet& keys) const {
    return Find([&keys](const Key& key) { return keys.Has(key); }) < size_;
}

bool KeyQueue::HoldsCancelling(const KeySet& keys) const {
    return Find([&keys](const Key& key) { return keys.Has(key) && keys.Cancels(key); }) < size_;
}

std::optional<Key> KeyQueue::Take(const KeySet& keys) {
    const std::size_t at = Find([&keys](const Key& key) { return keys.Has(key); });
    if (at == size_) return std::nullopt;
    const Key key = At(at);
    if (!keys.Cancels(key)) {
        DropAt(at);
        return key;
    }
    // What was typed before it goes too.
    for (std::size_t i = 0; i <= at; ++i) Pop();
    return key;
}

}  // namespace sortdemo
