// Code page 437 on today's terminals: its glyphs in Unicode, the line-drawing
// characters and ASCII stand-ins for terminals without Unicode, and the PC's
// colour order against ANSI's.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace sortdemo {

// The Unicode character for a code page 437 byte.
char32_t Cp437ToUnicode(unsigned char code);
// UTF-8 for a run of code page 437 bytes.
std::string Cp437ToUtf8(std::string_view cp437);
// UTF-8 for one code page 437 byte.
std::string Cp437GlyphUtf8(unsigned char code);

// The character that stands for a code page 437 box or shade glyph in a
// terminal's alternate character set (terminfo's acsc names: 'q' a
// horizontal line, 'x' a vertical one, 'l' 'k' 'm' 'j' the corners, 'a' a
// checker board), or 0 for a byte that has none.
char LineDrawingChar(unsigned char code);

// An ASCII stand-in for a code page 437 byte, for terminals without Unicode
// or line drawing: "@" for the bar, "+", "=", "|" for the box, ":" for the
// shade, "<" for the mark of a paused sort's pair, "?" for any other byte
// outside printable ASCII.
char AsciiStandIn(unsigned char code);

// The ANSI colour (0 to 7: black, red, green, yellow, blue, magenta, cyan,
// white) for a PC colour's low three bits (black, blue, green, cyan, red,
// magenta, brown, light grey); bit 3, bright, stays as it is.
inline constexpr std::array<int, 8> PcToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};
inline int PcToAnsiColour(int pc) { return PcToAnsi[static_cast<std::size_t>(pc & 7)] + (pc & 8); }

}  // namespace sortdemo
