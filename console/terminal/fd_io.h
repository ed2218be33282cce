// Reading the terminal's descriptor directly, without waiting, and the
// standard descriptors at start; every wait is the waiter's, and every write
// goes through TerminalOutput.
#pragma once

#include <cstddef>

namespace sortdemo::terminal {

// What one read without waiting brought.
struct ReadResult {
    std::size_t got = 0;  // bytes read into the buffer
    bool closed = false;  // the other end is gone (end of file, or an error)
};
ReadResult ReadNow(int fd, char* buffer, std::size_t size);

// Opens /dev/null on whichever of descriptors 0, 1 and 2 is closed, as
// daemons and shells do at start: a descriptor the program opens later
// (the terminal's own, a pipe) can then never be taken for standard input,
// output or error, and muted or closed with it.
void OpenClosedStandardDescriptors();

}  // namespace sortdemo::terminal
