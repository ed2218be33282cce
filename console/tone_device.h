// One life of the tone generator's audio device, from its opening to its
// closing, as the generator and the worker thread that lives it share it;
// and the generator's bounded waits on it.  Nothing here calls the audio
// library: that is the worker's, in sdl_tone.cpp.
#pragma once

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "console/tone_schedule.h"

namespace sortdemo {

// A mutex that lends a waiter's priority to its holder.  The audio callback
// runs real-time where the system grants it; the main thread, put off by a
// busy machine while it holds the lock, would otherwise keep the callback
// waiting however high the callback's own priority.
class InheritingMutex {
public:
    InheritingMutex();
    ~InheritingMutex() { pthread_mutex_destroy(&mutex_); }
    InheritingMutex(const InheritingMutex&) = delete;
    InheritingMutex& operator=(const InheritingMutex&) = delete;
    void lock() { pthread_mutex_lock(&mutex_); }
    void unlock() { pthread_mutex_unlock(&mutex_); }

private:
    pthread_mutex_t mutex_;
};

// The worker holds its life as long as it runs, so that a worker left
// behind has all it needs, the callback's data included, until the audio
// library has let go of the device.
struct DeviceLife {
    using Clock = std::chrono::steady_clock;
    // Called while a stage is waited for, with the longest it may take.
    using Wait = std::function<void(std::chrono::milliseconds)>;

    std::mutex lock;
    std::condition_variable changed;
    // Under lock:
    bool opened = false;       // the opening is over, the device open or not
    bool close_asked = false;  // the generator is done with it, or stopped waiting
    bool done = false;         // the worker has made its last call to the audio library
    std::uint32_t id = 0;      // the open device, or 0
    // The open device went away (its sound server did): it plays no more.
    std::atomic<bool> lost{false};

    // The worker's alone: a life left behind before this one began.  The
    // audio library has one audio subsystem: it is that life's until done.
    std::shared_ptr<DeviceLife> before;

    // Shared with the audio callback, each call under tone_lock, which is
    // held only for a few assignments or one buffer's samples.
    InheritingMutex tone_lock;
    ToneSchedule schedule;

    void WaitUntilDone();
    // The generator is done with the device, or stopped waiting for it.
    void AskToClose();
    // Whether `stage` came before `give_up`.  The caller's wait, if any,
    // runs in short steps with the lock let go.
    bool Await(bool DeviceLife::*stage, Clock::time_point give_up, const Wait& wait);
};

}  // namespace sortdemo
