// The writer on terminals that each lack one capability, generated as a
// cross product: every capability the filter can take away, times both
// sort methods (and the chart at half height on 80x30), times every frame
// of the sort.  The probe's questions go to the same lacking terminal,
// which answers them as it is; the codes loaded from xterm-256color's entry
// are then those the answers allow, and after every frame what the
// emulator shows is what the window shows of the grid: each cell's glyph,
// the colour of each glyph, and behind every cell its background, black
// where it has none of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/frame_writer.h"
#include "tests/support/memory_console.h"
#include "console/terminal/terminal_input.h"
#include "console/terminal/terminfo.h"
#include "console/terminal/utf8_probe.h"
#include "demo/bars.h"
#include "demo/sorts.h"
#include "tests/support/capability_filter.h"
#include "tests/support/vterm_screen.h"

namespace sortdemo::terminal {
namespace {

using pty::Lack;

// An emulator that lacks one capability, with its answers to the program's
// questions taken in by the console's own input.
struct LackingTerminal {
    explicit LackingTerminal(pty::Emulation emulation, int rows = ScreenRows)
        : screen(ScreenColumns, rows, [this](const char* b, std::size_t n) { answers.append(b, n); }, emulation) {}
    void Send(const std::string& bytes) {
        screen.Feed(bytes.data(), bytes.size());
        input.Feed(answers, TerminalInput::Clock::now());
        answers.clear();
    }
    std::string answers;
    pty::VtermScreen screen;
    TerminalInput input{-1};
};

// The probe as the console makes it; what it saw.
TerminalSeen Probe(LackingTerminal& term) {
    term.input.AskedForExtendedCursor();
    term.input.AskedForCursor(Utf8FirstAnswerArea());
    term.Send(Utf8FirstQuestion());
    const std::optional<Reply> before = term.input.TakeCursorReport(Utf8FirstAnswerArea());
    if (!before) return {};
    for (const CursorArea& area : CodeAnswerAreas()) term.input.AskedForCursor(before->kind, area);
    term.input.AskedForCursor(before->kind, Utf8SecondAnswerArea(*before));
    term.Send(Utf8SecondQuestion(true) + CodeQuestions(true, true));
    EXPECT_TRUE(term.input.TakeCursorReport(Utf8SecondAnswerArea(*before), before->kind));
    TerminalSeen seen = TakeCodeAnswers(term.input, before->kind);
    term.Send(Utf8QuestionBlanked());
    return seen;
}

// A console whose every frame goes through the writer to the terminal and
// is compared there with its grid.
class CheckedConsole final : public MemoryConsole {
public:
    CheckedConsole(LackingTerminal& term, FrameWriter& writer) : MemoryConsole(7), term_(term), writer_(writer) {
        SetWindowRows(term.screen.Rows());
        writer_.SetWindow(ScreenColumns, term.screen.Rows());
    }
    void Refresh(const KeySet& watched) override {
        MemoryConsole::Refresh(watched);
        out_.clear();
        writer_.Draw(ShownScreen(), false, out_);
        term_.Send(out_);
        ++frames_;
        if (SetsRegion(out_)) ++scrolled_;
        if (wrong_.empty()) {
            wrong_ = Mismatch();
            if (!wrong_.empty()) wrong_ = "frame " + std::to_string(frames_) + ": " + wrong_;
        }
    }
    const std::string& Wrong() const { return wrong_; }
    int Frames() const { return frames_; }
    // Frames that scrolled rows within a region.
    int Scrolled() const { return scrolled_; }

private:
    // Whether the bytes hold ESC [ t ; b r.
    static bool SetsRegion(const std::string& bytes) {
        for (std::size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
            const std::size_t end = bytes.find_first_not_of("0123456789;", at + 2);
            if (end != std::string::npos && end > at + 2 && bytes[end] == 'r') return true;
        }
        return false;
    }

    std::string Mismatch() const {
        const CellScreen& shown = ShownScreen();
        for (int row = 1; row <= term_.screen.Rows(); ++row) {
            for (int col = 1; col <= ScreenColumns; ++col) {
                const Cell& want = shown.At(col, row);
                const pty::CellInfo got = term_.screen.Cell(col, row);
                const std::string glyph = Cp437GlyphUtf8(want.code);
                std::string wrong;
                if (got.text != glyph) wrong = "'" + got.text + "', not '" + glyph + "'";
                // A cell in the terminal's own background is black where
                // that is black.
                const bool black = got.bg == 0 || (got.bg == pty::DefaultColour && !light_);
                if (want.back != 0 && got.bg != PcToAnsiColour(want.back))
                    wrong += " on " + std::to_string(got.bg) + ", not " + std::to_string(PcToAnsiColour(want.back));
                else if (want.back == 0 && !black)
                    wrong += " on " + std::to_string(got.bg);
                if (glyph != " " && got.fg != PcToAnsiColour(want.colour)) wrong += " in " + std::to_string(got.fg);
                if (!wrong.empty()) return "column " + std::to_string(col) + " row " + std::to_string(row) + ": " + wrong;
            }
        }
        return "";
    }

    LackingTerminal& term_;
    FrameWriter& writer_;
    std::string out_;
    std::string wrong_;
    int frames_ = 0;
    int scrolled_ = 0;

public:
    bool light_ = false;
};

struct Terminal {
    Lack lacks;
    bool light;  // its own background white
};

std::vector<Terminal> Terminals() {
    std::vector<Terminal> terminals = {{Lack::Nothing, false}, {Lack::Nothing, true}};
    for (const Lack lack : pty::EveryLack()) terminals.push_back({lack, false});
    terminals.push_back({Lack::Bce, true});
    terminals.push_back({Lack::ScrollInDefault, true});
    return terminals;
}

// One sort on a terminal lacking one code, on a window of `rows` rows, the
// counts shown: every frame checked, and how many scrolled a region.
struct Checked {
    int frames = 0;
    int scrolled = 0;
    std::string wrong;
};
Checked SortOn(const Terminal& t, bool (*sort)(Demo&), int rows) {
    LackingTerminal term(pty::Emulation{.lightDefaults = t.light, .lacks = t.lacks}, rows);
    const TerminalSeen seen = Probe(term);
    std::optional<ScreenCodes> codes = LoadScreenCodes(1, true, seen);
    if (!codes) return {0, 0, "no codes"};
    FrameWriter writer(std::move(*codes));
    CheckedConsole con(term, writer);
    con.light_ = t.light;
    con.Type("c\r");
    Demo demo{DemoState{}, con};
    FillBars(demo);
    if (!sort(demo)) return {0, 0, "the sort did not finish"};
    return {con.Frames(), con.Scrolled(), con.Wrong()};
}

TEST(Capabilities, EveryFrameOfBothSortsShowsTheGridOnATerminalLackingAnyOneCode) {
    setenv("TERM", "xterm-256color", 1);
    using Sort = bool (*)(Demo&);
    const std::pair<const char*, Sort> sorts[] = {{"Bubble Sort", BubbleSort}, {"Brute Force Bubble", BruteForceBubble}};
    for (const Terminal& t : Terminals()) {
        for (const auto& [sort_name, sort] : sorts) {
            SCOPED_TRACE(std::string(pty::LackName(t.lacks)) + (t.light ? ", light" : "") + ", " + sort_name);
            const Checked checked = SortOn(t, sort, ScreenRows);
            EXPECT_GT(checked.frames, 100);
            EXPECT_EQ(checked.wrong, "");
            // Exchanges are scrolled wherever the terminal scrolls a region
            // and its blank rows come in black.
            const bool scrolls = !t.light && t.lacks != Lack::El && t.lacks != Lack::ScrollRegion &&
                                 t.lacks != Lack::RegionIgnored;
            EXPECT_EQ(checked.scrolled > 0, scrolls) << checked.scrolled;
        }
    }
    unsetenv("TERM");
}

// The chart at half height on an 80x30 window, its cells in two colours:
// what the window shows of every frame.  Its frames are the same in both
// sorts.
TEST(Capabilities, EveryFrameAtHalfHeightShowsTheWindowOnATerminalLackingAnyOneCode) {
    setenv("TERM", "xterm-256color", 1);
    for (const Terminal& t : Terminals()) {
        SCOPED_TRACE(std::string(pty::LackName(t.lacks)) + (t.light ? ", light" : ""));
        const Checked checked = SortOn(t, BubbleSort, 30);
        EXPECT_GT(checked.frames, 100);
        EXPECT_EQ(checked.wrong, "");
    }
    unsetenv("TERM");
}

// What the probe reads from each terminal's answers: each code lacking is
// seen lacking, and nothing else is.
TEST(Capabilities, TheProbeSeesWhatEachTerminalLacks) {
    for (const Terminal& t : Terminals()) {
        SCOPED_TRACE(std::string(pty::LackName(t.lacks)) + (t.light ? ", light" : ""));
        LackingTerminal term(pty::Emulation{.lightDefaults = t.light, .lacks = t.lacks});
        const TerminalSeen seen = Probe(term);
        EXPECT_EQ(seen.repeats_ascii, t.lacks != Lack::Rep);
        for (const std::size_t code : {std::size_t{2}, std::size_t{205}, std::size_t{176}})
            EXPECT_EQ(seen.repeats_glyph[code], t.lacks != Lack::Rep && t.lacks != Lack::RepOfNonAscii) << code;
        EXPECT_EQ(seen.to_column, t.lacks != Lack::ColumnAddress);
        EXPECT_EQ(seen.along, t.lacks != Lack::CursorForward);
        EXPECT_EQ(seen.back, t.lacks != Lack::CursorBackward);
        EXPECT_EQ(seen.up_row, t.lacks != Lack::CursorUp);
        EXPECT_EQ(seen.to_row, t.lacks != Lack::RowAddress);
        EXPECT_EQ(seen.scrolls_region, t.lacks != Lack::ScrollRegion && t.lacks != Lack::RegionIgnored);
        EXPECT_EQ(seen.conformance > 0, t.lacks != Lack::El);
        EXPECT_EQ(seen.black_background, !t.light);
    }
}

// A terminal that answers nothing is seen to have nothing; the writer
// still draws, with the address and the plain controls alone.
TEST(Capabilities, ATerminalThatAnswersNothingIsSeenToHaveNothing) {
    LackingTerminal term(pty::Emulation{.answers = false});
    const TerminalSeen seen = Probe(term);
    EXPECT_FALSE(seen.repeats_ascii || seen.to_column || seen.along || seen.up_row || seen.to_row ||
                 seen.scrolls_region || seen.black_background);
    EXPECT_EQ(seen.conformance, 0);
}

}  // namespace
}  // namespace sortdemo::terminal
