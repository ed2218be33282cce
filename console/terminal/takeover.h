// The changes that taking a terminal makes to the process and the terminal,
// recorded as they are made, each with how to give it back.  Leaving, a
// failed start and an ending signal give them all back the same way, the
// last first; a suspend gives them back and makes them again.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace sortdemo::terminal {

class Takeover {
public:
    struct Step {
        std::string name;
        std::function<void()> undo;     // gives the change back
        std::function<void()> redo;     // makes it again after a suspend
        std::function<void()> release;  // lets go of what it held, once given back for good
    };

    // Records a change once it has been made.
    void Record(Step step) { steps_.push_back(std::move(step)); }
    bool Empty() const { return steps_.empty(); }

    // Undoes every step, the last one first.  The steps stay recorded, so
    // TakeBack can make them again, the first one first.
    void GiveBack();
    void TakeBack();
    // Gives everything back for good: undoes every step, then releases
    // them, the last one first, and forgets them.  Safe to call again.
    void Leave();

private:
    std::vector<Step> steps_;
};

}  // namespace sortdemo::terminal
