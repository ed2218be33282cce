// The console: everything the demonstration needs of its host, as one
// abstract interface.  The program logic sees only this class; the terminal
// implementation maps it onto a real terminal and sound device, and the
// in-memory implementation lets tests script the keyboard and read the screen.
//
// Words used the same way here and in the cell grid: Write puts something at
// the cursor and moves it on; Set changes a setting (the colour, the mode);
// Read waits for the keyboard.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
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
    bool operator==(const Key&) const = default;
};

// The key one byte stands for on its own: CR and LF are Enter, BS and DEL
// Backspace, ESC Escape, Ctrl-D the end of a line, Tab a blank, printable
// ASCII itself; any other byte is a key the editor ignores.
Key KeyForByte(unsigned char byte);

// Turns the bytes a keyboard sends into keys, the same way for every
// console.  A control sequence (ESC [ ... final byte, or ESC O and one byte:
// the arrows, function keys and terminal reports) is one ignored key, and so
// is a UTF-8 character outside ASCII.  A lone ESC is held back, since it may
// start a sequence, until the next byte shows it does not or Flush says no
// byte followed in time.  CR LF is one Enter.
class KeyDecoder {
public:
    void Feed(std::string_view bytes);
    void Feed(unsigned char byte);
    // No byte came within the escape delay: an ESC held back is the Escape
    // key, and the start of a sequence cut short is dropped.
    void Flush();
    // Whether bytes are held back until the rest of a sequence comes.
    bool Waiting() const { return state_ != State::Ground; }
    // The next whole key, oldest first.
    std::optional<Key> Next();
    bool HasKey() const { return !keys_.empty(); }
    // Whether an Escape is among the whole keys.
    bool HasEscape() const;
    // If an Escape is among the whole keys, drops it and every key before
    // it, and returns true.
    bool DropThroughEscape();

private:
    enum class State : std::uint8_t { Ground, Escape, Csi, Ss3, Utf8 };
    void Emit(Key key) { keys_.push_back(key); }

    State state_ = State::Ground;
    int utf8_left_ = 0;      // continuation bytes still to come
    bool after_cr_ = false;  // the last byte was CR, so a LF is part of it
    std::deque<Key> keys_;
};

class Console {
public:
    static constexpr int Columns = 80;
    static constexpr int Rows = 50;
    // Longest line ReadTextLine takes; further keys are ignored.
    static constexpr int MaxLineLength = 126;

    virtual ~Console() = default;

    // The mode in force now: ColourText80x50 while the program has the full
    // screen, NormalTextMode for the screen as the host had it.  Read before
    // the program sets a mode, it is the mode the program found.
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
    // cursor moves on, to the next row after column 80, and writing in the
    // last cell of the last row scrolls the screen up one row.
    virtual void WriteText(std::string_view cp437) = 0;
    virtual void WriteCell(unsigned char code) = 0;
    // Cursor to column 1 of the next row; on the last row the screen scrolls.
    virtual void WriteNewLine() = 0;
    virtual int CursorColumn() const = 0;
    virtual int CursorRow() const = 0;
    // Makes everything written so far visible.  Pauses and key reads do this
    // themselves; a caller that has finished a picture calls it to show it.
    virtual void Refresh() {}

    // Waits for the next key.  Keys typed earlier come first.
    virtual Key ReadKey() = 0;
    // Whether Esc has been pressed as a key of its own (not as the start of
    // a key sequence such as an arrow) among the keys not yet read; looks
    // without waiting.  When it has, that Esc and every key before it are
    // dropped; keys typed after it stay for ReadKey.  A sort asks this to
    // know that the user wants it stopped.
    virtual bool TakeEscape() = 0;

    // Waits ms milliseconds; 0 or less returns at once.  An Esc pressed on
    // its own (see TakeEscape) ends the wait early.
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
    // least `width` characters.  Always with a decimal point, whatever the
    // locale.
    void WriteFixed(double value, int width, int decimals);
    // "TRUE" or "FALSE".
    void WriteFlag(bool flag);

    static char ToUpperAscii(char ch) {
        return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
    }
};

}  // namespace sortdemo
