// The pause of PauseMs on a console with a real clock, written once for the
// terminal and the web page: chained to its deadline, cut short by a key of
// the set it wakes on, and run on by the time the program is held.  What
// differs between the consoles is the host below.
#pragma once

#include "console/key.h"
#include "console/pacing.h"

namespace sortdemo {

// What a console gives the pause: its clock, its keys, its way of waiting.
class PauseHost {
public:
    virtual ConsoleTime Now() = 0;
    // Takes in the keys typed so far, without waiting.
    virtual void TakeKeys() = 0;
    // Whether the pause must end now: a key of `wake_on` typed, or the
    // keyboard gone.
    virtual bool Interrupted(const KeySet& wake_on) = 0;
    // Whether the host must have a turn of waiting even though the
    // deadline has passed (a browser that has not drawn for a frame).
    virtual bool TurnDue(ConsoleTime /*now*/) { return false; }
    // Waits until `deadline`, or less: until keys come or the host has
    // something else to see to; a pause that `wake_on` ends.
    virtual void WaitUntil(ConsoleTime deadline, const KeySet& wake_on) = 0;
    // How long the program has been held up to `now`; no pause runs down
    // meanwhile.
    virtual ConsoleTime HeldFor(ConsoleTime now) = 0;

protected:
    ~PauseHost() = default;
};

class PauseLoop {
public:
    // Pauses `ms` milliseconds, chained to the last pause's deadline (see
    // PauseChain), ended early by a key of `wake_on`; 0 or less only gives
    // the host its turn, if due.  Returns the part of the pause left when it
    // was interrupted, zero when it ran to its end.
    ConsoleTime Pause(PauseHost& host, int ms, const KeySet& wake_on);

private:
    // Waits until `deadline`, or later by as long as the program is held
    // meanwhile.  False as soon as the pause is interrupted, true at the
    // deadline.  A host whose turn is due gets it, even past the deadline.
    bool SleepUntil(PauseHost& host, ConsoleTime& deadline, const KeySet& wake_on);

    PauseChain chain_;
};

}  // namespace sortdemo
