// Everything the program sends the terminal goes through here, every frame
// of the screen in one write, so that no write waits without end.  A terminal whose
// output is stopped (Ctrl-S) or whose link has stalled makes a write wait:
// once the wait is longer than a slow terminal's, the console is told (it
// stops the tone), and an ending signal ends the wait.  Once an ending
// signal has come, nothing waits at all: what the terminal cannot take at
// once of the give-back is dropped, after the output still queued for it is
// thrown away to make room.  A terminal that has hung up takes nothing more.
#pragma once

#include <functional>
#include <string_view>

namespace sortdemo::terminal {

class TerminalOutput {
public:
    // Writes to the terminal on `fd` through a descriptor of its own that
    // never blocks, where the system gives one.
    explicit TerminalOutput(int fd);
    ~TerminalOutput();
    TerminalOutput(const TerminalOutput&) = delete;
    TerminalOutput& operator=(const TerminalOutput&) = delete;

    // Called before a write has to wait for the terminal, and once the
    // wait is over.
    void OnWait(std::function<void()> before, std::function<void()> after) {
        before_wait_ = std::move(before);
        after_wait_ = std::move(after);
    }

    // Writes every byte, waiting while the terminal takes them.  False if
    // not all of them went: an ending signal came, or the terminal is gone.
    bool Write(std::string_view bytes);
    // Whether a write found the terminal gone (it hung up).
    bool HungUp() const { return hung_up_; }
    // The descriptor written to, for writes from a signal handler.
    int Fd() const { return fd_; }

private:
    // Whether the terminal takes bytes again within `timeout_ms` (-1: no
    // end); false too when a signal came first.
    bool WaitUntilWritable(int timeout_ms);
    void MakeRoom();

    int fd_;
    bool own_ = false;  // fd_ is a descriptor of our own, not blocking
    bool hung_up_ = false;
    bool made_room_ = false;
    std::function<void()> before_wait_;
    std::function<void()> after_wait_;
};

}  // namespace sortdemo::terminal
