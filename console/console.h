// The console: everything the demonstration needs of its host, as one
// abstract interface.  The program logic sees only this class; the terminal
// implementation maps it onto a real terminal and sound device, and the
// in-memory implementation lets tests script the keyboard and read the screen.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sortdemo {

// A text-mode code.  The full-screen 80x50 colour mode is ColourText80x50;
// any other code stands for the host's normal screen.
using ScreenMode = std::uint16_t;
inline constexpr ScreenMode ColourText80x50 = 259;
inline constexpr ScreenMode NormalTextMode = 3;

// A time of day.
struct TimeStamp {
    std::uint16_t Hour = 0;
    std::uint16_t Minute = 0;
    std::uint16_t Second = 0;
    std::uint16_t Hundredths = 0;
    bool operator==(const TimeStamp&) const = default;
};

// Thrown by the line readers when the keyboard can give no more input
// (Ctrl-D on an empty line, or the input was closed).  The driver treats it
// as the user quitting.
struct EndOfInput : std::runtime_error {
    EndOfInput() : std::runtime_error("end of input") {}
};

// One key as the line editor sees it.
struct Key {
    enum Kind : std::uint8_t {
        Char,       // a printable ASCII character, in ch
        Enter,
        Backspace,
        Escape,
        EndOfLine,  // Ctrl-D: ends the input when the line is empty
        Closed,     // the input is closed; every later read is Closed too
        Ignored,    // any other key (function keys, non-ASCII, controls)
    };
    Kind kind = Ignored;
    char ch = 0;
};

class Console {
public:
    static constexpr int Columns = 80;
    static constexpr int Rows = 50;
    // Longest line ReadTextLine takes; further keys are ignored.
    static constexpr int MaxLineLength = 126;

    virtual ~Console() = default;

    // The mode in force when the program started.
    virtual ScreenMode CurrentScreenMode() = 0;
    // ColourText80x50 takes the whole screen for the program, in 16 colours;
    // any other mode gives the screen back as it was found.
    virtual void SetScreenMode(ScreenMode mode) = 0;

    // Blanks the screen in the current colour; cursor to column 1, row 1.
    virtual void ClearScreen() = 0;
    // Columns and rows count from 1; a position off the screen is ignored.
    virtual void MoveCursor(int col, int row) = 0;
    // Text colour 0 to 15 in PC order; the background is left alone.
    virtual void SetForeground(int colour) = 0;
    // Writes code page 437 bytes at the cursor in the current colour; the
    // cursor moves on, to the next row after column 80.
    virtual void WriteText(std::string_view cp437) = 0;
    virtual void WriteCell(unsigned char code) = 0;
    // Cursor to column 1 of the next row; on the last row the screen scrolls.
    virtual void WriteNewLine() = 0;
    virtual int CursorColumn() const = 0;
    virtual int CursorRow() const = 0;
    // Writes one cell at a position in the current colour without moving the
    // cursor or scrolling: how the line editor blanks what it erases.
    virtual void PutCell(int col, int row, unsigned char code) = 0;
    // How many times the screen has scrolled, so the line editor can follow
    // its echo when typing at the bottom moves it up.
    virtual int ScrollCount() const = 0;
    // Makes everything written so far visible.  Pauses and key reads do this
    // themselves; a caller that has finished a picture calls it to show it.
    virtual void Refresh() {}

    // Waits for the next key.  Keys typed earlier come first.
    virtual Key ReadKey() = 0;

    // Waits ms milliseconds; 0 or less returns at once.
    virtual void PauseMs(int ms) = 0;
    // A steady tone of hz hertz until ToneOff.
    virtual void ToneOn(int hz) = 0;
    virtual void ToneOff() = 0;
    // The time of day.
    virtual TimeStamp ReadClock() = 0;
    // Seeds the random source so that every run draws differently.
    virtual void SeedRandom() = 0;
    // Uniform over 0 to n - 1.
    virtual int RandomBelow(int n) = 0;

    // Decimal, a minus sign when negative, no leading blanks.
    void WriteInteger(long value);
    // Fixed point with `decimals` decimals, rounded, right-aligned in at
    // least `width` characters.
    void WriteFixed(double value, int width, int decimals);
    // "TRUE" or "FALSE".
    void WriteFlag(bool flag);

    // Reads one edited line: keys are echoed, Backspace removes the last
    // character, Esc the whole line, Enter ends it and moves the cursor to
    // the next row.  At most MaxLineLength characters; further keys are
    // ignored.  Throws EndOfInput at Ctrl-D on an empty line or closed input.
    std::string ReadTextLine();
    // Reads a whole number from -32768 to 32767: blank lines and blanks are
    // skipped, the first token must be wholly an optional sign and decimal
    // digits, or $ and hexadecimal digits; the rest of its line is dropped.
    // Any other token is answered with a one-line notice below the input and
    // read again.  Throws EndOfInput like ReadTextLine.
    std::int16_t ReadInteger();

    // The notices ReadInteger writes below a rejected token.
    static constexpr std::string_view NotANumberNotice =
        "       Not a whole number. Enter one from -32768 to 32767.";
    static constexpr std::string_view OutOfRangeNotice =
        "       Out of range. Enter a whole number from -32768 to 32767.";

    static char ToUpperAscii(char ch) {
        return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
    }
};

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
