// Whether the terminal takes UTF-8, asked of the terminal itself.  On a
// screen the program owns (the alternate screen, at its top left corner) it
// asks where the cursor is; once the terminal has answered, it writes one
// two-byte character, é, which in Latin-1 is two printable characters and
// no control, and asks again: one column on is UTF-8, two is not.  A
// terminal that does not answer is never shown the character; one that
// does has it blanked again, whatever its second answer.
#pragma once

#include <optional>
#include <string>

#include "console/key_decoder.h"

namespace sortdemo::terminal {

// How long the terminal has to answer both questions, from the first on.
inline constexpr int ProbeTimeoutMs = 200;

// The cursor to the top left corner, and where is it.
std::string Utf8FirstQuestion();
// é, and where is the cursor now.
std::string Utf8SecondQuestion();
// What the two cursor position reports say of UTF-8; nothing when they do
// not tell.
std::optional<bool> Utf8Answer(const Reply& before, const Reply& after);
// The bytes that blank the character, however wide it was drawn.
std::string Utf8QuestionBlanked();

}  // namespace sortdemo::terminal
