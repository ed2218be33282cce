// The frame writer on ECMA-48 codes, byte for byte: what changed and
// nothing else, moves and colours only where the terminal is not already
// there, erase and repeat where they are shorter.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/cell_screen.h"
#include "console/cp437.h"
#include "console/frame_writer.h"

namespace sortdemo {
namespace {

const std::string Hide = "\x1b[?25l";
const std::string Show = "\x1b[?25h";
const std::string Reset = "\x1b[0;40m<7>";
const std::string Clear = "\x1b[H\x1b[2J";
const std::string Bar = "\xe2\x98\xbb";  // code 2, ☻

ScreenCodes TestCodes() {
    std::array<std::string, 16> fg;
    for (int c = 0; c < 16; ++c) fg[static_cast<std::size_t>(c)] = "<" + std::to_string(c) + ">";
    return Ecma48Codes(Reset, fg);
}

void WriteBar(CellScreen& grid, int row, int len, int colour) {
    grid.SetForeground(colour);
    grid.MoveCursor(1, row);
    for (int i = 0; i < 72; ++i) grid.WriteCell(' ');
    grid.MoveCursor(1, row);
    for (int i = 0; i < len; ++i) grid.WriteCell(2);
}

// Each step changes the grid, draws, and must send exactly these bytes.
struct Step {
    std::string name;
    std::function<void(CellScreen&)> change;
    bool cursor_visible;
    std::string sent;
};

// Runs the steps on a writer of these codes and a window of this size, the
// grid cleared in light grey first: each step must send exactly its bytes.
void RunSteps(ScreenCodes codes, const std::vector<Step>& steps, int cols = ScreenColumns, int rows = ScreenRows) {
    FrameWriter writer(std::move(codes));
    writer.SetWindow(cols, rows);
    CellScreen grid;
    grid.SetForeground(7);
    grid.Clear();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change(grid);
        std::string out;
        writer.Draw(grid, step.cursor_visible, out);
        EXPECT_EQ(out, step.sent);
    }
}

// Writes `text` at column `col` of row `row` in `colour`.
std::function<void(CellScreen&)> Put(int col, int row, std::string text, int colour = 7) {
    return [=](CellScreen& g) {
        g.SetForeground(colour);
        g.MoveCursor(col, row);
        g.WriteText(text);
    };
}

TEST(FrameWriter, SendsWhatChangedWithMovesAndColoursOnlyWhereNeeded) {
    const std::vector<Step> steps = {
        {"the first frame clears, then draws",
         [](CellScreen& g) {
             g.SetForeground(4);
             g.WriteText("AB");
         },
         false, Hide + Reset + Clear + "\x1b[1;1H<4>AB"},
        {"no change", [](CellScreen&) {}, false, ""},
        {"the last column, reached along the row", [](CellScreen& g) {
             g.MoveCursor(80, 1);
             g.WriteCell('Z');
         },
         false, "\x1b[80GZ"},
        {"the first column, after a wrap leaves the cursor unknown",
         [](CellScreen& g) {
             g.MoveCursor(1, 2);
             g.WriteCell('Y');
         },
         false, "\x1b[2;1HY"},
        {"a gap of cells already right is written over when shorter than a move",
         [](CellScreen& g) {
             g.MoveCursor(4, 2);
             g.WriteCell('X');
         },
         false, "  X"},
        {"a new colour", [](CellScreen& g) {
             g.SetForeground(12);
             g.MoveCursor(10, 2);
             g.WriteCell('W');
         },
         false, "\x1b[5C<12>W"},
        {"a blank's colour alone shows nothing",
         [](CellScreen& g) {
             g.SetForeground(9);
             g.MoveCursor(30, 3);
             g.WriteText("    ");
         },
         false, ""},
        {"a bar of one glyph is written once and repeated, reached by line feeds", [](CellScreen& g) { WriteBar(g, 5, 10, 1); }, false,
         "\n\n\n\r<1>" + Bar + "\x1b[9b"},
        {"a bar that shrinks and changes colour erases the rest of its row",
         [](CellScreen& g) { WriteBar(g, 5, 4, 2); }, false, "\r<2>" + Bar + "\x1b[3b\x1b[K"},
        {"letters, and blanks already right written over, on the next row",
         [](CellScreen& g) {
             g.SetForeground(7);
             g.MoveCursor(1, 6);
             g.WriteText("abcdefghijkl   X");
         },
         false, "\n\r<7>abcdefghijkl   X"},
        {"blanks that end a row's changes short of its end are erased in place", [](CellScreen& g) {
             g.MoveCursor(1, 6);
             g.WriteText("a          l");
         },
         false, "\x1b[2G\x1b[10X"},
        {"the cursor shown goes to the grid's cursor", [](CellScreen& g) { g.MoveCursor(20, 10); }, true,
         "\x1b[10;20H" + Show},
        {"and stays there unsent", [](CellScreen&) {}, true, ""},
        {"hidden again, it is not moved", [](CellScreen& g) { g.MoveCursor(1, 1); }, false, Hide},
    };
    RunSteps(TestCodes(), steps);
}

// Rows and columns past the window's edges are never sent; a window that
// changes size is cleared and drawn afresh.
TEST(FrameWriter, LeavesOutWhatIsPastTheWindow) {
    FrameWriter writer(TestCodes());
    writer.SetWindow(40, 10);
    CellScreen grid;
    grid.SetForeground(7);
    grid.Clear();
    grid.MoveCursor(40, 10);
    grid.WriteText("abc");  // the last two past the window's edge
    grid.MoveCursor(1, 11);
    grid.WriteText("row 11");
    std::string out;
    writer.Draw(grid, false, out);
    EXPECT_EQ(out, Hide + Reset + Clear + "\x1b[10;40Ha");
    out.clear();
    grid.MoveCursor(1, 12);
    grid.WriteText("row 12");
    writer.Draw(grid, false, out);
    EXPECT_EQ(out, "");

    writer.SetWindow(80, 50);
    out.clear();
    writer.Draw(grid, false, out);
    EXPECT_EQ(out, Hide + Reset + Clear + "\x1b[10;40Habc\n\rrow 11\n\rrow 12");
}

// A writer with its grid, cleared in light grey and drawn once.
struct Drawn {
    explicit Drawn(ScreenCodes codes) : writer(std::move(codes)) {
        grid.SetForeground(7);
        grid.Clear();
        Next();
    }
    // What drawing the grid as it now stands sends, the cursor hidden.
    std::string Next() {
        std::string out;
        writer.Draw(grid, false, out);
        return out;
    }
    FrameWriter writer;
    CellScreen grid;
};

// Without blanks alike, erase, repeat or relative moves, the writer is the
// plainest one: every cell that differs, each in its own colour.
TEST(FrameWriter, WithoutErasingOrRepeatingSendsEveryChangedCell) {
    ScreenCodes codes = TestCodes();
    codes.blanks_alike = false;
    codes.erase_line.clear();
    for (auto* table : {&codes.repeat, &codes.erase_cells, &codes.column, &codes.forward, &codes.backward})
        for (std::string& code : *table) code.clear();
    Drawn s(std::move(codes));
    WriteBar(s.grid, 1, 3, 1);
    EXPECT_EQ(s.Next(), "\x1b[1;1H<1>" + Bar + Bar + Bar + std::string(69, ' '));
    WriteBar(s.grid, 1, 2, 1);
    EXPECT_EQ(s.Next(), "\x1b[1;3H ");
}

// Where bright colours are bold and nothing erases, a bold glyph that goes
// takes the blank after it along: a terminal that draws bold a pixel wide
// would otherwise keep a sliver of it there.
TEST(FrameWriter, ABoldGlyphThatGoesTakesTheBlankAfterIt) {
    ScreenCodes codes = TestCodes();
    codes.bright_as_bold = true;
    codes.bold = "<b>";
    codes.erase_line.clear();
    for (std::string& code : codes.erase_cells) code.clear();
    Drawn s(std::move(codes));
    WriteBar(s.grid, 1, 5, 9);
    EXPECT_EQ(s.Next(), "\x1b[1;1H<b><9>" + Bar + "\x1b[4b");
    WriteBar(s.grid, 1, 3, 9);
    EXPECT_EQ(s.Next(), "\x1b[4G   ");
    // A dark bar is not bold: its last blank is enough.
    WriteBar(s.grid, 2, 3, 1);
    s.Next();
    WriteBar(s.grid, 2, 2, 1);
    EXPECT_EQ(s.Next(), "\b ");
}

// REP only after the glyphs the terminal repeats: here ASCII and not the bar.
TEST(FrameWriter, RepeatsOnlyTheGlyphsMarked) {
    ScreenCodes codes = TestCodes();
    codes.repeats.fill(false);
    for (int c = 32; c < 127; ++c) codes.repeats[static_cast<std::size_t>(c)] = true;
    Drawn s(std::move(codes));
    WriteBar(s.grid, 1, 4, 1);
    s.grid.MoveCursor(1, 2);
    s.grid.WriteText("==========");
    EXPECT_EQ(s.Next(), "\x1b[1;1H<1>" + Bar + Bar + Bar + Bar + "\n\r=\x1b[9b");
}

// Two rows changed: where the pen already has the lower row's colour, that
// row goes first, and the upper is reached by a move up; on a tie, top down.
TEST(FrameWriter, DrawsTheRowsInTheOrderThatTakesFewestBytes) {
    Drawn s(TestCodes());
    WriteBar(s.grid, 10, 8, 3);
    WriteBar(s.grid, 11, 4, 5);
    EXPECT_EQ(s.Next(), "\x1b[10;1H<3>" + Bar + "\x1b[7b\n\r<5>" + Bar + "\x1b[3b");
    WriteBar(s.grid, 10, 2, 7);
    WriteBar(s.grid, 11, 8, 5);
    EXPECT_EQ(s.Next(), Bar + "\x1b[3b\x1b[A\r<7>" + Bar + Bar + "\x1b[K");
    // As many bytes either way, without a move up: top down.
    ScreenCodes codes = TestCodes();
    for (std::string& code : codes.up) code.clear();
    Drawn tie(std::move(codes));
    Put(1, 10, "a")(tie.grid);
    Put(1, 20, "b")(tie.grid);
    EXPECT_EQ(tie.Next(), "\x1b[10;1Ha\x1b[20;1Hb");
}

// Two neighbouring rows exchanged on a terminal that repeats nothing: the
// longer bar's row is scrolled down within a region of the two rows, and
// the shorter bar drawn in the blank row that came in above it; the region
// is the whole window again by the frame's end, and at the start of a frame
// that clears (a write cut short may have left one).
TEST(FrameWriter, ScrollsAnExchangeOfTwoRowsWithinARegionOfTheirOwn) {
    ScreenCodes codes = TestCodes();
    AddScrollRegion(codes);
    codes.repeats.fill(false);
    FrameWriter writer(std::move(codes));
    CellScreen grid;
    grid.SetForeground(7);
    grid.Clear();
    WriteBar(grid, 10, 30, 3);
    WriteBar(grid, 11, 4, 5);
    std::string out;
    writer.Draw(grid, false, out);
    EXPECT_EQ(out.substr(0, Hide.size() + 3 + Reset.size()), Hide + "\x1b[r" + Reset);
    WriteBar(grid, 10, 4, 5);
    WriteBar(grid, 11, 30, 3);
    out.clear();
    writer.Draw(grid, false, out);
    EXPECT_EQ(out, "\x1b[10;11r\x1b[10;1H\x1bM" + Bar + Bar + Bar + Bar + "\x1b[r");
    // Back again: the longer bar's row scrolled up, by a line feed on the
    // region's bottom row, and the shorter drawn in the blank row below.
    WriteBar(grid, 10, 30, 3);
    WriteBar(grid, 11, 4, 5);
    out.clear();
    writer.Draw(grid, false, out);
    EXPECT_EQ(out, "\x1b[10;11r\x1b[11;1H\n" + Bar + Bar + Bar + Bar + "\x1b[r");
}

// A terminal may draw the cursor in its cell's colour: the blank under it
// is written again in the colour of the text before it, once.
TEST(FrameWriter, TheBlankUnderTheCursorHasTheColourOfTheTextBeforeIt) {
    Drawn s(TestCodes());
    WriteBar(s.grid, 3, 10, 14);
    s.Next();
    WriteBar(s.grid, 3, 0, 14);
    EXPECT_EQ(s.Next(), "\r\x1b[K") << "erased in 14";
    s.grid.SetForeground(15);
    s.grid.MoveCursor(1, 3);
    s.grid.WriteText("Choice:");
    std::string out;
    s.writer.Draw(s.grid, true, out);
    EXPECT_EQ(out, "<15>Choice: \b" + Show);
    out.clear();
    s.grid.MoveCursor(20, 3);
    s.writer.Draw(s.grid, true, out);
    EXPECT_EQ(out, "\x1b[20G \b") << "any blank past the text";
    out.clear();
    s.grid.MoveCursor(8, 3);
    s.writer.Draw(s.grid, true, out);
    EXPECT_EQ(out, "\x1b[8G") << "one written in 15 already";
}


// Cells with a background of their own: it is set with the foreground, and
// black again before blanks and erases; a terminal without backgrounds
// draws a half block on one whole.
TEST(FrameWriter, SetsABackgroundOnlyForTheCellsThatHaveOne) {
    std::array<std::string, 16> fg, bg;
    for (int c = 0; c < 16; ++c) {
        fg[static_cast<std::size_t>(c)] = "<" + std::to_string(c) + ">";
        bg[static_cast<std::size_t>(c)] = "[" + std::to_string(c) + "]";
    }
    const std::string upper = "\xe2\x96\x80", lower = "\xe2\x96\x84", full = "\xe2\x96\x88";
    const std::vector<Step> steps = {
        {"upper halves on a background, repeated",
         [](CellScreen& g) {
             g.SetForeground(4);
             g.SetBackground(2);
             g.WriteText("\xDF\xDF\xDF");
         },
         false, Hide + Reset + Clear + "\x1b[1;1H<4>[2]" + upper + "\x1b[2b"},
        {"a cell on black after it sets black first",
         [](CellScreen& g) {
             g.SetBackground(0);
             g.MoveCursor(5, 1);
             g.WriteCell('Q');
         },
         false, "\x1b[C[0]Q"},
        {"a lower half on another background",
         [](CellScreen& g) {
             g.SetBackground(3);
             g.MoveCursor(1, 2);
             g.WriteCell(0xDC);
         },
         false, "\n\r[3]" + lower},
        {"blanked, the row is erased on black",
         [](CellScreen& g) {
             g.SetBackground(0);
             g.MoveCursor(1, 2);
             g.WriteCell(' ');
         },
         false, "\r[0]\x1b[K"},
    };
    RunSteps(Ecma48Codes(Reset, fg, bg), steps);

    // No backgrounds: both halves lit is a full block; one half stays half.
    FrameWriter plain(Ecma48Codes(Reset, fg));
    CellScreen two;
    two.SetForeground(4);
    two.SetBackground(2);
    two.WriteText("\xDF\xDC");
    two.SetBackground(0);
    two.WriteText("\xDF");
    std::string out;
    plain.Draw(two, false, out);
    EXPECT_EQ(out, Hide + Reset + Clear + "\x1b[1;1H<4>" + full + full + upper);
}


// The ECMA-48 codes for every cell, column, count and row they are indexed
// by, from the first to the last, and nothing at the unused index 0.
TEST(FrameWriter, Ecma48CodesCoverEveryIndex) {
    ScreenCodes codes = TestCodes();
    AddScrollRegion(codes);
    ASSERT_EQ(codes.move.size(), std::size_t{ScreenColumns * ScreenRows});
    const std::vector<std::pair<std::string, std::string>> cases = {
        {codes.move.front(), "\x1b[1;1H"},  {codes.move[ScreenColumns], "\x1b[2;1H"},
        {codes.move.back(), "\x1b[50;80H"}, {codes.column[0], ""},
        {codes.column[1], "\x1b[1G"},       {codes.column[80], "\x1b[80G"},
        {codes.forward[1], "\x1b[C"},       {codes.forward[80], "\x1b[80C"},
        {codes.backward[1], "\b"},          {codes.backward[2], "\x1b[2D"},
        {codes.backward[80], "\x1b[80D"},   {codes.erase_cells[1], "\x1b[1X"},
        {codes.repeat[1], "\x1b[1b"},       {codes.repeat[80], "\x1b[80b"},
        {codes.up[0], ""},                  {codes.up[1], "\x1b[A"},
        {codes.up[2], "\x1b[2A"},           {codes.up[50], "\x1b[50A"},
        {codes.glyphs[0].bytes, Cp437GlyphUtf8(0)}, {codes.glyphs[255].bytes, Cp437GlyphUtf8(255)},
        {codes.enter_line_drawing, ""},     {codes.leave_line_drawing, ""},
        {codes.region[0], ""},              {codes.region[1], "\x1b[1;2r"},
        {codes.region[49], "\x1b[49;50r"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(cases[i].first, cases[i].second) << "case " << i;
}

// Text in the glyphs: into the line-drawing set and out again only around
// the glyphs drawn from it, a blank between two of them kept in it, and out
// of it at the end; without such a set, the glyphs as they are.
TEST(FrameWriter, GlyphTextEntersTheLineDrawingSetOnlyWhereNeeded) {
    ScreenCodes codes = TestCodes();
    codes.enter_line_drawing = "<(>";
    codes.leave_line_drawing = "<)>";
    for (const int c : {0xC4, 0xB3}) codes.glyphs[static_cast<std::size_t>(c)] = {c == 0xC4 ? "q" : "x", true};
    const struct {
        std::string cp437, text;
    } cases[] = {
        {"", ""},
        {"ab", "ab"},
        {"\xC4\xB3", "<(>qx<)>"},
        {"a\xC4 \xB3" "b", "a<(>q x<)>b"},
        {" \xC4", " <(>q<)>"},
        {"\xC4 b", "<(>q <)>b"},
    };
    for (const auto& c : cases) EXPECT_EQ(GlyphText(codes, c.cp437), c.text) << c.text;
    codes.enter_line_drawing.clear();
    EXPECT_EQ(GlyphText(codes, "a\xC4"), "aq");
}

// A window of one cell, or of none as the terminal may say, draws the
// first cell alone.
TEST(FrameWriter, AWindowOfOneCellOrNoneDrawsTheFirstCell) {
    for (const int size : {0, 1}) {
        FrameWriter writer(TestCodes());
        writer.SetWindow(size, size);
        CellScreen grid;
        grid.SetForeground(7);
        grid.Clear();
        grid.WriteText("ab");
        grid.MoveCursor(1, 2);
        grid.WriteText("c");
        std::string out;
        writer.Draw(grid, false, out);
        EXPECT_EQ(out, Hide + Reset + Clear + "\x1b[1;1Ha") << size;
    }
}

// Where writing the window's last cell scrolls the screen, that cell is
// never written; the cells before it on the last row, and the last cell of
// every other row, are.
TEST(FrameWriter, NeverWritesTheLastCellWhereItScrolls) {
    ScreenCodes codes = TestCodes();
    codes.scrolls_at_last_cell = true;
    FrameWriter writer(std::move(codes));
    writer.SetWindow(10, 5);
    CellScreen grid;
    grid.SetForeground(7);
    grid.Clear();
    const auto next = [&] {
        std::string out;
        writer.Draw(grid, false, out);
        return out;
    };
    next();
    grid.MoveCursor(10, 5);
    grid.WriteCell('z');
    EXPECT_EQ(next(), "") << "the last cell alone";
    grid.MoveCursor(8, 5);
    grid.WriteText("xy");
    grid.MoveCursor(10, 4);
    grid.WriteCell('w');
    EXPECT_EQ(next(), "\x1b[5;8Hxy\x1b[Aw") << "the last row first, then up a row";
    grid.MoveCursor(9, 5);
    grid.WriteText("vu");
    EXPECT_EQ(next(), "\x1b[5;9Hv") << "the cell before it, with it";

    // Blanks that end the last row's changes before its last cell are
    // erased in place; nor is the last cell written as the blank after a
    // bold glyph.
    ScreenCodes bold = TestCodes();
    bold.scrolls_at_last_cell = true;
    bold.bright_as_bold = true;
    bold.bold = "<b>";
    bold.erase_line.clear();
    RunSteps(bold, {
        {"letters on the last row", Put(1, 5, "abcdefgh", 9), false, Hide + Reset + Clear + "\x1b[5;1H<b><9>abcdefgh"},
        {"all but the last blanked, the last cell changed",
         [](CellScreen& g) { Put(1, 5, std::string(7, ' '))(g); g.MoveCursor(10, 5); g.WriteCell('z'); }, false,
         "\r\x1b[7X"},
    }, 10, 5);
    RunSteps(bold, {
        {"a bold glyph before the last cell", Put(9, 5, "A", 9), false, Hide + Reset + Clear + "\x1b[5;9H<b><9>A"},
        {"goes", Put(9, 5, " "), false, "\b "},
    }, 10, 5);
}

// Blanks alike are alike in every colour, the brightest too, and of
// every code drawn as a blank.
TEST(FrameWriter, ABlankInAnyColourIsNotSentAgain) {
    Drawn s(TestCodes());
    for (const int colour : {15, 0, 8}) {
        s.grid.SetForeground(colour);
        s.grid.MoveCursor(1, 1);
        s.grid.WriteText("   ");
        EXPECT_EQ(s.Next(), "") << colour;
    }
    // Code 0, drawn as a blank, is a blank too.
    s.grid.MoveCursor(1, 1);
    s.grid.WriteCell(0);
    EXPECT_EQ(s.Next(), "");
}


// From the cell after the last one written to the next cell to write, the
// fewest bytes: the cells on the way written again where that is shorter
// than any move (and not when it is as long), a move along the row, line
// feeds for up to 4 rows down, a move up, the row alone, or the cell's
// address; from an unknown place, the address.
TEST(FrameWriter, MovesToTheNextCellByTheFewestBytes) {
    ScreenCodes codes = TestCodes();
    for (int r = 1; r <= ScreenRows; ++r) codes.row[static_cast<std::size_t>(r)] = "\x1b[" + std::to_string(r) + "d";
    const Step first = {"the first cell", Put(5, 3, "a"), false, Hide + Reset + Clear + "\x1b[3;5Ha"};
    const struct {
        int col, row;
        std::string sent;  // before the cell's own "b"
    } cases[] = {
        {8, 3, "  "},             {9, 3, "   "},         {10, 3, "\x1b[4C"},  {40, 3, "\x1b[40G"},
        {3, 3, "\x1b[3G"},        {5, 3, "\b"},          {1, 3, "\r"},          {6, 5, "\n\n"},       {6, 7, "\n\n\n\n"},
        {6, 8, "\x1b[8d"},        {1, 4, "\n\r"},        {6, 2, "\x1b[A"},     {7, 1, "\x1b[1;7H"},
        {30, 40, "\x1b[40;30H"},  {6, 40, "\x1b[40d"},
    };
    // Five rows down is too far for line feeds; a longer line feed is sent
    // once before the row's code is; a move as long as the address is not
    // taken.
    RunSteps(TestCodes(), {first, {"five rows down", Put(6, 8, "b"), false, "\x1b[8;6Hb"},
                           {"a tie", Put(10, 7, "c"), false, "\x1b[7;10Hc"}});
    // Line feeds only where they are shorter than an address.
    ScreenCodes short_moves = TestCodes();
    for (std::string& move : short_moves.move) move = "<m>";
    RunSteps(short_moves, {{"", Put(5, 3, "a"), false, Hide + Reset + Clear + "<m>a"},
                           {"two rows down", Put(6, 5, "b"), false, "\n\nb"},
                           {"three", Put(7, 8, "c"), false, "<m>c"}});
    ScreenCodes long_feed = codes;
    long_feed.line_down = "\x1b[B";
    RunSteps(long_feed, {first, {"two rows down", Put(6, 5, "b"), false, "\x1b[5db"}});
    for (const auto& c : cases) {
        RunSteps(codes, {first, {"to " + std::to_string(c.col) + "," + std::to_string(c.row), Put(c.col, c.row, "b"),
                                 false, c.sent + "b"}});
        RunSteps(codes, {{"past the last column", Put(78, 3, "aaa"), false, Hide + Reset + Clear + "\x1b[3;78Haaa"},
                         {"then anywhere", Put(c.col, c.row, "b"), false,
                          "\x1b[" + std::to_string(c.row) + ";" + std::to_string(c.col) + "Hb"}});
    }
}

// The cells on the way are written again only as they are shown: not one
// in a colour other than the pen's, nor a line-drawing glyph out of that
// set (or another glyph in it); the cursor shown on a cell reached so is
// where the next frame moves from.
TEST(FrameWriter, WritesTheCellsOnTheWayAgainOnlyAsTheyAreShown) {
    RunSteps(TestCodes(), {
        {"a cell in another colour", [](CellScreen& g) { Put(6, 3, "X", 4)(g); Put(12, 3, "Q")(g); }, false,
         Hide + Reset + Clear + "\x1b[3;6H<4>X\x1b[5C<7>Q"},
        {"is moved over", [](CellScreen& g) { Put(5, 3, "a")(g); Put(8, 3, "b")(g); }, false, "\x1b[5Ga\x1b[8Gb"},
        {"the cursor shown on a blank further on, reached over blanks", Put(11, 3, ""), true, "  " + Show},
        {"and stays", [](CellScreen& g) { g.MoveCursor(11, 3); }, true, ""},
        {"the next cell from it", [](CellScreen& g) { Put(8, 3, "c")(g); g.MoveCursor(12, 3); }, true, "\x1b[8Gc   "},
    });
    ScreenCodes codes = TestCodes();
    codes.enter_line_drawing = "<(>";
    codes.leave_line_drawing = "<)>";
    for (const int c : {0xC4, 0xB3}) codes.glyphs[static_cast<std::size_t>(c)] = {c == 0xC4 ? "q" : "x", true};
    RunSteps(std::move(codes), {
        {"line-drawing glyphs", Put(1, 3, "\xC4\xC4\xC4"), false, Hide + Reset + Clear + "\x1b[3;1H<(>qqq"},
        {"gone over in the set", [](CellScreen& g) { Put(1, 3, "\xB3")(g); Put(4, 3, "b")(g); }, false,
         "\rxqq<)>b"},
        {"and moved over out of it", [](CellScreen& g) { Put(1, 3, "Z")(g); Put(4, 3, "c")(g); }, false,
         "\rZ\x1b[4Gc"},
        {"a letter is moved over in the set", [](CellScreen& g) { Put(1, 3, "\xC4")(g); Put(5, 3, "\xB3")(g); }, false,
         "\r<(>q\x1b[5Gx"},
    });
}


// The blank under a cursor shown is written again only where it was last
// drawn in another colour than the text before it: erased, erased in
// place, written, or itself written again so.  Without text before it on
// its row, its own colour counts.
TEST(FrameWriter, TheBlankUnderTheCursorIsWrittenAgainOnlyWhereItsInkDiffers) {
    RunSteps(TestCodes(), {
        {"a bar in 3", Put(1, 3, "XXXXXXXXXX", 3), false, Hide + Reset + Clear + "\x1b[3;1H<3>X\x1b[9b"},
        {"text in 12, the rest of the row erased in 12",
         [](CellScreen& g) { Put(1, 3, std::string(10, ' '), 12)(g); Put(1, 3, "Ab", 12)(g); }, false,
         "\r<12>Ab\x1b[K"},
        {"a cursor on the erased blanks", Put(5, 3, ""), true, "  " + Show},
        {"a bar in 5 and a letter in 12", [](CellScreen& g) { Put(3, 3, "CCCCCCCCCC", 5)(g); Put(13, 3, "K", 12)(g); },
         false, Hide + "\x1b[3G<5>C\x1b[9b<12>K"},
        {"the bar erased in place in 12", Put(3, 3, std::string(10, ' ')), false, "\x1b[3G\x1b[10X"},
        {"a cursor on those blanks", Put(6, 3, ""), true, "   " + Show},
        {"three letters in 9", Put(3, 3, "DDD", 9), false, Hide + "\x1b[3G<9>DDD"},
        {"blanked by writing blanks in 9", Put(3, 3, "   "), false, "\x1b[3G   "},
        {"a cursor on one, in 12", Put(4, 3, ""), true, "\x1b[4G<12> \b" + Show},
        {"on the next, in 12 too", Put(5, 3, ""), true, "  \b"},
        {"no text before it: its own colour", [](CellScreen& g) { Put(1, 6, " ", 9)(g); Put(2, 6, " ", 4)(g); g.MoveCursor(2, 6); }, true,
         "\x1b[6;2H<4> \b"},
        {"text in column 1", Put(1, 7, "A", 10), true, "\n\r<10>A \b"},
        {"text above and below", [](CellScreen& g) { Put(3, 7, "===", 12)(g); Put(3, 9, "===", 12)(g); }, false,
         Hide + " <12>===\x1b[9;3H==="},
        {"a cursor reached over blanks written again in 12",
         [](CellScreen& g) { Put(1, 8, "Ab", 12)(g); g.MoveCursor(6, 8); }, true, "\x1b[A\rAb    \b" + Show},
        {"on the first of them", Put(3, 8, ""), true, "\x1b[3G"},
        {"on the last", Put(5, 8, ""), true, "  "},
    });
}

// The cursor's own cell, reached over cells written again in a pen of
// another colour than the text before it, keeps the colour it was drawn in.
TEST(FrameWriter, TheCellReachedOverOthersKeepsItsInk) {
    RunSteps(TestCodes(), {
        {"text in 12, a letter in 7", [](CellScreen& g) { Put(1, 1, "Ab", 12)(g); Put(10, 1, "Z")(g); }, false, Hide + Reset + Clear + "\x1b[1;1H<12>Ab\x1b[7C<7>Z"},
        {"the blank under the cursor written in 12", [](CellScreen& g) { g.MoveCursor(5, 1); }, true, "\x1b[5G<12> \b" + Show},
        {"a letter in 12 before it", Put(3, 1, "k", 12), false, Hide + "\x1b[3Gk"},
        {"the first letter in 7, the one before the cursor blanked", [](CellScreen& g) {
             Put(1, 1, "A")(g);
             Put(3, 1, " ")(g);
             g.MoveCursor(5, 1);
         }, true, "\r<7>A\x1b[C  " + Show},
        {"elsewhere", [](CellScreen& g) { g.MoveCursor(1, 20); }, true, "\x1b[20;1H"},
        {"back", [](CellScreen& g) { g.MoveCursor(5, 1); }, true, "\x1b[1;5H"},
    });
}

// Where bright colours are bold only a reset takes bold off, and a reset
// leaves the line-drawing set as it may be (nothing is written again on
// the way to a cell until it is known); without a code for black, a
// reset sets it; black is set once.
TEST(FrameWriter, PensAndCharacterSetsThatOnlyAResetUndoes) {
    ScreenCodes codes = TestCodes();
    codes.bright_as_bold = true;
    codes.bold = "<b>";
    codes.enter_line_drawing = "<(>";
    codes.leave_line_drawing = "<)>";
    codes.glyphs[0xC4] = {"q", true};
    RunSteps(codes, {
        {"bright", Put(1, 1, "A", 9), false, Hide + Reset + Clear + "\x1b[1;1H<b><9><)>A"},
        {"then dark", Put(2, 1, "B", 1), false, Reset + "<1><)>B"},
        {"then light grey", Put(3, 1, "C", 7), false, "<7>C"},
        {"two line-drawing glyphs in bright", [](CellScreen& g) { Put(1, 2, "\xC4", 9)(g); Put(3, 2, "\xC4", 9)(g); },
         false, "\n\r<b><9><(>q q"},
        {"a letter in dark after them", Put(4, 2, "D", 1), false, Reset + "<1><)>D"},
        {"text in dark, a letter in bright in it",
         [](CellScreen& g) { Put(1, 3, "Ab", 1)(g); Put(3, 3, "Q", 9)(g); Put(4, 3, "c", 1)(g); }, false,
         "\n\rAb<b><9>Q" + Reset + "<1><)>c"},
        {"the first letter bright, the bright one blanked",
         [](CellScreen& g) { Put(1, 3, "A", 9)(g); Put(3, 3, " ")(g); }, false, "\r<b><9>A\x1b[C "},
        {"the blank under the cursor in dark, after a reset", [](CellScreen& g) { g.MoveCursor(3, 3); }, true,
         "\b" + Reset + "<1> \b" + Show},
        {"a letter further on, the letter on the way moved over", Put(5, 3, "Z", 1), false, Hide + "\x1b[5G<)>Z"},
    });

    std::array<std::string, 16> fg, bg;
    for (int c = 0; c < 16; ++c) {
        fg[static_cast<std::size_t>(c)] = "<" + std::to_string(c) + ">";
        bg[static_cast<std::size_t>(c)] = "[" + std::to_string(c) + "]";
    }
    const auto on = [](int back, int col, std::string text) {
        return [=](CellScreen& g) {
            g.SetForeground(4);
            g.SetBackground(back);
            g.MoveCursor(col, 1);
            g.WriteText(text);
            g.SetBackground(0);
        };
    };
    RunSteps(Ecma48Codes(Reset, fg, bg), {
        {"on a background", on(2, 1, "PQ"), false, Hide + Reset + Clear + "\x1b[1;1H<4>[2]PQ"},
        {"blanked", on(0, 1, "  "), false, "\r[0]\x1b[K"},
        {"a letter and blanked again, black already", on(0, 6, "R"), false, "\x1b[6GR"},
        {"", on(0, 6, " "), false, "\b\x1b[K"},
    });
    bg[0].clear();
    RunSteps(Ecma48Codes(Reset, fg, bg), {
        {"on a background", on(2, 1, "PQ"), false, Hide + Reset + Clear + "\x1b[1;1H<4>[2]PQ"},
        {"blanked after a reset", on(0, 1, "  "), false, "\r" + Reset + "\x1b[K"},
    });
}

// A run of like cells: repeated where the repeat is shorter than the
// glyphs (not where it is as long), up to the last cell of it that
// changed; blanks that end a row's changes erased in place, in black,
// where that is shorter, and written where a change follows them.
TEST(FrameWriter, RunsOfLikeCells) {
    std::array<std::string, 16> fg, bg;
    for (int c = 0; c < 16; ++c) {
        fg[static_cast<std::size_t>(c)] = "<" + std::to_string(c) + ">";
        bg[static_cast<std::size_t>(c)] = "[" + std::to_string(c) + "]";
    }
    RunSteps(Ecma48Codes(Reset, fg, bg), {
        {"five alike, as long as a repeat", Put(1, 1, "aaaaa"), false, Hide + Reset + Clear + "\x1b[1;1Haaaaa"},
        {"six, a repeat", Put(1, 2, "bbbbbb"), false, "\n\rb\x1b[5b"},
        {"the last of ten already right", Put(10, 3, "c"), false, "\n\x1b[3Cc"},
        {"", Put(1, 3, "cccccccccc"), false, "\rc\x1b[8b"},
        {"blanks and a change after them", [](CellScreen& g) { Put(1, 4, "YYYYYYYYYYY")(g); Put(20, 4, "Z")(g); }, false,
         "\n\rY\x1b[10b\x1b[8CZ"},
        {"", [](CellScreen& g) { Put(1, 4, std::string(10, ' '))(g); Put(11, 4, "X")(g); }, false, "\r \x1b[9bX"},
        {"four blanks before a letter, written", [](CellScreen& g) { Put(1, 5, "abcdE")(g); }, false, "\n\rabcdE"},
        {"", Put(1, 5, "    "), false, "\r    "},
        {"five, erased", Put(1, 6, "abcdeF"), false, "\n\rabcdeF"},
        {"", Put(1, 6, "     "), false, "\r\x1b[5X"},
        {"on a background, then blanks erased in black",
         [](CellScreen& g) {
             Put(1, 7, "bcdefgE")(g);
         },
         false, "\nbcdefgE"},
        {"",
         [](CellScreen& g) {
             g.SetBackground(2);
             Put(1, 7, "R", 4)(g);
             g.SetBackground(0);
             Put(2, 7, "     ")(g);
         },
         false, "\r<4>[2]R[0]\x1b[5X"},
    });
}

// Where bright is bold, the blank after a bold glyph that goes (or is
// replaced) is sent again: after one in colour 8 too, not after one in 7,
// nor after one that stays, nor where the next cell is not blank or is
// past the window's edge.
TEST(FrameWriter, TheBlankAfterABoldGlyphThatGoes) {
    ScreenCodes codes = TestCodes();
    codes.bright_as_bold = true;
    codes.bold = "<b>";
    codes.erase_line.clear();
    for (std::string& code : codes.erase_cells) code.clear();
    const struct {
        int colour, col;
        std::string text, then, sent;
    } cases[] = {
        {8, 1, "AAAAA", "AAA  ", "\x1b[4G   "},
        {7, 1, "AAAAA", "AAA  ", "\x1b[4G  "},
        {9, 1, "AB", " B", "\r "},
        {9, 79, "A", " ", "\b  "},
        {9, 79, "AB", " B", "\x1b[1;79H "},
        {9, 80, "A", " ", "\x1b[1;80H "},
        {9, 1, "XA    Y", " A    Z", "\r \x1b[7GZ "},
    };
    // The blank sent again ends the blanks erased in place.
    ScreenCodes erasing = TestCodes();
    erasing.bright_as_bold = true;
    erasing.bold = "<b>";
    RunSteps(erasing, {{"bold letters and one after them", Put(1, 1, "AAAAA Q", 9), false,
                        Hide + Reset + Clear + "\x1b[1;1H<b><9>AAAAA Q"},
                       {"the bold letters go", Put(1, 1, "     ", 9), false, "\r\x1b[6X"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.colour) + " at " + std::to_string(c.col) + ": " + c.text + " to " + c.then);
        Drawn s(codes);
        Put(c.col, 1, c.text, c.colour)(s.grid);
        s.Next();
        Put(c.col, 1, c.then, c.colour)(s.grid);
        EXPECT_EQ(s.Next(), c.sent);
    }
}

// Many fonts draw the chart's blocks a pixel into the next cell, and a
// terminal repaints only the cells it is sent: the cell after a block that
// goes is sent again, whatever it holds, and after no other glyph.
TEST(FrameWriter, ABlockThatGoesTakesTheCellAfterIt) {
    std::array<std::string, 16> fg, bg;
    for (int c = 0; c < 16; ++c) {
        fg[static_cast<std::size_t>(c)] = "<" + std::to_string(c) + ">";
        bg[static_cast<std::size_t>(c)] = "[" + std::to_string(c) + "]";
    }
    const std::string upper = "\xe2\x96\x80", lower = "\xe2\x96\x84";
    // Cells from `col` of row 1, in these colours.
    const auto cells = [](int col, int colour, int back, std::string codes) {
        return [=](CellScreen& g) {
            g.SetForeground(colour);
            g.SetBackground(back);
            g.MoveCursor(col, 1);
            g.WriteText(codes);
        };
    };
    RunSteps(Ecma48Codes(Reset, fg, bg),
             {{"two bars in a row, the upper one longer", cells(1, 4, 2, "\xDF\xDF\xDF\xDC"), false,
               Hide + Reset + Clear + "\x1b[1;1H<4>[2]" + upper + "\x1b[2b" + lower},
              {"the upper one a cell shorter: the lower half after it again", cells(3, 2, 0, "\xDC"), false,
               "\x1b[3G<2>[0]" + lower + "<4>[2]" + lower},
              {"letters", cells(10, 7, 0, "AB"), false, "\x1b[5C<7>[0]AB"},
              {"a letter that goes, alone", cells(10, 7, 0, " "), false, "\x1b[2D "},
              {"a lower half and a full block, each before a blank",
               [&](CellScreen& g) {
                   cells(20, 4, 0, "\xDC Q")(g);
                   cells(30, 4, 0, "\xDB Q")(g);
               },
               false, "\x1b[9C<4>" + lower + " Q\x1b[7C\xe2\x96\x88 Q"},
              {"both go",
               [&](CellScreen& g) {
                   cells(20, 4, 0, " ")(g);
                   cells(30, 4, 0, " ")(g);
               },
               false, "\x1b[20G  \x1b[8C  "}});
}

// A terminal whose clear does not blank in the pen, or that has no clear,
// has every cell of its first frame drawn.
TEST(FrameWriter, WithoutAClearThatBlanksEveryCellIsDrawn) {
    for (const bool has_clear : {false, true}) {
        ScreenCodes codes = TestCodes();
        if (!has_clear) codes.clear.clear();
        else codes.erase_paints_pen = false;
        const std::string clear = has_clear ? Clear : "";
        RunSteps(std::move(codes), {{"the first frame", Put(1, 1, "a"), false,
                                     Hide + Reset + clear + "\x1b[1;1Ha\x1b[K\n\r\x1b[K"}},
                 3, 2);
    }
}

// The cursor shown is put on the window's last row and column, and left
// where it is when the grid's is past the window's edge; reached along its
// row, it is by the cells of its own row.
TEST(FrameWriter, TheCursorShownWithinTheWindow) {
    RunSteps(TestCodes(), {
        {"on the last cell", [](CellScreen& g) { Put(1, 1, "ab")(g); g.MoveCursor(10, 5); }, true,
         Reset + Clear + "\x1b[1;1Hab\x1b[5;10H" + Show},
        {"past the last column", [](CellScreen& g) { g.MoveCursor(11, 3); }, true, ""},
        {"past the last row", [](CellScreen& g) { g.MoveCursor(3, 6); }, true, ""},
    }, 10, 5);
    RunSteps(TestCodes(), {
        {"text with other text above and below",
         [](CellScreen& g) { Put(1, 3, "abcd")(g); Put(2, 2, "==")(g); Put(2, 4, "==")(g); }, false,
         Hide + Reset + Clear + "\x1b[2;2H==\n\rabcd\n\x1b[2G=="},
        {"a change, and the cursor along the row", [](CellScreen& g) { Put(1, 3, "A")(g); g.MoveCursor(4, 3); }, true,
         "\x1b[A\rAbc" + Show},
    });
}


// Two rows exchanged by a scroll within their region: the cursor goes to
// the first cell of the blank row that comes in that is not blank, and is
// at the window's top left after it; the blank row's cells are in no
// colour known, the scrolled row's keep theirs (the blank under a cursor
// is written again only where that colour is not the text's).  Without
// every code a scroll needs, the rows are drawn in place.
TEST(FrameWriter, AScrolledRowKeepsWhatIsKnownOfItsCells) {
    const std::string y4 = "YYYY", x30(30, 'X');
    const auto steps = [&](const std::string& exchange) {
        return std::vector<Step>{
            {"a row ending in Z above two rows of text in 3",
             [](CellScreen& g) { Put(80, 9, "Z")(g); Put(3, 10, std::string(40, 'X'), 3)(g); Put(5, 11, "YYYY", 3)(g); },
             false, Hide + "\x1b[r" + Reset + Clear + "\x1b[9;80HZ\x1b[10;3H<3>" + std::string(40, 'X') + "\n\x1b[5GYYYY"},
            {"the upper row shortened, the rest erased in 3", Put(33, 10, std::string(10, ' ')), false,
             "\x1b[10;33H\x1b[K"},
            {"the two exchanged, the cursor at the top left",
             [](CellScreen& g) {
                 Put(1, 10, std::string(42, ' '))(g);
                 Put(5, 10, "YYYY", 3)(g);
                 Put(3, 11, std::string(30, 'X'), 3)(g);
                 g.MoveCursor(3, 1);
             },
             true, exchange + "  " + Show},
            {"the cursor after the scrolled text", [](CellScreen& g) { g.MoveCursor(35, 11); }, true, "\x1b[11;35H"},
            {"and after the text in the blank row", [](CellScreen& g) { g.MoveCursor(10, 10); }, true,
             "\x1b[10;10H \b"},
        };
    };
    ScreenCodes codes = TestCodes();
    AddScrollRegion(codes);
    codes.repeats.fill(false);
    RunSteps(codes, steps("\x1b[10;11r\x1b[10;5H\x1bMYYYY\x1b[r"));
    // A row's text moved down a row: the blank row that comes in is blank
    // throughout, the cursor at its start, reached from the top left.
    ScreenCodes rows = codes;
    for (int r = 1; r <= ScreenRows; ++r) rows.row[static_cast<std::size_t>(r)] = "\x1b[" + std::to_string(r) + "d";
    RunSteps(rows, {
        {"text in 3 from column 5", Put(5, 10, std::string(20, 'Y'), 3), false,
         Hide + "\x1b[r" + Reset + Clear + "\x1b[10;5H<3>" + std::string(20, 'Y')},
        {"moved down a row", [](CellScreen& g) { Put(5, 10, std::string(20, ' '))(g); Put(5, 11, std::string(20, 'Y'), 3)(g); },
         false, "\x1b[10;11r\x1b[10d\x1bM\x1b[r"},
    });
    for (const int missing : {0, 1, 2}) {
        SCOPED_TRACE("without code " + std::to_string(missing));
        ScreenCodes without = codes;
        (missing == 0 ? without.whole_region : missing == 1 ? without.scroll_down : without.scroll_up).clear();
        Drawn s(std::move(without));
        for (const Step& step : steps("")) {
            step.change(s.grid);
            EXPECT_EQ(s.Next().find("\x1b[10;11r"), std::string::npos) << step.name;
        }
    }
}

}  // namespace
}  // namespace sortdemo
