#include "console/terminal/takeover.h"

namespace sortdemo::terminal {

void Takeover::GiveBack() {
    for (auto step = steps_.rbegin(); step != steps_.rend(); ++step)
        if (step->undo) step->undo();
}

void Takeover::TakeBack() {
    for (Step& step : steps_)
        if (step.redo) step.redo();
}

void Takeover::Leave() {
    // Taken out first, so that a step that ends the program on the way (an
    // ending signal) cannot make the give-back run twice.
    std::vector<Step> steps = std::move(steps_);
    steps_.clear();
    for (auto step = steps.rbegin(); step != steps.rend(); ++step)
        if (step->undo) step->undo();
    for (auto step = steps.rbegin(); step != steps.rend(); ++step)
        if (step->release) step->release();
}

}  // namespace sortdemo::terminal
