// Whether the terminal takes UTF-8, asked of the terminal itself.  On a
// screen the program owns (the alternate screen, at the start of its second
// row) it asks where the cursor is; once the terminal has answered, it
// writes one two-byte character, é, which in Latin-1 is two printable
// characters and no control, and asks again: one column on is UTF-8, two is
// not.  A terminal that does not answer is never shown the character; one
// that does has it blanked again, whatever its second answer.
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

#include <optional>
#include <string>

#include "console/key_decoder.h"

namespace sortdemo::terminal {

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
// The bytes that blank the character, however wide it was drawn.
std::string Utf8QuestionBlanked();

}  // namespace sortdemo::terminal
