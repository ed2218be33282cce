// The tone generator on SDL2's audio: the device's worker, its callback and
// the lock around the tone schedule.  This is the only file of the program
// that includes SDL, and it uses the audio subsystem alone.
#include "console/tone.h"

#include "console/tone_schedule.h"

#include <SDL.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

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
// How often a caller's wait is called while an opening or closing runs.
constexpr std::chrono::milliseconds WaitStep{10};

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// A mutex that lends a waiter's priority to its holder.  The audio callback
// runs real-time where the system grants it; the main thread, put off by a
// busy machine while it holds the lock, would otherwise keep the callback
// waiting however high the callback's own priority.
class InheritingMutex {
public:
    InheritingMutex() {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        // Where the system has no such mutexes, an ordinary one.
        pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
        pthread_mutex_init(&mutex_, &attributes);
        pthread_mutexattr_destroy(&attributes);
    }
    ~InheritingMutex() { pthread_mutex_destroy(&mutex_); }
    InheritingMutex(const InheritingMutex&) = delete;
    InheritingMutex& operator=(const InheritingMutex&) = delete;
    void lock() { pthread_mutex_lock(&mutex_); }
    void unlock() { pthread_mutex_unlock(&mutex_); }

private:
    pthread_mutex_t mutex_;
};

}  // namespace

// One life of the device, from its opening to its closing, lived by one
// worker thread.  The worker holds it as long as it runs, so that a worker
// left behind has all it needs, the callback's data included, until SDL has
// let go of the device.
struct DeviceLife {
    std::mutex lock;
    std::condition_variable changed;
    // Under lock:
    bool opened = false;       // the opening is over, the device open or not
    bool close_asked = false;  // the generator is done with it, or stopped waiting
    bool done = false;         // the worker has made its last SDL call
    SDL_AudioDeviceID id = 0;  // the open device, or 0

    // The worker's alone: a life left behind before this one began.  SDL
    // has one audio subsystem: it is that life's until it is done.
    std::shared_ptr<DeviceLife> before;

    // Shared with the audio callback, each call under tone_lock, which is
    // held only for a few assignments or one buffer's samples.
    InheritingMutex tone_lock;
    ToneSchedule schedule;

    void WaitUntilDone() {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [this] { return done; });
    }
    // The generator is done with the device, or stopped waiting for it.
    void AskToClose() {
        const std::lock_guard<std::mutex> hold(lock);
        close_asked = true;
        changed.notify_all();
    }
};

struct ToneGenerator::Impl {
    sigset_t blocked;
    bool tried = false;                 // Open has run since the last Close
    std::shared_ptr<DeviceLife> life;   // the open device's
    std::thread worker;                 // life's
    std::shared_ptr<DeviceLife> left;   // a life left behind, maybe still running

    explicit Impl(const sigset_t& keep_off) : blocked(keep_off) {}
    bool Open(std::chrono::milliseconds longest, const Wait& wait);
    void Close(std::chrono::milliseconds longest, const Wait& wait);
    void LeaveBehind(std::shared_ptr<DeviceLife> gone, std::thread& thread);
    void EndLife(std::shared_ptr<DeviceLife> gone, std::thread& thread, Clock::time_point give_up, const Wait& wait);
    static bool Await(DeviceLife& life, bool DeviceLife::*stage, Clock::time_point give_up, const Wait& wait);
    static void Live(const std::shared_ptr<DeviceLife>& life);
    static void WaitUntilPaced(const DeviceLife& life);
    static void SDLCALL Callback(void* self, Uint8* stream, int len);
};

// The worker: every SDL call of one life of the device.
void ToneGenerator::Impl::Live(const std::shared_ptr<DeviceLife>& life) {
    if (life->before) {
        life->before->WaitUntilDone();
        life->before.reset();
    }
    bool audio_up = false;
    SDL_AudioDeviceID id = 0;
    bool wanted = false;
    {
        const std::lock_guard<std::mutex> hold(life->lock);
        wanted = !life->close_asked;  // not given up on while the life before ran
    }
    if (wanted) {
        SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
        audio_up = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }
    if (audio_up) {
        SDL_AudioSpec want{};
        want.freq = WantedRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = BufferFrames;
        want.callback = &Impl::Callback;
        want.userdata = life.get();
        SDL_AudioSpec have{};
        id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (id != 0) {
            {
                const std::lock_guard<InheritingMutex> tones(life->tone_lock);
                life->schedule.Reset(have.freq);
            }
            SDL_PauseAudioDevice(id, 0);
            WaitUntilPaced(*life);
        }
    }
    {
        std::unique_lock<std::mutex> hold(life->lock);
        life->id = id;
        life->opened = true;
        life->changed.notify_all();
        // A device that did not open has nothing to wait for; one that
        // opened after the generator stopped waiting is closed at once.
        if (id != 0) life->changed.wait(hold, [&life] { return life->close_asked; });
    }
    if (id != 0) SDL_CloseAudioDevice(id);  // joins the callback's thread
    if (audio_up) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // SDL keeps data of its own for every thread that calls it (its error
    // text); this thread is not one of SDL's, which would let go of it.
    SDL_TLSCleanup();
    const std::lock_guard<std::mutex> hold(life->lock);
    life->done = true;
    life->changed.notify_all();
}

// Whether `stage` of the life came before `give_up`.  The caller's wait, if
// any, runs in short steps with the lock let go.
bool ToneGenerator::Impl::Await(DeviceLife& life, bool DeviceLife::*stage, Clock::time_point give_up,
                                const Wait& wait) {
    std::unique_lock<std::mutex> hold(life.lock);
    if (!wait) return life.changed.wait_until(hold, give_up, [&] { return life.*stage; });
    for (;;) {
        if (life.*stage) return true;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(give_up - Clock::now());
        if (left.count() <= 0) return false;
        hold.unlock();
        wait(std::min(left, WaitStep));
        hold.lock();
    }
}

// Stops waiting for a worker: it finishes on its own, whenever that is, and
// the next life waits for it.
void ToneGenerator::Impl::LeaveBehind(std::shared_ptr<DeviceLife> gone, std::thread& thread) {
    gone->AskToClose();
    thread.detach();
    left = std::move(gone);
}

// Joins the worker once it is done, if that is before `give_up`; leaves it
// behind otherwise.
void ToneGenerator::Impl::EndLife(std::shared_ptr<DeviceLife> gone, std::thread& thread, Clock::time_point give_up,
                                  const Wait& wait) {
    if (Await(*gone, &DeviceLife::done, give_up, wait))
        thread.join();
    else
        LeaveBehind(std::move(gone), thread);
}

bool ToneGenerator::Impl::Open(std::chrono::milliseconds longest, const Wait& wait) {
    if (tried) return life != nullptr;
    tried = true;
    const Clock::time_point give_up = Clock::now() + longest;
    setenv("PULSE_LATENCY_MSEC", SoundServerQueueMs, 0);  // a length the user chose stays

    auto next = std::make_shared<DeviceLife>();
    if (left) {
        const std::lock_guard<std::mutex> hold(left->lock);
        if (!left->done) next->before = left;
    }
    // The worker, and the threads SDL starts from it, inherit the mask of
    // the thread that starts it: blocked while it starts, the signals stay
    // with the caller from the worker's first instruction on.
    sigset_t saved;
    pthread_sigmask(SIG_BLOCK, &blocked, &saved);
    std::thread thread;
    try {
        thread = std::thread([next] { Live(next); });
    } catch (const std::system_error&) {
        pthread_sigmask(SIG_SETMASK, &saved, nullptr);
        return false;
    }
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    left.reset();  // the new life holds it until it is done

    if (!Await(*next, &DeviceLife::opened, give_up, wait)) {
        LeaveBehind(std::move(next), thread);
        return false;
    }
    if (next->id == 0) {
        // It has only to let go of the audio subsystem.
        EndLife(std::move(next), thread, give_up, wait);
        return false;
    }
    life = std::move(next);
    worker = std::move(thread);
    return true;
}

void ToneGenerator::Impl::Close(std::chrono::milliseconds longest, const Wait& wait) {
    tried = false;
    if (!life) return;
    const Clock::time_point give_up = Clock::now() + longest;
    life->AskToClose();
    EndLife(life, worker, give_up, wait);
    life.reset();
}

void ToneGenerator::Impl::WaitUntilPaced(const DeviceLife& dev) {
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
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void SDLCALL ToneGenerator::Impl::Callback(void* self, Uint8* stream, int len) {
    const std::int64_t now_ns = NowNs();
    DeviceLife& life = *static_cast<DeviceLife*>(self);
    // SDL asks for a high priority for this thread, which a busy machine
    // can still keep waiting longer than the sound server's queue lasts:
    // the tone breaks.  Where the system grants it (an rtprio limit, or
    // root), the thread runs real-time, as sound servers' own do.
    if (life.schedule.LatestBufferNs() == 0) {
        sched_param param{};
        param.sched_priority = RealTimePriority;
#ifdef SCHED_RESET_ON_FORK
        // Linux's: a child the thread forks starts with the default policy.
        constexpr int policy = SCHED_RR | SCHED_RESET_ON_FORK;
#else
        constexpr int policy = SCHED_RR;
#endif
        pthread_setschedparam(pthread_self(), policy, &param);
    }
    // The format is exactly the one asked for (only the rate may differ):
    // one 16-bit channel.
    const std::lock_guard<InheritingMutex> tones(life.tone_lock);
    life.schedule.Fill(reinterpret_cast<std::int16_t*>(stream), static_cast<std::uint64_t>(len) / sizeof(std::int16_t),
                       now_ns);
}

namespace {

sigset_t NoSignals() {
    sigset_t none;
    sigemptyset(&none);
    return none;
}

}  // namespace

ToneGenerator::ToneGenerator(const sigset_t& blocked) : impl_(std::make_unique<Impl>(blocked)) {}

ToneGenerator::ToneGenerator() : ToneGenerator(NoSignals()) {}

ToneGenerator::~ToneGenerator() { impl_->Close(DefaultCloseTime, {}); }

bool ToneGenerator::Open(std::chrono::milliseconds longest, const Wait& wait) { return impl_->Open(longest, wait); }

void ToneGenerator::Start(int hz) {
    const std::int64_t now_ns = NowNs();
    if (!impl_->life) return;
    DeviceLife& life = *impl_->life;
    const std::lock_guard<InheritingMutex> tones(life.tone_lock);
    life.schedule.Start(hz, now_ns);
}

void ToneGenerator::Stop() {
    const std::int64_t now_ns = NowNs();
    if (!impl_->life) return;
    DeviceLife& life = *impl_->life;
    const std::lock_guard<InheritingMutex> tones(life.tone_lock);
    life.schedule.Stop(now_ns);
}

void ToneGenerator::WaitUntilQuiet(std::chrono::milliseconds longest) {
    if (!impl_->life) return;
    DeviceLife& life = *impl_->life;
    const Clock::time_point give_up = Clock::now() + longest;
    for (;;) {
        bool quiet = false;
        {
            const std::lock_guard<InheritingMutex> tones(life.tone_lock);
            quiet = life.schedule.Quiet();
        }
        if (quiet || Clock::now() >= give_up) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void ToneGenerator::Close(std::chrono::milliseconds longest, const Wait& wait) { impl_->Close(longest, wait); }

Clock::time_point ToneGenerator::FirstSampleTime() const {
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
        std::chrono::nanoseconds(impl_->life ? impl_->life->schedule.FirstSampleNs() : 0)));
}

}  // namespace sortdemo
