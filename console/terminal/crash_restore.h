// What a crash gives back to the terminal: the bytes and modes armed
// while the screen is the program's, and their writing from the crash
// handler, which may come at any moment, on any thread.  A handler cannot
// reach an object, so what is armed lives here, at file level, and nowhere
// else.  Also the two operations on a terminal's output that a signal
// handler may make.
#pragma once

#include <termios.h>

#include <string_view>

namespace sortdemo::terminal_signals {

// What the crash handler writes to `fd` and the modes it sets there before
// the process dies; bytes are cut to the buffer's 256.  Each arming is
// prepared whole before it replaces the last in one step, so a crash finds
// the one or the other, never a mix; one thread arms and disarms.
// DisarmCrashRestore turns it off.
void ArmCrashRestore(int fd, std::string_view bytes, const struct termios* modes);
void DisarmCrashRestore();

// From the crash handler, once: writes what is armed, if anything, and sets
// the modes.  It never waits for the terminal (a descriptor that blocks is
// made not to for its writes, and given back as it was): one that takes
// nothing is let go and emptied, as RestartOutput and DropQueuedOutput do,
// and written to again, for a few ms at most.  Safe in a signal handler.
void GiveBackAfterCrash();

// Makes output stopped by Ctrl-S (or tcflow) go again.  Safe in a signal
// handler.
void RestartOutput(int fd);
// Throws away what the terminal has not taken yet of the output to `fd`; a
// sequence cut short by that is ended by CAN, which every ANSI terminal
// takes as cancelling one.  Safe in a signal handler.
void DropQueuedOutput(int fd);

}  // namespace sortdemo::terminal_signals
