// The one place the terminal console waits: for input, for the terminal to
// take output again, for a deadline, or for a signal.  It is the only code
// that sleeps and the only reader of the signals' wake pipe, and it acts on
// what the signals asked before it sleeps and before it returns: an ending
// signal gives the terminal back and ends the program by that signal, a
// stop suspends it, a change of window has the window looked at again.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace sortdemo::terminal {

// How long a wait for the terminal (a write it does not take, an answer it
// owes) goes on before it holds the program: a terminal that is only slow
// is done within it.
inline constexpr std::chrono::milliseconds WaitBeforeHolding{20};

// Called before a wait for the terminal holds the program, and once the
// wait is over.
struct HoldHooks {
    std::function<void()> before;
    std::function<void()> after;
};

// What the waiter does when a signal asks: the terminal console's part.
class SignalActions {
public:
    // Gives the terminal back and ends the program by `sig`.
    [[noreturn]] virtual void EndBySignal(int sig) = 0;
    // Whether a stop can be acted on now; until then it stays pending (a
    // stop that comes before the screen is taken is acted on once it is).
    virtual bool CanSuspend() = 0;
    // Gives the terminal back, stops the process, and takes the terminal
    // again once the process is continued.
    virtual void Suspend() = 0;
    // Reads the window's size again, and the modes a shell may have changed.
    virtual void LookAtWindow() = 0;

protected:
    ~SignalActions() = default;
};

// What ends a wait besides a signal.  There is no other way to make one
// than these, so every wait names an end that does not hang on a signal: a
// signal may never come (the user may have it ignored, as nohup ignores
// SIGHUP).
class WaitExits {
public:
    using Clock = std::chrono::steady_clock;

    // Something to read on `fd`, or the input gone.  An input already
    // closed (-1) ends the wait at once, as the end of a terminal must.
    static WaitExits Input(int fd);
    // The terminal on `fd` takes bytes again, or is gone.
    static WaitExits Writable(int fd);
    static WaitExits Until(Clock::time_point deadline);

    // The same exits and these.  A second deadline keeps the sooner one.
    WaitExits AndInput(int fd) const;
    WaitExits AndUntil(Clock::time_point deadline) const;
    // Meanwhile only an ending signal is acted on; a stop or a change of
    // window stays pending for the next wait that acts on every signal.  For
    // a wait in the middle of a write: a give-back between two halves of a
    // frame would scramble them.
    WaitExits EndingSignalsOnly() const;

    const std::optional<int>& InputFd() const { return input_; }
    const std::optional<int>& OutputFd() const { return output_; }
    const std::optional<Clock::time_point>& Deadline() const { return deadline_; }
    bool AllSignals() const { return all_signals_; }

private:
    WaitExits() = default;

    std::optional<int> input_;
    std::optional<int> output_;
    std::optional<Clock::time_point> deadline_;
    bool all_signals_ = true;
};

// Which exits ended a wait; more than one can.
struct Woken {
    bool input = false;     // something to read, or the input is gone
    bool writable = false;  // the output takes bytes, or it is gone
    bool deadline = false;  // the deadline has passed
    bool signal = false;    // a signal came, and was acted on as far as the wait acts
};

class Waiter {
public:
    explicit Waiter(SignalActions& actions) : actions_(actions) {}
    Waiter(const Waiter&) = delete;
    Waiter& operator=(const Waiter&) = delete;

    // Acts on the signals, then sleeps until one of the exits or a signal;
    // returns at once if the signals asked for something.  An ending signal
    // never returns here.
    Woken Wait(const WaitExits& exits);

    // Acts on what the signals asked so far, without sleeping: every signal,
    // or the ending ones only.  True if a signal came since the last look.
    // Inside an action of its own (the give-back of a suspend) only an
    // ending signal is acted on.
    bool ActOnSignals(bool all = true);
    // Whether a stop or a change of window waits to be acted on, and could be.
    bool Pending() const;
    // Whether a stop that came would be acted on by the next wait that acts
    // on every signal (the screen is taken, and no stop is under way).
    bool CanSuspend() const { return acting_ == 0 && actions_.CanSuspend(); }

    // While the terminal is being given back, an ending signal is only
    // noticed: a wait returns at once when one comes, so that the give-back,
    // whose writes no longer wait once one has come, runs to its end;
    // whoever gives the terminal back acts on the signal afterwards.  Ending
    // the program from inside the give-back would leave the rest of it
    // undone.
    class GivingBack {
    public:
        explicit GivingBack(Waiter& waiter) : waiter_(waiter) { ++waiter_.giving_back_; }
        ~GivingBack() { --waiter_.giving_back_; }
        GivingBack(const GivingBack&) = delete;
        GivingBack& operator=(const GivingBack&) = delete;

    private:
        Waiter& waiter_;
    };

private:
    SignalActions& actions_;
    // Above 0 while a stop or a change of window is being acted on.
    int acting_ = 0;
    // Above 0 while the terminal is being given back.
    int giving_back_ = 0;
};

}  // namespace sortdemo::terminal
