// A square-wave tone on the host's audio device, like a PC speaker.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace sortdemo {

class ToneGenerator {
public:
    ToneGenerator();
    ~ToneGenerator();
    ToneGenerator(const ToneGenerator&) = delete;
    ToneGenerator& operator=(const ToneGenerator&) = delete;

    // How long a device may take to open before it counts as none.
    static constexpr std::chrono::milliseconds DefaultOpenTime{2000};

    // Opens the audio device, once; later calls return the first answer.
    // Without a usable device it returns false and every tone is silent.
    // A device that has not opened within `longest` (a sound server that
    // takes the connection and never answers) counts as none; meanwhile
    // `wait` is called again and again with the longest it may take, to
    // act on what comes (it may end the program).
    bool Open(std::chrono::milliseconds longest = DefaultOpenTime,
              const std::function<void(std::chrono::milliseconds)>& wait = {});
    // Starts a steady tone of hz hertz (opening the device if need be).
    void Start(int hz);
    // Stops the tone; it lasts exactly as long as it was on.  Time in which
    // the audio callback did not run at all, as while the process was
    // stopped, does not count: the tone ended when that began.
    void Stop();
    // Waits, at most `longest`, until the audio callback has produced the
    // end of every tone stopped so far: before the whole process stops, so
    // that the stopped tone ramps down instead of breaking off.
    void WaitUntilQuiet(std::chrono::milliseconds longest);
    // Closes the device; Start opens it again.
    void Close();

    // When the audio callback produced the first sample of the latest tone;
    // the steady clock's epoch until a tone has begun.  For measuring how
    // long a tone takes to start.
    std::chrono::steady_clock::time_point FirstSampleTime() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sortdemo
