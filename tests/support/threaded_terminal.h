// A pseudo-terminal whose master side a thread of its own reads into a
// VtermScreen, the way a terminal emulator takes in what a program writes.
// The code under measurement writes to Slave() from its own thread; the
// emulator's work is done elsewhere, so the writer's thread CPU time is its
// own alone.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "tests/support/pty.h"
#include "tests/support/vterm_screen.h"

namespace sortdemo::pty {

class ThreadedTerminal {
public:
    using Clock = std::chrono::steady_clock;

    // Opens the pair with SaneModes() and the given size, and starts
    // reading.  Throws std::runtime_error when no pty can be had.
    explicit ThreadedTerminal(int cols = 80, int rows = 50);
    // Stops the reader and closes both sides.
    ~ThreadedTerminal();
    ThreadedTerminal(const ThreadedTerminal&) = delete;
    ThreadedTerminal& operator=(const ThreadedTerminal&) = delete;

    int Slave() const { return pty_.slave; }
    // Bytes at the keyboard, e.g. "\r".
    void Type(std::string_view keys);

    // Bytes the emulator has taken in so far.
    std::uint64_t Consumed() const;
    // Waits until at least `bytes` have been taken in and then nothing more
    // arrives for `quiet`; returns when the emulator finished taking in the
    // last byte that did arrive.  The lower bound makes the wait exact for
    // a writer that knows what it wrote; the quiet period covers bytes the
    // line discipline adds (a newline sent as CR LF).  A second with nothing
    // new ends the wait for the lower bound.
    Clock::time_point WaitUntilTakenIn(std::uint64_t bytes, Millis quiet);

    // The screen as it stands, as VtermScreen reads it.
    CellInfo Cell(int col, int row) const;
    std::string RowText(int row) const;

private:
    void Read();

    PtyPair pty_;
    VtermScreen screen_;  // under mutex_

    mutable std::mutex mutex_;
    std::condition_variable fed_;
    std::uint64_t consumed_ = 0;  // under mutex_
    Clock::time_point last_fed_;  // under mutex_
    bool stop_ = false;           // under mutex_
    std::thread reader_;
};

}  // namespace sortdemo::pty
