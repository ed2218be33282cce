// The built program at every kind of wait it makes, hit by every kind of
// fault that can come from around it: the cross product of the wait states
// and the events of fault_cell.h, one test a cell, each with the
// post-condition that file gives it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/fault_cell.h"

namespace sortdemo::e2e {
namespace {

const std::vector<State> States = {State::Probe,         State::PaddedEntry,      State::MenuPrompt,  State::DelayPrompt,
                                   State::SoundPrompt,   State::RowPause,         State::Tone,
                                   State::TooSmall,      State::OutputStopped,    State::DeviceOpening,
                                   State::CompletionPrompt, State::Exit};
const std::vector<Event> Events = {Event::CtrlC,           Event::Sigterm,
                                   Event::Sighup,          Event::HangUp,
                                   Event::HangUpUnderNohup, Event::ResizeTooSmallAndBack,
                                   Event::StopAndContinue, Event::TtinAndContinue,
                                   Event::TtouAndContinue, Event::SoundServerStopped};

// --- The generator ---------------------------------------------------------------

// The cells that cannot happen, and why; every other cell of the product runs.
const char* NotApplicable(const Cell& c) {
    if ((c.state == State::Probe || c.state == State::PaddedEntry) && c.event == Event::SoundServerStopped)
        return "the device opens only when sound is turned on, after the start: there is no server to stop yet";
    return nullptr;
}

std::vector<Cell> GenerateCells() {
    std::vector<Cell> cells;
    for (State s : States)
        for (Event e : Events)
            if (!NotApplicable({s, e})) cells.push_back({s, e});
    return cells;
}

class FaultMatrix : public testing::TestWithParam<Cell> {};

TEST_P(FaultMatrix, EndsOrGoesOnAsPromised) { RunCell(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cells, FaultMatrix, testing::ValuesIn(GenerateCells()),
                         [](const testing::TestParamInfo<Cell>& cell) {
                             return std::string(Name(cell.param.state)) + "_" + Name(cell.param.event);
                         });

}  // namespace
}  // namespace sortdemo::e2e
