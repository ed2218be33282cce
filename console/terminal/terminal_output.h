// Everything the program sends the terminal goes through here, every frame
// of the screen in one write, so that no write waits without end.  A
// terminal whose output is stopped (Ctrl-S) or whose link has stalled makes
// a write wait: once the wait is longer than a slow terminal's, the console
// is told (it holds the program), and an ending signal ends the wait.  Keys
// typed meanwhile are taken in, so that an Esc is seen as soon as the write
// is done; a stop or a change of window is acted on once it is.  Once an
// ending signal has come, nothing waits at all: what the terminal cannot
// take at once of the give-back is dropped, after the output still queued
// for it is thrown away to make room.  A terminal that has hung up takes
// nothing more.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

#include "console/terminal/waiter.h"

namespace sortdemo::terminal {

class TerminalInput;

class TerminalOutput {
public:
    // Writes to the terminal on `fd` through a descriptor of its own that
    // never blocks, where the system gives one (by the terminal's name, or
    // its link in /proc); waits through `waiter`, taking the keys typed
    // meanwhile into `input`.
    TerminalOutput(int fd, Waiter& waiter, TerminalInput& input);
    ~TerminalOutput();
    TerminalOutput(const TerminalOutput&) = delete;
    TerminalOutput& operator=(const TerminalOutput&) = delete;

    // Called before a write has to wait for the terminal, and once the
    // wait is over.
    void OnWait(HoldHooks hooks) { on_wait_ = std::move(hooks); }
    // A write that has to wait is given up as soon as `moot` says that what
    // it writes no longer matters (a cancelling key typed, whose frame is
    // then not waited for on a slow link).  The terminal is left with part
    // of a frame: DropQueued says so.
    void GiveUpWhen(std::function<bool()> moot) { moot_ = std::move(moot); }

    // Writes every byte, waiting while the terminal takes them.  False if
    // not all of them went: an ending signal came, or the terminal is gone.
    bool Write(std::string_view bytes);
    // Whether a write found the terminal gone (it hung up).
    bool HungUp() const { return hung_up_; }
    // Throws away what the terminal has not taken yet, if a write has found
    // it full since the last time: output made moot (a cancelling key typed)
    // need not be waited for on a slow link.  True if it did, or a write was
    // given up meanwhile; the screen must then be painted afresh, since what
    // the terminal shows is not known.  A sequence cut short is ended by CAN.
    bool DropQueued();
    // The terminal is known to be behind what was written (a question to it
    // is not answered yet): the next DropQueued throws that away too.
    void Behind() { found_full_ = true; }
    // The descriptor written to, for writes from a signal handler.
    int Fd() const { return fd_; }

private:
    // Waits until the terminal takes bytes again, `deadline` (none: no
    // end), a key or a signal; takes in the keys.
    void WaitUntilWritable(std::optional<std::chrono::steady_clock::time_point> deadline);
    // Output stopped by Ctrl-S goes again, and what the terminal has not
    // yet taken is thrown away.
    void LetGo();

    int fd_;
    Waiter& waiter_;
    TerminalInput& input_;
    bool own_ = false;  // fd_ is a descriptor of our own, not blocking
    bool hung_up_ = false;
    bool made_room_ = false;
    bool found_full_ = false;  // a write found the terminal full since the last DropQueued
    bool gave_up_ = false;     // a write was given up since then
    std::function<bool()> moot_;
    HoldHooks on_wait_;
};

}  // namespace sortdemo::terminal
