#include "demo/sort_keys.h"

namespace sortdemo {

namespace {

// Every key SortControlOf names, found by asking it of every kind of key
// and every character, and Esc cancelling.
KeySet MakeSortKeys() {
    KeySet keys;
    for (int kind = 0; kind <= Key::Right; ++kind) {
        const Key key{static_cast<Key::Kind>(kind), 0};
        if (key.kind != Key::Char && IsControlKey(key)) keys = keys.With(key);
    }
    for (char ch = 0x20; ch < 0x7f; ++ch)
        if (IsControlKey(Key{Key::Char, ch})) keys = keys.With(Key{Key::Char, ch});
    return keys.WithCancelling(Key{Key::Escape, 0});
}

// The key, taken: Esc drops what the terminal still holds of the sort.
std::optional<Key> Taken(Demo& demo, std::optional<Key> key) {
    if (key && key->kind == Key::Escape) demo.Con.DropQueuedOutput();
    return key;
}

// What a key taken does: a control key's own; Closed, the input gone, Stop.
SortControl ControlOf(Key key) { return SortControlOf(key).value_or(SortControl::Stop); }

}  // namespace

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

const KeySet& SortKeys() {
    static const KeySet keys = MakeSortKeys();
    return keys;
}

std::optional<SortControl> TakeSortKey(Demo& demo) {
    const std::optional<Key> key = Taken(demo, demo.Con.TakeKeyOf(SortKeys()));
    if (!key) return std::nullopt;
    return ControlOf(*key);
}

SortControl ReadSortKey(Demo& demo) { return ControlOf(*Taken(demo, demo.Con.ReadKeyOf(SortKeys()))); }

void DropControlKeys(Demo& demo) {
    while (const std::optional<Key> key = Taken(demo, demo.Con.TakeKeyOf(SortKeys())))
        if (key->kind == Key::Closed) return;
}

}  // namespace sortdemo
