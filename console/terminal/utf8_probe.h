// Whether the terminal takes UTF-8, and which of the optional codes the
// screen is drawn with it really has, asked of the terminal itself.  On a
// screen the program owns (the alternate screen, at the start of its second
// row) it asks where the cursor is; once the terminal has answered, it
// writes one two-byte character, é, which in Latin-1 is two printable
// characters and no control, and asks again: one column on is UTF-8, two is
// not.  A terminal that does not answer is never shown the character; one
// that does has it blanked again, whatever its second answer.
//
// In the same write as é come the questions of the codes, each a thing
// done at a place of its own on the second row (and one on the third) and
// then where is the cursor: a character and REP of it twice (three columns
// on if the terminal repeated it: an ASCII letter, the bar, the double line
// and the shade), the column addressed and moved along, the cursor moved up
// a row, the row addressed (row 7, from row 9); rows 4 and 5 made the scroll
// region, which puts the cursor at the top left, and scrolled down and up at
// its margins, where the cursor stays on the row it scrolled and a terminal
// without the region moves it on, and the whole screen made the region
// again (those rows are blank, and a scroll of them shows nothing); then its
// background colour and its device attributes, whose answer every terminal
// that has them sends last.  What a cursor report cannot show (that erasing
// works) is taken from those two answers: a terminal that says it is a VT100
// or later has the erases of one, and they blank in black where its own
// background is black.
//
// The cursor is asked for both ways at first: ESC [ ? 6 n, whose answer ESC
// [ ? row ; column R no key sends, and ESC [ 6 n, which every terminal that
// reports the cursor answers (some answer the first like the second, some
// not at all).  A terminal that answered the first way is asked that way
// again; one that did not is taken at its plain answer only where the
// cursor can be.  A plain answer is what F3 sends with a modifier (Shift-F3
// is ESC [ 1 ; 2 R), always on the first row: the second row keeps such a
// key typed during the probe from passing for an answer.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "console/key_decoder.h"

namespace sortdemo::terminal {

class TerminalInput;

// How long the terminal has to answer both questions, from the first on.
inline constexpr int ProbeTimeoutMs = 200;

// The cursor to the start of the second row, and where is it, both ways.
std::string Utf8FirstQuestion();
// Where the first answer can put the cursor.
CursorArea Utf8FirstAnswerArea();
// é, and where is the cursor now: the extended way to a terminal that
// answered it, the plain way to any other.
std::string Utf8SecondQuestion(bool extended);
// Where the second answer can put the cursor, after the first.
CursorArea Utf8SecondAnswerArea(const Reply& before);
// What the two cursor position reports say of UTF-8; nothing when they do
// not tell.
std::optional<bool> Utf8Answer(const Reply& before, const Reply& after);
// The bytes that blank what the questions drew, however wide it was drawn.
std::string Utf8QuestionBlanked();

// What the probe saw the terminal do, for the codes that not every terminal
// has; nothing seen, nothing used.
struct TerminalSeen {
    // REP after an ASCII character; after the UTF-8 glyph of a code page
    // 437 code (the bar, the double line, the shade: the glyphs the screen
    // has in runs).
    bool repeats_ascii = false;
    std::array<bool, 256> repeats_glyph{};
    // The cursor to a column, n columns on, n columns back, a row up, to a
    // row.
    bool to_column = false;
    bool along = false;
    bool back = false;
    bool up_row = false;
    bool to_row = false;
    // Two rows made the scroll region, the cursor then at the top left;
    // reverse index on its top row and line feed on its bottom row scrolling
    // it, the cursor kept; the whole screen made the region again.
    bool scrolls_region = false;
    // The first parameter of the answer to the primary device attributes
    // (1 or 6 for a VT100 or VT102, 62 and up for a VT220 and later); 0
    // without an answer.
    int conformance = 0;
    // The terminal's own background is black, as it said.
    bool black_background = false;

    // Everything, for a terminal known without asking.
    static TerminalSeen Everything();
};

// The questions of the codes, asked the extended way or the plain way;
// the background colour only when `ask_background` (not of the Linux
// console, which would show the question as text).
std::string CodeQuestions(bool extended, bool ask_background);
// Where their cursor reports can put the cursor.
std::vector<CursorArea> CodeAnswerAreas();
// How many cursor reports they are answered with.
inline constexpr std::size_t CodeReports = 10;
// What the answers that came say: the reports, in the order asked, each
// nothing where it did not come; the device attributes' first parameter,
// 0 without an answer; the background colour as the terminal named it.
TerminalSeen ReadCodeAnswers(const std::vector<std::optional<Reply>>& reports, int conformance,
                             const std::optional<std::string>& background);
// The same, taken from what `input` has been sent: the reports of `kind`
// after the UTF-8 probe's.
TerminalSeen TakeCodeAnswers(TerminalInput& input, Reply::Kind kind);

}  // namespace sortdemo::terminal
