// A pseudo-terminal whose master side a thread of its own reads into
// libvterm, the way a terminal emulator takes in what a program writes.
// The program under measurement writes to Slave() from its own thread; the
// reader's work is done elsewhere, so the writer's thread CPU time is the
// program's alone.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <thread>

struct VTerm;
struct VTermScreen;

namespace sortdemo::bench {

using Clock = std::chrono::steady_clock;

// The foreground or background of a cell left at the terminal's default.
inline constexpr int DefaultColour = -1;
// A colour given as RGB rather than a palette index.
inline constexpr int RgbColour = -2;

struct ScreenCell {
    char32_t ch = ' ';  // an empty cell reads as a blank
    int fg = DefaultColour;
    int bg = DefaultColour;
};

class VtermPty {
public:
    // Opens the pair with a fresh terminal's modes and the given size, and
    // starts reading.  Throws std::runtime_error when no pty can be had.
    explicit VtermPty(int cols = 80, int rows = 50);
    // Stops the reader and closes both sides.
    ~VtermPty();
    VtermPty(const VtermPty&) = delete;
    VtermPty& operator=(const VtermPty&) = delete;

    int Slave() const { return slave_; }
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
    Clock::time_point WaitUntilTakenIn(std::uint64_t bytes, std::chrono::milliseconds quiet);

    // One cell of the emulated screen, 1-based.
    ScreenCell Cell(int col, int row) const;

private:
    void Read();
    static void Output(const char* bytes, std::size_t len, void* user);

    int cols_;
    int rows_;
    int master_ = -1;
    int slave_ = -1;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;

    mutable std::mutex mutex_;
    std::condition_variable fed_;
    std::uint64_t consumed_ = 0;  // under mutex_
    Clock::time_point last_fed_;  // under mutex_
    bool stop_ = false;           // under mutex_
    std::thread reader_;
};

}  // namespace sortdemo::bench
