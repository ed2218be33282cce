/*
 * Maps keys to the sort actions they trigger and keeps waiting keys in a fixed ring. Push adds at
 * the end, going through MakeRoomFor and DropAt when the ring is full, while Pop and
 * TakeControlKey take keys out. Each path that adds or removes an Escape also adjusts escapes_,
 * which MakeRoomFor needs to end its backward search.
 */
#include "console/key_queue.h"

namespace sortdemo {

std::optional<SortControl> SortControlOf(Key key) {
    switch (key.kind) {
        case Key::Escape: return SortControl::Stop;
        case Key::Right: return SortControl::StepOn;
        case Key::Left: return SortControl::StepBack;
        case Key::Char:
            switch (key.ch) {
                case ' ':
                case 'p': return SortControl::Pause;
                case 'n': return SortControl::StepOn;
                case 'b': return SortControl::StepBack;
                case '+': return SortControl::Faster;
                case '-': return SortControl::Slower;
                case 'c': return SortControl::Counts;
                default: return std::nullopt;
            }
        default: return std::nullopt;
    }
}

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

bool KeyQueue::HasControlKey() const {
    for (std::size_t i = 0; i < size_; ++i)
        if (IsControlKey(At(i))) return true;
    return false;
}

std::optional<Key> KeyQueue::TakeControlKey() {
    std::size_t at = 0;
    while (at < size_ && !IsControlKey(At(at))) ++at;
    if (at == size_) return std::nullopt;
    const Key key = At(at);
    if (key.kind != Key::Escape) {
        DropAt(at);
        return key;
    }
    // The user wants the sort stopped: what was typed before goes too.
    head_ = (head_ + at + 1) % Capacity;
    size_ -= at + 1;
    // An Escape is itself a control key, so the keys skipped before it held none and one decrement
    // is enough.
    --escapes_;
    return key;
}

}  // namespace sortdemo
