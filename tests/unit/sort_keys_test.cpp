#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "sort_player.h"

namespace sortdemo {
namespace {

using namespace testing;

constexpr Key Ch(char c) { return Key{Key::Char, c}; }

// The keys that control a sort, and the set the console's waits take: the
// same keys, Esc alone cancelling.
TEST(SortKeys, TheControlKeys) {
    for (char c = 0x20; c < 0x7f; ++c)
        EXPECT_EQ(IsControlKey(Ch(c)), std::string_view(" pnb+-c").find(c) != std::string_view::npos) << c;
    const Key escape{Key::Escape, 0};
    for (Key key : {escape, Key{Key::Left, 0}, Key{Key::Right, 0}}) EXPECT_TRUE(IsControlKey(key));
    for (Key key : {Key{Key::Enter, 0}, Key{Key::Backspace, 0}, Key{Key::Ignored, 0}, Key{Key::EndOfLine, 0},
                    Key{Key::Closed, 0}})
        EXPECT_FALSE(IsControlKey(key));
    for (int kind = Key::Char; kind <= Key::Right; ++kind) {
        for (int c = 0; c < 128; ++c) {
            const Key key{static_cast<Key::Kind>(kind), kind == Key::Char ? static_cast<char>(c) : '\0'};
            EXPECT_EQ(SortKeys().Has(key), IsControlKey(key)) << kind << " " << c;
            EXPECT_EQ(SortKeys().Cancels(key), key == escape) << kind << " " << c;
        }
    }
}

// Esc, and only Esc, drops what the terminal has not yet shown of the sort,
// wherever it is taken: running, paused, or left over at the end.
TEST(SortKeys, EscAloneDropsTheOutputQueued) {
    std::vector<int> one_exchange = Ascending();
    std::swap(one_exchange[0], one_exchange[1]);
    const struct {
        const char* name;
        std::vector<int> lengths;
        std::vector<Typed> keys;
        int drops;
    } cases[] = {
        {"running", Descending(), {{100, "\x1b"}}, 1},
        {"paused", Descending(), {{100, " "}, {200, "\x1b"}}, 1},
        {"paused, then on", Descending(), {{100, " "}, {200, "nb+-cc "}, {300, "\n"}}, 0},
        // A step ends the sort; what is left goes before the prompt.
        {"left at the end", one_exchange, {{-1, " nnn\x1b\n"}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Played run = Play(BubbleSort, MakeBars(c.lengths), {false, 1}, c.keys);
        EXPECT_EQ(run.drops, c.drops);
    }
}

}  // namespace
}  // namespace sortdemo
