// A pseudo-terminal pair as a fresh terminal window has it, and its modes
// compared, for everything that runs on a pty read by libvterm.
#pragma once

#include <termios.h>

#include <chrono>
#include <string>

namespace sortdemo::pty {

using Millis = std::chrono::milliseconds;

// A fresh terminal's cooked modes: canonical input with echo, signals from
// the keyboard, CR to NL on input, NL to CR NL on output.
termios SaneModes();

// The fields of two sets of modes that differ, e.g. "c_lflag 0x8a3b != 0x8a33",
// empty when they are the same.  c_line and c_ispeed/c_ospeed are left out;
// the speed bits within c_cflag are compared.
std::string DiffModes(const termios& before, const termios& after);

struct PtyPair {
    int master = -1;
    int slave = -1;
};

// Opens a pair with SaneModes() on the slave and the given window size; both
// sides close on exec, and the master does not block.  The caller closes
// them.  Throws std::runtime_error when the system has no pty to give.
PtyPair OpenPty(int cols, int rows);

// Sets the window size on either side of the pair: the kernel sends SIGWINCH
// to the terminal's foreground process group.  Throws std::runtime_error.
void SetWindowSize(int fd, int cols, int rows);

}  // namespace sortdemo::pty
