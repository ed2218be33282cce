// The console on a real terminal: the screen through ncursesw on the
// terminal's own descriptors, tones through the audio device.
//
// In the full-screen mode the program writes into an 80x50 cell grid; a
// refresh hands curses only the cells that changed since the last one, and
// curses sends the terminal only what differs from what it shows.  A window
// smaller than the screen needs shows a plain message instead until it is
// large enough; a window smaller than that at the start is first asked to
// become 80x50, and asked for its own size again on the way out.  Ctrl-C,
// SIGTERM and SIGHUP give the terminal back before the program ends by that
// signal; Ctrl-Z gives it back while stopped.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "console/console.h"

namespace sortdemo {

class TerminalConsole : public Console {
public:
    // The screen needs 80 columns and 50 rows of the terminal.
    static constexpr int NeededColumns = 80;
    static constexpr int NeededRows = 50;

    // Whether the program can run on these descriptors; if not, `problem`
    // says what is needed.  Writes nothing.
    static bool CanRun(std::string& problem, int in_fd = 0, int out_fd = 1);

    // Called with the name of each change taking the screen makes ("modes",
    // "signals", "stderr", "locale", "size", "curses") once it is made.  Tests throw
    // from it to see a start that fails halfway give everything back.
    using StepHook = std::function<void(std::string_view step)>;

    // Nothing is changed until SetScreenMode takes the screen.  Taking it
    // throws std::runtime_error, with every change made so far undone, if
    // the terminal cannot be set up.
    explicit TerminalConsole(int in_fd = 0, int out_fd = 1, StepHook on_step = {});
    ~TerminalConsole() override;
    TerminalConsole(const TerminalConsole&) = delete;
    TerminalConsole& operator=(const TerminalConsole&) = delete;

    ScreenMode CurrentScreenMode() override;
    void SetScreenMode(ScreenMode mode) override;
    void ClearScreen() override;
    void MoveCursor(int col, int row) override;
    void SetForeground(int colour) override;
    void WriteText(std::string_view cp437) override;
    void WriteCell(unsigned char code) override;
    void WriteNewLine() override;
    int CursorColumn() const override;
    int CursorRow() const override;
    void Refresh() override;
    Key ReadKey() override;
    bool TakeEscape() override;
    void PauseMs(int ms) override;
    void ToneOn(int hz) override;
    void ToneOff() override;
    TimeStamp ReadClock() override;
    void SeedRandom() override;
    int RandomBelow(int n) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sortdemo
