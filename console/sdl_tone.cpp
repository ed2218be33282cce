// The tone generator on SDL2's audio: the device, its callback and its lock
// around the tone schedule.  This is the only file of the program that
// includes SDL, and it uses the audio subsystem alone.
#include "console/tone.h"

#include "console/terminal/signals.h"
#include "console/tone_schedule.h"

#include <SDL.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace sortdemo {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int WantedRate = 48000;
// 256 frames at 48 kHz is 5.3 ms; a tone's first sample is produced at most
// that and a ramp after Start.
constexpr Uint16 BufferFrames = 256;
// A sound server given SDL's request keeps a queue of one buffer, which
// runs dry whenever the audio thread or the server wakes a few ms late: the
// tone breaks.  libpulse (PulseAudio's, and PipeWire's PulseAudio service)
// takes the queue's length from PULSE_LATENCY_MSEC.  16 ms leave room for
// such a wait, and a tone still starts to play within 30 ms of Start: the
// queue, a buffer and a ramp.
constexpr const char* SoundServerQueueMs = "16";
// The real-time priority of the callback's thread, where it may have one:
// that of PulseAudio's own threads, below PipeWire's.
constexpr int RealTimePriority = 5;

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

}  // namespace

// The device and what its callback reads.  The thread that opens it holds
// it too, so that a device that opens after Open has stopped waiting can
// still be closed safely.
struct Device {
    std::mutex lock;
    std::condition_variable opened_or_failed;
    bool done = false;       // the opening thread has finished
    bool abandoned = false;  // Open stopped waiting: the thread closes what it opened
    bool audio_up = false;   // the audio subsystem is initialised
    SDL_AudioDeviceID id = 0;
    // Shared with the callback.  SDL holds the device lock while the
    // callback runs, so Start and Stop change it under the same lock and
    // only ever hold it for a few assignments.
    ToneSchedule schedule;
};

struct ToneGenerator::Impl {
    bool tried = false;  // Open has run since the last Close
    std::shared_ptr<Device> device;  // the device in use, once opened
    // An opening that was given up on and has not yet finished; the audio
    // subsystem is its own until then.
    std::shared_ptr<Device> stuck;

    bool Open(std::chrono::milliseconds longest, const std::function<void(std::chrono::milliseconds)>& wait);
    SDL_AudioDeviceID Id() const { return device ? device->id : 0; }
    void Close();
    static void OpenOnThread(const std::shared_ptr<Device>& dev);
    static void WaitUntilPaced(const Device& dev);
    static void SDLCALL Callback(void* self, Uint8* stream, int len);
};

void ToneGenerator::Impl::OpenOnThread(const std::shared_ptr<Device>& dev) {
    bool audio_up = false;
    SDL_AudioDeviceID id = 0;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        audio_up = true;
        SDL_AudioSpec want{};
        want.freq = WantedRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = BufferFrames;
        want.callback = &Impl::Callback;
        want.userdata = dev.get();
        SDL_AudioSpec have{};
        id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (id != 0) {
            dev->schedule.Reset(have.freq);
            SDL_PauseAudioDevice(id, 0);
            WaitUntilPaced(*dev);
        }
    }
    std::unique_lock<std::mutex> hold(dev->lock);
    if (dev->abandoned) {
        // Nobody waits for it any more: it is not the program's device.
        hold.unlock();
        if (id != 0) SDL_CloseAudioDevice(id);
        if (audio_up) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        hold.lock();
    } else {
        dev->id = id;
        dev->audio_up = audio_up;
        if (id == 0 && audio_up) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            dev->audio_up = false;
        }
    }
    dev->done = true;
    dev->opened_or_failed.notify_all();
    hold.unlock();
    // SDL keeps data of its own for every thread that calls it (its error
    // text); this thread is not one of SDL's, which would let go of it.
    SDL_TLSCleanup();
}

bool ToneGenerator::Impl::Open(std::chrono::milliseconds longest,
                               const std::function<void(std::chrono::milliseconds)>& wait) {
    if (tried) return Id() != 0;
    tried = true;
    if (stuck) {
        std::lock_guard<std::mutex> hold(stuck->lock);
        if (!stuck->done) return false;  // the audio subsystem is still its
    }
    stuck.reset();
    SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
    setenv("PULSE_LATENCY_MSEC", SoundServerQueueMs, 0);  // a length the user chose stays

    // A sound server may take the connection and never answer: the device
    // opens on a thread of its own, and one that has not opened in time
    // counts as none.  That thread and those SDL starts inherit the mask of
    // the thread that starts them, so blocking the program's signals while
    // it starts keeps every one of them on the main path, which goes on
    // acting on them while it waits.
    auto dev = std::make_shared<Device>();
    const sigset_t program_signals = terminal_signals::ProgramSignals();
    sigset_t saved;
    pthread_sigmask(SIG_BLOCK, &program_signals, &saved);
    std::thread opener;
    try {
        opener = std::thread([dev] { OpenOnThread(dev); });
    } catch (const std::system_error&) {
        pthread_sigmask(SIG_SETMASK, &saved, nullptr);
        return false;
    }
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);

    const Clock::time_point give_up = Clock::now() + longest;
    std::unique_lock<std::mutex> hold(dev->lock);
    while (!dev->done) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(give_up - Clock::now());
        if (left.count() <= 0) {
            // It finishes on its own, whenever that is.
            dev->abandoned = true;
            stuck = dev;
            opener.detach();
            return false;
        }
        if (wait) {
            // The caller's wait, in short steps, with the lock let go.
            hold.unlock();
            wait(std::min(left, std::chrono::milliseconds(20)));
            hold.lock();
        } else {
            dev->opened_or_failed.wait_for(hold, left);
        }
    }
    // Done: the thread has only to end.
    hold.unlock();
    opener.join();
    if (dev->id == 0) return false;
    device = dev;
    return true;
}

void ToneGenerator::Impl::WaitUntilPaced(const Device& dev) {
    // A sound server first takes buffers as fast as the callback makes
    // them, until its queue is full.  A tone started then would sound a
    // queue's length late, and every tone that follows it back to back
    // would queue behind it and stay as late.  So the device counts as open
    // once the callbacks come at the pace of playing (at most half a second
    // on).
    const std::int64_t period_ns = static_cast<std::int64_t>(BufferFrames) * 1'000'000'000 / dev.schedule.Rate();
    const std::int64_t give_up = NowNs() + 500'000'000;
    while (NowNs() < give_up) {
        const std::int64_t previous = dev.schedule.PreviousBufferNs();
        const std::int64_t latest = dev.schedule.LatestBufferNs();
        if (previous != 0 && latest - previous >= period_ns / 2) return;
        SDL_Delay(1);
    }
}

void ToneGenerator::Impl::Close() {
    if (device) {
        SDL_CloseAudioDevice(device->id);  // waits for the callback's thread
        if (device->audio_up) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        device.reset();
    }
    tried = false;
}

void SDLCALL ToneGenerator::Impl::Callback(void* self, Uint8* stream, int len) {
    const std::int64_t now_ns = NowNs();
    ToneSchedule& schedule = static_cast<Device*>(self)->schedule;
    // SDL asks for a high priority for this thread, which a busy machine
    // can still keep waiting longer than the sound server's queue lasts:
    // the tone breaks.  Where the system grants it (an rtprio limit, or
    // root), the thread runs real-time, as sound servers' own do.
    if (schedule.LatestBufferNs() == 0) {
        sched_param param{};
        param.sched_priority = RealTimePriority;
        pthread_setschedparam(pthread_self(), SCHED_RR | SCHED_RESET_ON_FORK, &param);
    }
    // The format is exactly the one asked for (only the rate may differ):
    // one 16-bit channel.
    schedule.Fill(reinterpret_cast<std::int16_t*>(stream), static_cast<std::uint64_t>(len) / sizeof(std::int16_t),
                  now_ns);
}

ToneGenerator::ToneGenerator() : impl_(std::make_unique<Impl>()) {}

ToneGenerator::~ToneGenerator() { impl_->Close(); }

bool ToneGenerator::Open(std::chrono::milliseconds longest,
                         const std::function<void(std::chrono::milliseconds)>& wait) {
    return impl_->Open(longest, wait);
}

namespace {

// The device's lock, held at the callback's real-time priority where the
// thread may have one: SDL's lock does not lend its waiter's priority, and a
// thread put off by a busy machine with the lock held would keep the
// callback waiting however high the callback's own.
class DeviceLock {
public:
    explicit DeviceLock(SDL_AudioDeviceID id) : id_(id) {
        sched_param raised{};
        raised.sched_priority = RealTimePriority;
        raised_ = pthread_getschedparam(pthread_self(), &policy_, &saved_) == 0 && policy_ == SCHED_OTHER &&
                  pthread_setschedparam(pthread_self(), SCHED_RR, &raised) == 0;
        SDL_LockAudioDevice(id_);
    }
    ~DeviceLock() {
        SDL_UnlockAudioDevice(id_);
        if (raised_) pthread_setschedparam(pthread_self(), policy_, &saved_);
    }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    SDL_AudioDeviceID id_;
    int policy_ = SCHED_OTHER;
    sched_param saved_{};
    bool raised_ = false;
};

}  // namespace

void ToneGenerator::Start(int hz) {
    const std::int64_t now_ns = NowNs();
    Impl& impl = *impl_;
    if (!impl.Open(DefaultOpenTime, {})) return;
    const DeviceLock lock(impl.Id());
    impl.device->schedule.Start(hz, now_ns);
}

void ToneGenerator::Stop() {
    const std::int64_t now_ns = NowNs();
    Impl& impl = *impl_;
    if (impl.Id() == 0) return;
    const DeviceLock lock(impl.Id());
    impl.device->schedule.Stop(now_ns);
}

void ToneGenerator::WaitUntilQuiet(std::chrono::milliseconds longest) {
    Impl& impl = *impl_;
    if (impl.Id() == 0) return;
    const std::int64_t give_up = NowNs() + std::chrono::duration_cast<std::chrono::nanoseconds>(longest).count();
    for (;;) {
        bool quiet = false;
        {
            const DeviceLock lock(impl.Id());
            quiet = impl.device->schedule.Quiet();
        }
        if (quiet || NowNs() >= give_up) return;
        SDL_Delay(1);
    }
}

void ToneGenerator::Close() { impl_->Close(); }

Clock::time_point ToneGenerator::FirstSampleTime() const {
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
        std::chrono::nanoseconds(impl_->device ? impl_->device->schedule.FirstSampleNs() : 0)));
}

}  // namespace sortdemo
