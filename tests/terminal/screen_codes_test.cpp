// The frame writer with the codes of real terminfo entries, checked where
// it counts: after every frame, what a terminal emulator shows is the grid,
// cell for cell: its glyph, its colour, and black behind it, or its own
// background.  The frames are a sort's charts (at half height too, on
// terminals that take UTF-8), text, clears and odd cells, drawn at random.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>

#include "console/cell_screen.h"
#include "console/cp437.h"
#include "console/frame_writer.h"
#include "console/terminal/terminfo.h"
#include "tests/support/pty.h"
#include "tests/support/terminfo_entry.h"
#include "tests/support/vterm_screen.h"

namespace sortdemo::terminal {
namespace {

// What libvterm shows for a character of the DEC line-drawing set.
std::string DecLineDrawing(char c) {
    switch (c) {
        case 'q': return "─";
        case 'x': return "│";
        case 'l': return "┌";
        case 'k': return "┐";
        case 'm': return "└";
        case 'j': return "┘";
        case 'a': return "▒";
        // Any other byte is expected to show as it stands.
        default: return std::string(1, c);
    }
}

// The codes used for a picture: the bar, the box, the shade, text, blanks.
constexpr unsigned char Codes[] = {2, 2, 2, 176, 186, 187, 188, 200, 201, 205, 'A', 'z', '0', '~', ' ', ' ', ' '};

class Frames {
public:
    Frames(unsigned seed, bool half) : half_(half), rng_(seed) {
        grid_.SetForeground(7);
        grid_.Clear();
        for (int i = 0; i < 45; ++i) bars_[i] = {Below(70) + 1, Below(14) + 1};
    }
    const CellScreen& Grid() const { return grid_; }

    // The next picture, and what it was.
    std::string Next() {
        switch (Below(10)) {
            case 0: {
                grid_.SetForeground(Below(16));
                grid_.Clear();
                return "a clear";
            }
            case 1:
            case 2: {
                grid_.SetForeground(Below(16));
                grid_.MoveCursor(Below(80) + 1, Below(50) + 1);
                for (int n = Below(90); n > 0; --n) grid_.WriteCell(Codes[Below(sizeof Codes)]);
                return "text";
            }
            case 3: {
                grid_.SetForeground(Below(16));
                grid_.MoveCursor(Below(80) + 1, Below(50) + 1);
                grid_.WriteCell(Codes[Below(sizeof Codes)]);
                return "one cell";
            }
            case 4:
                if (half_) return HalfChart();
                [[fallthrough]];
            default: {
                const int a = Below(44);
                std::swap(bars_[a], bars_[a + 1]);
                for (int i = 0; i < 45; ++i) {
                    grid_.SetForeground(bars_[i].second);
                    grid_.MoveCursor(1, i + 1);
                    for (int c = 0; c < 72; ++c) grid_.WriteCell(' ');
                    grid_.MoveCursor(1, i + 1);
                    for (int c = 0; c < bars_[i].first; ++c) grid_.WriteCell(2);
                }
                return "a chart";
            }
        }
    }

private:
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    // The bars two a row, the upper in the foreground over the lower in
    // the background where both reach.
    std::string HalfChart() {
        const int a = Below(44);
        std::swap(bars_[a], bars_[a + 1]);
        for (int k = 0; k < 23; ++k) {
            grid_.MoveCursor(1, k + 1);
            const auto& upper = bars_[2 * k];
            for (int c = 1; c <= 72; ++c) {
                const bool up = c <= upper.first;
                const bool down = 2 * k + 1 < 45 && c <= bars_[2 * k + 1].first;
                const int lower = 2 * k + 1 < 45 ? bars_[2 * k + 1].second : 0;
                grid_.SetForeground(up ? upper.second : lower);
                grid_.SetBackground(up && down ? lower : 0);
                grid_.WriteCell(up && down && upper.second == lower ? 219 : up ? 223 : down ? 220 : ' ');
            }
        }
        grid_.SetBackground(0);
        return "a chart at half height";
    }

    bool half_;
    std::mt19937 rng_;
    CellScreen grid_;
    std::pair<int, int> bars_[45];
};

// Where the emulator's cell differs from the grid's, or "".
std::string Mismatch(const pty::VtermScreen& screen, const CellScreen& grid, const ScreenCodes& codes,
                     int colours) {
    const bool black = !codes.reset.empty() && colours >= 8;
    for (int row = 1; row <= ScreenRows; ++row) {
        for (int col = 1; col <= ScreenColumns; ++col) {
            const Cell& want = grid.At(col, row);
            // A half block on a background the terminal has not is whole.
            const bool back = want.back != 0 && !codes.background[want.back].empty();
            const bool whole = want.back != 0 && !back && (want.code == 223 || want.code == 220);
            const ScreenCodes::Glyph& glyph = codes.glyphs[whole ? 219 : want.code];
            const std::string text = glyph.line_drawing ? DecLineDrawing(glyph.bytes[0]) : glyph.bytes;
            const pty::CellInfo got = screen.Cell(col, row);
            std::string wrong;
            if (got.text != text) wrong = "text '" + got.text + "', not '" + text + "'";
            // Backgrounds 8 to 15 are 0 to 7 where the entry has 8 colours.
            const int bg = !back ? 0 : colours >= 16 ? PcToAnsiColour(want.back) : PcToAnsi[want.back & 7];
            if (black && got.bg != bg) wrong += " background " + std::to_string(got.bg) + ", not " + std::to_string(bg);
            if (text != " ") {
                const int fg = colours >= 16 ? PcToAnsiColour(want.colour) : PcToAnsi[want.colour & 7];
                if (colours >= 8 && got.fg != fg)
                    wrong += " colour " + std::to_string(got.fg) + ", not " + std::to_string(fg);
                if (colours < 16 && got.bold != (want.colour >= 8)) wrong += " bold wrong";
            }
            if (!wrong.empty()) return "column " + std::to_string(col) + " row " + std::to_string(row) + ": " + wrong;
        }
    }
    return "";
}

TEST(ScreenCodes, EveryFrameShowsTheGridOnTheseTerminals) {
    struct Case {
        const char* term;
        int colours;  // as its entry says
        bool utf8;
    };
    const Case cases[] = {
        {"xterm-256color", 256, true},       {"xterm-256color", 256, false}, {"xterm", 8, true},
        {"tmux-256color", 256, true},        {"screen", 8, false},           {"rxvt-unicode-256color", 256, true},
        {"st-256color", 256, true},          {"linux", 8, false},            {"vt100", 0, false},
        {"vt100", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.term) + (c.utf8 ? ", UTF-8" : ", not UTF-8"));
        setenv("TERM", c.term, 1);
        std::optional<ScreenCodes> codes = LoadScreenCodes(1, c.utf8, TerminalSeen::Everything());
        ASSERT_TRUE(codes.has_value());
        const ScreenCodes loaded = *codes;
        FrameWriter writer(std::move(*codes));
        pty::VtermScreen screen(ScreenColumns, ScreenRows, [](const char*, std::size_t) {}, {.utf8 = c.utf8});
        Frames frames(12345, c.utf8);
        for (int frame = 0; frame < 300; ++frame) {
            const std::string what = frames.Next();
            const bool cursor = frame % 3 == 0;
            std::string out;
            writer.Draw(frames.Grid(), cursor, out);
            screen.Feed(out.data(), out.size());
            const std::string wrong = Mismatch(screen, frames.Grid(), loaded, c.colours);
            ASSERT_EQ(wrong, "") << "frame " << frame << ", " << what;
            if (cursor) {
                ASSERT_EQ(screen.CursorColumn(), frames.Grid().Column()) << "frame " << frame;
                ASSERT_EQ(screen.CursorRow(), frames.Grid().Row()) << "frame " << frame;
            }
        }
        // No padding written as text, and nothing above 0x7F without UTF-8.
        std::string all;
        writer.Forget();
        writer.Draw(frames.Grid(), true, all);
        EXPECT_EQ(all.find("$<"), std::string::npos);
        if (!c.utf8) {
            for (char b : all) ASSERT_LT(static_cast<unsigned char>(b), 0x80);
        }
    }
    unsetenv("TERM");
}

// Every code the screen is drawn with, one after the other.
std::string AllCodes(const ScreenCodes& c) {
    std::string all = c.to_line_start + c.erase_line + c.clear + c.reset + c.bold + c.hide_cursor + c.show_cursor;
    for (const std::string& move : c.move) all += move;
    for (const auto* codes : {&c.column, &c.forward, &c.backward, &c.erase_cells, &c.repeat})
        for (const std::string& code : *codes) all += code;
    for (const std::string& colour : c.foreground) all += colour;
    return all;
}

// Padding is neither slept for nor sent: an entry whose codes ask for
// mandatory padding, without a pad character (xterm's npc) or with one,
// gives the codes of the same entry without padding, and at once (its
// padding adds up to 4 s for the cursor addresses alone).  Padding made of
// characters goes by the line's speed: the codes are loaded for a pty.
TEST(ScreenCodes, PaddingIsNeitherSleptForNorSent) {
    const pty::PtyPair pty = pty::OpenPty(80, 50);
    setenv("TERM", "xterm-256color", 1);
    const std::optional<ScreenCodes> plain = LoadScreenCodes(pty.slave, true, TerminalSeen::Everything());
    const std::optional<TerminalStrings> plain_strings = TerminalStrings::Load(pty.slave);
    ASSERT_TRUE(plain && plain_strings);
    for (const bool pad_char : {false, true}) {
        SCOPED_TRACE(pad_char ? "a pad character" : "no pad character");
        const pty::TerminfoEntry entry("sortdemo-padded", pty::PaddedXterm("sortdemo-padded", 1, 100, pad_char));
        ASSERT_TRUE(entry.Made()) << entry.Error();
        setenv("TERMINFO", entry.Folder().c_str(), 1);
        setenv("TERM", entry.Name().c_str(), 1);
        const auto start = std::chrono::steady_clock::now();
        const std::optional<ScreenCodes> codes = LoadScreenCodes(pty.slave, true, TerminalSeen::Everything());
        const std::optional<TerminalStrings> strings = TerminalStrings::Load(pty.slave);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "padding was slept for";
        unsetenv("TERMINFO");
        ASSERT_TRUE(codes && strings);
        EXPECT_EQ(AllCodes(*codes), AllCodes(*plain));
        EXPECT_EQ(strings->enter_alternate + strings->leave_alternate + strings->clear,
                  plain_strings->enter_alternate + plain_strings->leave_alternate + plain_strings->clear);
    }
    unsetenv("TERM");
    close(pty.master);
    close(pty.slave);
}

}  // namespace
}  // namespace sortdemo::terminal
