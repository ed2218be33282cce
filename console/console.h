// The console: everything the demonstration needs of its host, as one
// abstract interface.  The program logic sees only this class; the terminal
// implementation maps it onto a real terminal and sound device, the web one
// onto a page, and the in-memory one, built with the tests, lets them script
// the keyboard and read the screen.  The console knows keys, cells and time;
// what a key means to the program is the program's.
//
// Words used the same way here and in the cell grid: Write puts something at
// the cursor and moves it on; Set changes a setting (the colour); Read waits
// for the keyboard, Take looks without waiting.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "console/cell_screen.h"
#include "console/key.h"

namespace sortdemo {

// A time on the run clock (ReadClock): how long the console has run, its
// holds left out.
using RunTime = std::chrono::nanoseconds;

// Thrown by the line readers when the keyboard can give no more input
// (Ctrl-D on an empty line, or the input was closed).  The driver treats it
// as the user quitting.
struct EndOfInput : std::runtime_error {
    EndOfInput() : std::runtime_error("end of input") {}
};

class Console {
public:
    static constexpr int Columns = ScreenColumns;
    static constexpr int Rows = ScreenRows;
    // Longest line ReadTextLine takes; further keys are ignored.
    static constexpr int MaxLineLength = 126;
    // The fewest rows a console shows the program (RowsShown): 23 for the
    // chart at half height and one for a line under it.
    static constexpr int LeastRows = 24;

    virtual ~Console() = default;

    // Takes the whole screen for the program, 80x50 cells in 16 colours,
    // cleared.
    virtual void TakeScreen() = 0;
    // Gives the screen back as the program found it; nothing when it has
    // not got it.
    virtual void GiveScreenBack() = 0;

    // Blanks the screen in the current colour; cursor to column 1, row 1.
    virtual void ClearScreen() = 0;
    // Columns and rows count from 1; a position off the screen is ignored.
    virtual void MoveCursor(int col, int row) = 0;
    // Text colour 0 to 15 in PC order; the background is left alone.
    virtual void SetForeground(int colour) = 0;
    // The background of the cells written from now on, 0 to 15; 0, black,
    // until set.  Only what needs two colours in a cell sets it.
    virtual void SetBackground(int colour) = 0;
    // Writes code page 437 bytes at the cursor in the current colour; the
    // cursor moves on, to the next row after column 80, and writing in the
    // last cell of the last row scrolls the screen up one row.
    virtual void WriteText(std::string_view cp437) = 0;
    virtual void WriteCell(unsigned char code) = 0;
    // Cursor to column 1 of the next row; on the last row the screen scrolls.
    virtual void WriteNewLine() = 0;
    virtual int CursorColumn() const = 0;
    virtual int CursorRow() const = 0;
    // The colour SetForeground set last, and SetBackground.
    virtual int Foreground() const = 0;
    virtual int Background() const = 0;

    // How many of the screen's rows the window shows, from the top: Rows
    // where it shows them all, or as few as LeastRows on a console whose
    // window is smaller and can draw the half-height blocks (219, 220 and
    // 223).  A console whose window shows fewer holds the program until it
    // shows enough.
    virtual int RowsShown() const { return Rows; }
    // Which screen rows the window's rows show, where it shows fewer than
    // Rows (a blank row for 0); until set, the first rows as they are.
    virtual void ShowRows(const RowMap& /*rows*/) {}
    // `relayout` is called when RowsShown changes, from within Refresh,
    // PauseMs and the key reads, before the screen is shown again: it may
    // write to the screen and choose its rows, and leaves the cursor and the
    // colours as it found them.  Nothing (an empty function) stops it.
    virtual void OnRowsShownChange(std::function<void()> /*relayout*/) {}
    // Makes everything written so far visible.  Pauses and key reads do this
    // themselves; a caller that has finished a picture calls it to show it.
    // A cancelling key of `watched` typed meanwhile makes the picture moot
    // (see KeySet).
    virtual void Refresh(const KeySet& /*watched*/) {}

    // Waits for the next key.  Keys typed earlier come first.
    virtual Key ReadKey() = 0;
    // The first key of `keys` among the keys not yet read, taken off the
    // queue; looks without waiting.  A cancelling key takes every key
    // before it along; any other leaves the keys before and after it for
    // ReadKey.  A keyboard that has gone gives Closed.
    virtual std::optional<Key> TakeKeyOf(const KeySet& keys) = 0;
    // Waits until a key of `keys` is typed, and takes it as TakeKeyOf
    // does; Closed once the input has ended.  Other keys typed meanwhile
    // stay for ReadKey.  Nothing runs down meanwhile but the clock (see
    // SetClockHeld).
    virtual Key ReadKeyOf(const KeySet& keys) = 0;

    // Waits ms milliseconds; 0 or less returns at once.  A key of `wake_on`
    // typed (or already waiting) ends the wait early and is left for
    // TakeKeyOf, as does the keyboard going away.  Returns the milliseconds
    // of the wait left over, 0 when it ran whole.
    virtual int PauseMs(int ms, const KeySet& wake_on) = 0;
    // What was written and has not reached the screen yet (a slow
    // terminal's backlog) is dropped: the next picture is drawn afresh.
    virtual void DropQueuedOutput() {}
    // Held, the clock (ReadClock) stands still, as it does while the host
    // holds the program (Ctrl-Z): what the user has paused is not timed.
    // Pauses and tones still run while it is held.
    virtual void SetClockHeld(bool held) = 0;
    // Opens the sound device for the tones, if it is not open yet, and
    // keeps it open; says whether there is one.  Without one every tone is
    // silent, and ToneOn and ToneOff still do nothing else.
    virtual bool OpenToneDevice() = 0;
    // A steady tone of hz hertz until ToneOff.
    virtual void ToneOn(int hz) = 0;
    virtual void ToneOff() = 0;
    // The clock a run is timed by: steady, from the console's start.  A
    // console whose program can be held (suspended, a window too small)
    // holds it still meanwhile, so that only differences of readings mean
    // anything.
    virtual RunTime ReadClock() = 0;
    // Seeds the random source: with the seed the console was made with, if
    // any, so that the same seed draws the same sets of bars in the same
    // order; otherwise so that every run draws differently.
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

// A console whose screen is a cell grid: the screen operations write into
// it, and the console shows it as it sees fit (Refresh, pauses and key
// waits).
class GridConsole : public Console {
public:
    void ClearScreen() override { grid_.Clear(); }
    void MoveCursor(int col, int row) override { grid_.MoveCursor(col, row); }
    void SetForeground(int colour) override { grid_.SetForeground(colour); }
    void SetBackground(int colour) override { grid_.SetBackground(colour); }
    void WriteText(std::string_view cp437) override { grid_.WriteText(cp437); }
    void WriteCell(unsigned char code) override { grid_.WriteCell(code); }
    void WriteNewLine() override { grid_.WriteNewLine(); }
    int CursorColumn() const override { return grid_.Column(); }
    int CursorRow() const override { return grid_.Row(); }
    int Foreground() const override { return grid_.Foreground(); }
    int Background() const override { return grid_.Background(); }
    int RowsShown() const override { return rows_shown_; }
    void ShowRows(const RowMap& rows) override {
        rows_ = rows;
        same_rows_ = rows == SameRows();
    }
    void OnRowsShownChange(std::function<void()> relayout) override { relayout_ = std::move(relayout); }

    const CellScreen& Screen() const { return grid_; }
    // What the window shows: the grid's rows as ShowRows chose them.
    const CellScreen& ShownScreen() const;

protected:
    CellScreen& ScreenGrid() { return grid_; }
    // The window now shows `rows` of the screen's rows (Rows at most): the
    // program's relayout is called when that is a change.
    void SetRowsShown(int rows);

private:
    CellScreen grid_;
    mutable CellScreen shown_;  // the grid through rows_, where they are not the same rows
    RowMap rows_ = SameRows();
    bool same_rows_ = true;
    int rows_shown_ = Rows;
    std::function<void()> relayout_;
};

}  // namespace sortdemo
