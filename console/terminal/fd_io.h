// Reading the terminal's descriptor directly, and waiting for it or for a
// signal; every write goes through TerminalOutput.
#pragma once

#include <chrono>
#include <cstddef>

namespace sortdemo::terminal {

// What one read without waiting brought.
struct ReadResult {
    std::size_t got = 0;  // bytes read into the buffer
    bool closed = false;  // the other end is gone (end of file, or an error)
};
ReadResult ReadNow(int fd, char* buffer, std::size_t size);

// Waits until `fd` has something to read, the wake descriptor is readable
// (a signal came), or `timeout` has passed; a negative timeout waits
// without end, and a descriptor of -1 is left out.  Says which was ready.
struct Ready {
    bool input = false;
    bool wake = false;
};
Ready WaitForInput(int fd, int wake_fd, std::chrono::nanoseconds timeout);

}  // namespace sortdemo::terminal
