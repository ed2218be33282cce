// The whole keys the decoder has made and nobody has read yet, oldest first,
// in a ring of fixed size: a flood of typing allocates nothing, and memory
// stays as it is whatever comes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "console/key.h"

namespace sortdemo {

class KeyQueue {
public:
    static constexpr std::size_t Capacity = 4096;

    // Full, the queue makes room by dropping the oldest key that is neither
    // an Esc nor typed after the last Esc: what Esc cancels can always be
    // cancelled, and what is typed after it is kept.  With no such key the
    // new one is dropped; an Esc never finds none unless every key is an Esc.
    void Push(Key key);
    std::optional<Key> Pop();
    std::size_t Size() const { return size_; }
    // Whether a key of `keys` is waiting; whether one that cancels is.
    bool Holds(const KeySet& keys) const;
    bool HoldsCancelling(const KeySet& keys) const;
    // The oldest key of `keys`, taken out: one that cancels with every key
    // before it, any other alone.
    std::optional<Key> Take(const KeySet& keys);

private:
    Key& At(std::size_t i) { return ring_[(head_ + i) % Capacity]; }
    const Key& At(std::size_t i) const { return ring_[(head_ + i) % Capacity]; }
    // Drops the key at `i` from the oldest: those older than it move up one
    // place into its room.
    void DropAt(std::size_t i);
    bool MakeRoomFor(const Key& key);
    // The place of the oldest key that `is` says yes to, or size_ if none.
    template <typename Is>
    std::size_t Find(Is is) const {
        std::size_t at = 0;
        while (at < size_ && !is(At(at))) ++at;
        return at;
    }

    std::array<Key, Capacity> ring_{};
    std::size_t head_ = 0;     // the oldest key's place in the ring
    std::size_t size_ = 0;
    std::size_t escapes_ = 0;  // Escape keys among them
};

}  // namespace sortdemo
