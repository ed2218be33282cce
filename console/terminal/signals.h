// The terminal console's signals: the program's list of them, their
// handlers and the pipe that wakes the main path.  What a crash writes to
// give the terminal back is crash_restore's.
//
// Handlers only record what arrived and write a byte to the wake pipe; the
// console acts on it at its next operation.  A handler cannot reach an
// object, so what it records lives here, at file level, and nowhere else.
#pragma once

#include <signal.h>

namespace sortdemo::terminal_signals {

// The signals the program acts on in its main path: every one whose default
// action ends the process (Ctrl-C, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1
// and the rest) ends it once the terminal is given back; SIGTSTP suspends
// it, and so do SIGTTIN and SIGTTOU sent from outside (sent by the kernel,
// to a process in the background that used the terminal, they stop it as
// by default); SIGWINCH and SIGCONT make it look at the window again.  Threads other
// than the main one block them.  Faults (SIGSEGV, SIGABRT and the like) give
// the terminal back from the handler and end the program at once; the
// handler runs on a stack of its own, so a stack overflow does too.
sigset_t ProgramSignals();

// Installs the handlers, keeping any of the ending signals, SIGTTIN and
// SIGTTOU ignored that the user had ignored (nohup), and a crash handler
// where nothing else (a sanitizer, a debugger) has one, with the main
// thread's alternate signal stack for it.  Opens the wake pipe the first
// time.
// Returns false, with nothing changed, if the pipe cannot be had.
bool Install();
// Puts back the handlers Install found.  Safe to call again.
void Restore();
// Closes the wake pipe.
void CloseWakePipe();

// The read end of the wake pipe: readable once a signal has arrived.
int WakeFd();
// Empties the wake pipe; true if a signal had written to it.  The terminal
// console's waiter is the only caller.
bool Drain();

// The ending signal that arrived, or 0.
int PendingEnd();
// Whether a stop (Ctrl-Z, or SIGTTIN or SIGTTOU from outside) arrived since
// the last call; StopSelf then stops by the same signal.
bool TakeStop();
bool StopPending();
// Whether the window may have changed (SIGWINCH, SIGCONT) since the last call.
bool TakeResize();
bool ResizePending();

// Ends the program by `sig` with its default action, so the shell sees the
// real cause.  The terminal must have been given back first.
[[noreturn]] void EndBySignal(int sig);

// Stops the process by the stop last taken (SIGTSTP if none) with its
// default action, so the shell sees the real cause, and returns once it has
// been continued.  The handlers must have been restored first.
void StopSelf();

}  // namespace sortdemo::terminal_signals
