// Reading the terminal's descriptor directly, waiting for it or for a
// signal, and the standard descriptors at start; every write goes through
// TerminalOutput.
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

// Opens /dev/null on whichever of descriptors 0, 1 and 2 is closed, as
// daemons and shells do at start: a descriptor the program opens later
// (the terminal's own, a pipe) can then never be taken for standard input,
// output or error, and muted or closed with it.
void OpenClosedStandardDescriptors();

}  // namespace sortdemo::terminal
