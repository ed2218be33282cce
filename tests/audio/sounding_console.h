// The in-memory console with a real tone generator behind it: it sounds
// every tone the program asks for, really waits its pauses, and notes when
// each tone was started and how long it was on.
#pragma once

#include <chrono>
#include <thread>
#include <vector>

#include "tests/support/memory_console.h"
#include "console/tone.h"

namespace sortdemo::audio {

class SoundingConsole : public MemoryConsole {
public:
    using Clock = std::chrono::steady_clock;

    explicit SoundingConsole(ToneGenerator& tone) : tone_(tone) {}

    void ToneOn(int hz) override {
        MemoryConsole::ToneOn(hz);
        on_.push_back(Clock::now());
        tone_.Start(hz);
    }
    // The time on ends when the program asks for the tone to stop: Stop
    // can wait a moment for the audio callback, and on a busy machine that
    // wait is no part of the tone.
    void ToneOff() override {
        if (!on_.empty()) on_ms_.push_back(std::chrono::duration<double, std::milli>(Clock::now() - on_.back()).count());
        tone_.Stop();
        MemoryConsole::ToneOff();
    }
    int PauseMs(int ms, const KeySet& wake_on) override {
        const int left = MemoryConsole::PauseMs(ms, wake_on);
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms - left));
        return left;
    }

    // When each ToneOn came, and how long each tone was on until ToneOff.
    const std::vector<Clock::time_point>& OnTimes() const { return on_; }
    const std::vector<double>& OnMs() const { return on_ms_; }

private:
    ToneGenerator& tone_;
    std::vector<Clock::time_point> on_;
    std::vector<double> on_ms_;
};

}  // namespace sortdemo::audio
