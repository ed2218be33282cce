// Reading the terminal's descriptor directly, without waiting; every wait is
// the waiter's, and every write goes through TerminalOutput.
#pragma once

#include <cstddef>

namespace sortdemo::terminal {

// What one read without waiting brought.
struct ReadResult {
    std::size_t got = 0;  // bytes read into the buffer
    bool closed = false;  // the other end is gone (end of file, or an error)
};
ReadResult ReadNow(int fd, char* buffer, std::size_t size);

}  // namespace sortdemo::terminal
