// One cell of the fault matrix: the built program brought into one of its
// waits, hit by one event from around it, and checked.  An ending event must
// end the program by its cause within 2 s; any other must let it go on where
// it was within 2 s, and the program must then leave as usual.  Either way
// the terminal is given back as it was found, and a sort held on the way is
// timed as if it had not been.
#pragma once

#include <ostream>

namespace sortdemo::e2e {

enum class State {
    Probe,             // the question of UTF-8 at the start, to a terminal that does not answer
    PaddedEntry,       // the start, on an entry whose codes ask for padding they make mandatory (npc)
    MenuPrompt,        // the menu's prompt, waiting for a choice
    DelayPrompt,       // choice 10's prompt
    SoundPrompt,       // choice 8's prompt
    RowPause,          // a Bubble Sort at 2 ms a row, in the pause after a row
    Tone,              // a Bubble Sort with sound on, in an exchange's tone
    TooSmall,          // a Bubble Sort held by the message of a window too small
    OutputStopped,     // a Bubble Sort held by Ctrl-S in its first write, nobody reading
    DeviceOpening,     // sound turned on, the device opening at a server that never answers
    CompletionPrompt,  // "Sort Completed. Press Enter to Continue."
    Exit,              // 0 typed, then Ctrl-S: leaving, its last writes waiting for output
};

enum class Event {
    CtrlC,
    Sigterm,
    Sighup,
    HangUp,                 // the terminal closes
    HangUpUnderNohup,       // the same with SIGHUP ignored from the start
    ResizeTooSmallAndBack,  // the window made too small, then as it was
    StopAndContinue,        // SIGTSTP, then SIGCONT once stopped
    TtinAndContinue,        // SIGTTIN from outside, then SIGCONT once stopped
    TtouAndContinue,        // SIGTTOU from outside, then SIGCONT once stopped
    SoundServerStopped,     // the sound server the device opened on is stopped (SIGSTOP)
};

const char* Name(State s);
const char* Name(Event e);

struct Cell {
    State state;
    Event event;
};

void PrintTo(const Cell& c, std::ostream* os);

// Runs the cell, its failures reported as the test's.  A cell that needs a
// private PulseAudio server and finds none installed is skipped.
void RunCell(const Cell& cell);

}  // namespace sortdemo::e2e
