// The whole keys the decoder has made and nobody has read yet, oldest first,
// in a ring of fixed size: a flood of typing allocates nothing, and memory
// stays as it is whatever comes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace sortdemo {

// One key as the line editor sees it.
struct Key {
    enum Kind : std::uint8_t {
        Char,       // a printable ASCII character, in ch
        Enter,
        Backspace,
        Escape,
        EndOfLine,  // Ctrl-D: ends the input when the line is empty
        Closed,     // the input is closed; every later read is Closed too
        Ignored,    // any other key (function keys, non-ASCII, controls)
        Left,       // the arrow keys Left and Right
        Right,
    };
    Kind kind = Ignored;
    char ch = 0;
    bool operator==(const Key&) const = default;
};

// What the keys that control a sort while it runs do: Esc stops it; Space
// and p pause it and go on; Right and n step on, Left and b back; + and -
// make it faster and slower; c shows or hides its counts.
enum class SortControl : std::uint8_t { Stop, Pause, StepOn, StepBack, Faster, Slower, Counts };
// What `key` does to a running sort, if it controls one.
std::optional<SortControl> SortControlOf(Key key);
inline bool IsControlKey(Key key) { return SortControlOf(key).has_value(); }

class KeyQueue {
public:
    static constexpr std::size_t Capacity = 4096;

    // Full, the queue makes room by dropping the oldest key that is neither
    // an Esc nor typed after the last Esc: a sort can always be stopped, and
    // what is typed after stopping it is kept.  With no such key the new
    // one is dropped; an Esc never finds none unless every key is an Esc.
    void Push(Key key);
    std::optional<Key> Pop();
    std::size_t Size() const { return size_; }
    bool HasEscape() const { return escapes_ > 0; }
    // Whether a control key (IsControlKey) is waiting.
    bool HasControlKey() const;
    // The oldest control key, taken out: an Escape with every key before
    // it, any other alone.
    std::optional<Key> TakeControlKey();

private:
    Key& At(std::size_t i) { return ring_[(head_ + i) % Capacity]; }
    const Key& At(std::size_t i) const { return ring_[(head_ + i) % Capacity]; }
    // Drops the key at `i` from the oldest: those older than it move up one
    // place into its room.
    void DropAt(std::size_t i);
    bool MakeRoomFor(const Key& key);

    std::array<Key, Capacity> ring_{};
    std::size_t head_ = 0;     // the oldest key's place in the ring
    std::size_t size_ = 0;
    std::size_t escapes_ = 0;  // Escape keys among them
};

}  // namespace sortdemo
