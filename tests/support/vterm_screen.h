// What a terminal emulator shows of the bytes a program wrote: libvterm's
// screen with UTF-8 and the alternate screen on, read back as text, cells
// with palette indexes, the cursor and the modes a program can switch.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/capability_filter.h"

struct VTerm;
struct VTermScreen;

namespace sortdemo::pty {

// The foreground or background of a cell left at the terminal's default.
inline constexpr int DefaultColour = -1;
// A colour given as RGB rather than a palette index.
inline constexpr int RgbColour = -2;

struct CellInfo {
    std::string text;        // UTF-8; " " for an empty cell
    int fg = DefaultColour;  // palette index 0..255, DefaultColour or RgbColour
    int bg = DefaultColour;
    bool bold = false;
};

// How the emulated terminal behaves where real ones differ.
struct Emulation {
    bool utf8 = true;     // false: every byte is one Latin-1 character
    bool answers = true;  // false: queries (a cursor position request) go unanswered
    // Black text on white as the terminal's own colours, as in many desktop
    // terminals; cells left at the default still read as DefaultColour.
    bool lightDefaults = false;
    // Which of its colours the terminal says when asked, as an xterm-style
    // answer: its text's (OSC 10) and its cursor's (OSC 12), as xterm does;
    // only its text's, as mlterm does; or neither, as urxvt does.
    enum class ColourAnswers { TextAndCursor, TextOnly, None };
    ColourAnswers colourAnswers = ColourAnswers::TextAndCursor;
    // Whether OSC 112 gives the cursor its own colour back (urxvt ignores it).
    bool resetsCursorColour = true;
    // Whether a request for a size (ESC [ 8 ; rows ; columns t) resizes the
    // window at once, before the bytes after it are shown, as xterm with
    // window operations allowed does.
    bool followsSizeRequests = false;
    // A capability the terminal lacks (CapabilityFilter).
    Lack lacks = Lack::Nothing;
    // The window's title before the program sets one, and whether the
    // terminal keeps a stack of titles (ESC [ 22 ; 0 t pushes, ESC [ 23 ; 0 t
    // pops), as xterm, VTE and kitty do.
    std::string title = "the shell's title";
    bool titleStack = true;
};

class VtermScreen {
public:
    // Where the terminal's answers to the program's queries go (a cursor
    // position report, say): back to the program, as a terminal's would.
    using Answer = std::function<void(const char* bytes, std::size_t len)>;

    VtermScreen(int cols, int rows, Answer answer, const Emulation& emulation = {});
    ~VtermScreen();
    VtermScreen(const VtermScreen&) = delete;
    VtermScreen& operator=(const VtermScreen&) = delete;

    // Takes in bytes the program wrote.
    void Feed(const char* bytes, std::size_t len);
    // The new size at once; the program learns of it from the pty.
    void Resize(int cols, int rows);

    // The screen, 1-based: the row's text in UTF-8 with trailing blanks
    // trimmed; one cell; all rows joined by '\n' with trailing empty rows
    // dropped (for failure messages).
    std::string RowText(int row) const;
    CellInfo Cell(int col, int row) const;
    std::string ScreenText() const;
    // Rows that scrolled off the top of the normal screen, oldest first.
    const std::vector<std::string>& Scrollback() const { return scrollback_; }

    bool IsAltScreen() const { return altScreen_; }
    // The window's title (OSC 0 and 2), and the titles pushed, the last last.
    const std::string& Title() const { return title_; }
    const std::vector<std::string>& TitleStack() const { return titles_; }
    // The cursor's colour as a program set it (OSC 12), or "" for the
    // terminal's own; its own is also its text's colour, as OwnCursorColour
    // names it.
    const std::string& CursorColour() const { return cursorColour_; }
    std::string OwnCursorColour() const;
    // Its own background, as it answers OSC 11.
    std::string OwnBackgroundColour() const;
    bool IsCursorVisible() const { return cursorVisible_; }
    // Whether a scroll region smaller than the screen is set.
    bool IsRegionSet() const { return filter_.RegionSet(); }
    // The cursor, 1-based.
    int CursorColumn() const;
    int CursorRow() const;
    int Columns() const { return cols_; }
    int Rows() const { return rows_; }

private:
    struct Callbacks;  // libvterm's, in the .cpp
    friend struct Callbacks;

    int cols_;
    int rows_;
    Answer answer_;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    Emulation emulation_;
    CapabilityFilter filter_;
    std::string cursorColour_;
    bool altScreen_ = false;
    std::string title_;
    std::vector<std::string> titles_;
    bool cursorVisible_ = true;
    std::vector<std::string> scrollback_;
};

}  // namespace sortdemo::pty
