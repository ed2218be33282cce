// Line input over any console: the edited line, and the whole number read
// from one, with the notices for a number that is not taken.  Both echo and
// erase through the console's own writes, so they behave the same on every
// console.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"

namespace sortdemo {

// Reads one edited line: keys are echoed, Backspace removes the last
// character, Esc the whole line, Enter ends it and moves the cursor to the
// next row.  At most Console::MaxLineLength characters; further keys are
// ignored.  Throws EndOfInput at Ctrl-D on an empty line or closed input.
std::string ReadTextLine(Console& con);

// Reads a whole number from -32768 to 32767: blank lines and blanks are
// skipped, the first token must be wholly an optional sign and decimal
// digits, or $ and hexadecimal digits; the rest of its line is dropped.
// Any other token is answered with a one-line notice below the input and
// read again in the same place.  Throws EndOfInput like ReadTextLine.
std::int16_t ReadInteger(Console& con);

// The notices ReadInteger writes below a rejected token.
inline constexpr std::string_view NotANumberNotice = "       Not a whole number. Enter one from -32768 to 32767.";
inline constexpr std::string_view OutOfRangeNotice =
    "       Out of range. Enter a whole number from -32768 to 32767.";

// How a typed token reads as a 16-bit number.
struct ParsedInteger {
    enum Status : std::uint8_t { Ok, NotANumber, OutOfRange };
    Status status = NotANumber;
    std::int16_t value = 0;
};
// An optional + or - and decimal digits, or $ and hexadecimal digits, and
// nothing else; the value must lie in -32768..32767.  Leading zeros of any
// number are allowed.
ParsedInteger ParseInteger(std::string_view token);

}  // namespace sortdemo
