// A square-wave tone on the host's audio device, like a PC speaker.
//
// The device lives on a worker thread of its own, which makes every call to
// the audio library, from opening to closing: a sound server that stops
// answering holds that thread and never the caller.  Opening and closing
// are each waited for a bounded time; a worker that overruns its bound is
// left behind to finish on its own, and the next opening waits for it.
// Starting and stopping a tone never wait for the device.
#pragma once

#include <signal.h>

#include <chrono>
#include <functional>
#include <memory>

namespace sortdemo {

class ToneGenerator {
public:
    // Called again and again while an opening or a closing is waited for,
    // with the longest it may take, to act on what comes meanwhile (it may
    // end the program).
    using Wait = std::function<void(std::chrono::milliseconds)>;

    // The device's threads, the worker and those the audio library starts
    // from it, block `blocked` as well as what the opening thread blocks:
    // the signals the program acts on in its main path never land on them.
    explicit ToneGenerator(const sigset_t& blocked);
    ToneGenerator();  // blocks nothing more
    // Closes the device, waiting for it as Close does.
    ~ToneGenerator();
    ToneGenerator(const ToneGenerator&) = delete;
    ToneGenerator& operator=(const ToneGenerator&) = delete;

    // How long a device may take to open before it counts as none, and to
    // close before its worker is left behind.
    static constexpr std::chrono::milliseconds DefaultOpenTime{2000};
    static constexpr std::chrono::milliseconds DefaultCloseTime{2000};

    // Opens the audio device, once; later calls return the first answer
    // until Close.  Without a usable device it returns false and every tone
    // is silent.  A device that has not opened within `longest` (a sound
    // server that takes the connection and never answers, or a worker left
    // behind that is not yet done) counts as none; meanwhile `wait` is
    // called.  Without `wait` the caller simply sleeps.
    bool Open(std::chrono::milliseconds longest = DefaultOpenTime, const Wait& wait = {});
    // Starts a steady tone of hz hertz; silent unless the device is open.
    void Start(int hz);
    // Stops the tone; it lasts exactly as long as it was on.  Time in which
    // the audio callback did not run at all, as while the process was
    // stopped, does not count: the tone ended when that began.
    void Stop();
    // Waits, at most `longest`, until the audio callback has produced the
    // end of every tone stopped so far: before the whole process stops, so
    // that the stopped tone ramps down instead of breaking off.
    void WaitUntilQuiet(std::chrono::milliseconds longest);
    // Closes the device, waiting at most `longest` for the worker to be done
    // (calling `wait` meanwhile); a worker not done by then is left behind.
    // Open opens it again.
    void Close(std::chrono::milliseconds longest = DefaultCloseTime, const Wait& wait = {});

    // When the audio callback produced the first sample of the latest tone;
    // the steady clock's epoch until a tone has begun.  For measuring how
    // long a tone takes to start.
    std::chrono::steady_clock::time_point FirstSampleTime() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sortdemo
