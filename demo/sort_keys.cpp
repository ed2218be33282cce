#include "demo/sort_keys.h"

namespace sortdemo {

namespace {

// Every key SortControlOf names, and Esc cancelling.
KeySet MakeSortKeys() {
    KeySet keys;
    for (const Key::Kind kind : {Key::Enter, Key::Backspace, Key::Escape, Key::EndOfLine, Key::Closed, Key::Ignored,
                                 Key::Left, Key::Right})
        if (IsControlKey(Key{kind, 0})) keys = keys.With(Key{kind, 0});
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
