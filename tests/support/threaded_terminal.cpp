/*
 * Feeds whatever reaches a pty's master side into a screen model on a reader thread, while other
 * threads write to the slave and query the screen. One mutex guards the screen, the byte count,
 * the time of the last feed and the stop flag. The reader updates screen, count and time under one
 * lock and then signals the condition variable, which WaitUntilTakenIn sleeps on.
 */
#include "tests/support/threaded_terminal.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace sortdemo::pty {
namespace {

void WriteAll(int fd, const char* data, std::size_t size) {
    // A write may take only part of the data, so the loop goes on with the rest; an error other
    // than EINTR or EAGAIN drops what is left.
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

}  // namespace

ThreadedTerminal::ThreadedTerminal(int cols, int rows)
    : pty_(OpenPty(cols, rows)),
      screen_(cols, rows, [this](const char* bytes, std::size_t len) { WriteAll(pty_.master, bytes, len); }),
      last_fed_(Clock::now()) {
    // Started last, because Read uses the other members at once.
    reader_ = std::thread([this] { Read(); });
}

ThreadedTerminal::~ThreadedTerminal() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    // The lock is released before the join, since Read needs it to see stop_. The descriptors stay
    // open until the reader has gone, as it may still be polling the master.
    reader_.join();
    close(pty_.slave);
    close(pty_.master);
}

void ThreadedTerminal::Type(std::string_view keys) { WriteAll(pty_.master, keys.data(), keys.size()); }

void ThreadedTerminal::Read() {
    static constexpr std::size_t ChunkSize = 1 << 16;
    auto chunk = std::make_unique<char[]>(ChunkSize);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stop_) return;
        }
        // A short timeout, so that the stop is noticed without a wake-up pipe.
        pollfd ready{pty_.master, POLLIN, 0};
        if (poll(&ready, 1, 10) <= 0) continue;
        const ssize_t n = read(pty_.master, chunk.get(), ChunkSize);
        if (n <= 0) continue;
        std::lock_guard<std::mutex> lock(mutex_);
        screen_.Feed(chunk.get(), static_cast<std::size_t>(n));
        consumed_ += static_cast<std::uint64_t>(n);
        last_fed_ = Clock::now();
        fed_.notify_all();
    }
}

std::uint64_t ThreadedTerminal::Consumed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return consumed_;
}

ThreadedTerminal::Clock::time_point ThreadedTerminal::WaitUntilTakenIn(std::uint64_t bytes, Millis quiet) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto quiet_for = [&](Millis period) {
        const std::uint64_t seen = consumed_;
        // True if the whole period passed without a new byte, false as soon as the count changes.
        return !fed_.wait_for(lock, period, [&] { return consumed_ != seen; });
    };
    // A second of silence ends the wait for the lower bound too: the count
    // may include bytes that went elsewhere (a profiler's own messages).
    while (consumed_ < bytes)
        if (quiet_for(std::chrono::seconds(1))) break;
    while (!quiet_for(quiet)) {
    }
    // The time of the last feed, not of the return, so the quiet period spent waiting is not
    // counted.
    return last_fed_;
}

CellInfo ThreadedTerminal::Cell(int col, int row) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return screen_.Cell(col, row);
}

std::string ThreadedTerminal::RowText(int row) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return screen_.RowText(row);
}

}  // namespace sortdemo::pty
