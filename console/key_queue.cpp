#include "console/key_queue.h"

namespace sortdemo {

void KeyQueue::Push(Key key) {
    if (size_ == Capacity && !MakeRoomFor(key)) return;
    if (key.kind == Key::Escape) ++escapes_;
    At(size_) = key;
    ++size_;
}

// An Esc coming in is the last Esc from then on, so every key before it may
// go; otherwise only those before the last Esc waiting.
bool KeyQueue::MakeRoomFor(const Key& key) {
    std::size_t end = size_;
    if (escapes_ > 0 && key.kind != Key::Escape)
        while (At(end - 1).kind != Key::Escape) --end;
    std::size_t oldest = 0;
    while (oldest < end && At(oldest).kind == Key::Escape) ++oldest;
    if (oldest == end) return false;
    // The Escs older than it move up one place into its room.
    for (std::size_t i = oldest; i > 0; --i) At(i) = At(i - 1);
    head_ = (head_ + 1) % Capacity;
    --size_;
    return true;
}

std::optional<Key> KeyQueue::Pop() {
    if (size_ == 0) return std::nullopt;
    const Key key = At(0);
    head_ = (head_ + 1) % Capacity;
    --size_;
    if (key.kind == Key::Escape) --escapes_;
    return key;
}

bool KeyQueue::DropThroughEscape() {
    if (escapes_ == 0) return false;
    std::size_t through = 0;
    while (At(through).kind != Key::Escape) ++through;
    head_ = (head_ + through + 1) % Capacity;
    size_ -= through + 1;
    --escapes_;
    return true;
}

}  // namespace sortdemo
