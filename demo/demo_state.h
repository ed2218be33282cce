// The program's one state record, and the object through which every part
// of the program reaches it and the console.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "console/listener.h"
#include "demo/sort_run.h"

namespace sortdemo {

inline constexpr int BarCount = 45;
inline constexpr int MaxBarLen = 70;
inline constexpr int BarColorCount = 14;

struct Bar {
    std::int16_t Len = 0;
    std::int16_t Color = 0;
    bool operator==(const Bar&) const = default;
};

// 45 bars numbered 1 to 45; bar i is drawn on screen row i.
struct BarSet {
    std::array<Bar, BarCount> items{};
    Bar& operator[](int i) { return items[static_cast<std::size_t>(i - 1)]; }
    const Bar& operator[](int i) const { return items[static_cast<std::size_t>(i - 1)]; }
    bool operator==(const BarSet&) const = default;
};

struct DemoState {
    BarSet Bars;            // the working set the sorts rearrange
    BarSet SavedBars;       // the set as last filled
    std::int16_t DelayMs = 0;  // pause after every drawn row; <= 0 is none
    std::int16_t Choice = 0;   // the number last read at the menu
    std::string Answer;        // the last line typed at the sound prompt
    double BubbleTime = 0.0;   // seconds of the last Bubble Sort run
    double BruteTime = 0.0;    // seconds of the last Brute Force Bubble run
    RunTime EndTime{};        // the clock (ReadClock) at the end of the last sort
    RunTime StartTime{};      // and at its start
    bool SoundOn = false;      // a tone on every exchange
    // Sound was just turned on and no audio device opened, or a sort found
    // the device gone: the menu that follows says so, until the next choice
    // is typed.
    bool NoToneDevice = false;
    // The audio device opened when sound was last turned on: a sort with
    // sound then looks whether it still has it.
    bool ToneDeviceOpened = false;
    SortRun Run;              // the sort under way, or the last one
    int SetsDrawn = 0;        // sets FillBars drew since the random source was seeded
    // The counts of a sort show on row 48 (the key c turns them on and off);
    // they stay on for the sorts that follow until turned off.
    bool ShowCounts = false;
};

// The state and the console, handed to every procedure of the program.
struct Demo {
    DemoState State;
    Console& Con;
    // Hears the program's words for a screen reader and the sets of bars it
    // draws, on a console that has a use for them (the web page's); none on
    // a terminal.
    Listener* Ears = nullptr;
};

// Words for a screen reader about what the screen shows now, if anyone
// listens.
inline void Announce(Demo& demo, std::string_view words) {
    if (demo.Ears) demo.Ears->Announce(words);
}

}  // namespace sortdemo
