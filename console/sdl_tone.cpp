// The tone generator on SDL2's audio: the device's worker and its callback,
// and the lives of the device the generator opens, loses and closes.  This
// is the only file of the program that includes SDL, and it uses the audio
// subsystem alone.
#include "console/tone.h"

#include <SDL.h>
#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "console/tone_device.h"
#include "console/tone_environment.h"
#include "console/tone_schedule.h"

namespace sortdemo {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int WantedRate = 48000;
// 256 frames at 48 kHz is 5.3 ms; a tone's first sample is produced at most
// that and a ramp after Start.
constexpr Uint16 BufferFrames = 256;
// The real-time priority of the callback's thread, where it may have one:
// that of PulseAudio's own threads, below PipeWire's.
constexpr int RealTimePriority = 5;
// How often the worker of an open device looks whether SDL has lost it.
constexpr std::chrono::milliseconds LostCheck{50};

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

}  // namespace

struct ToneGenerator::Impl {
    sigset_t blocked;
    std::shared_ptr<DeviceLife> life;  // the device opened, maybe lost since
    std::thread worker;                // life's
    // A life begun at a tone once the device was lost, still opening.
    std::shared_ptr<DeviceLife> reopening;
    std::thread reopening_worker;
    std::shared_ptr<DeviceLife> left;  // a life left behind, maybe still running

    explicit Impl(const sigset_t& keep_off) : blocked(keep_off) {}
    std::shared_ptr<DeviceLife> Begin(std::thread& thread);
    bool Open(std::chrono::milliseconds longest, const Wait& wait);
    void Close(std::chrono::milliseconds longest, const Wait& wait);
    DeviceLife* Device();
    void LeaveBehind(std::shared_ptr<DeviceLife> gone, std::thread& thread);
    void EndLife(std::shared_ptr<DeviceLife> gone, std::thread& thread, Clock::time_point give_up, const Wait& wait);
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
        // Meanwhile a device SDL stopped, its sound server gone, is lost.
        while (id != 0 && !life->close_asked) {
            life->changed.wait_for(hold, LostCheck);
            if (SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_STOPPED) life->lost = true;
        }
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

// A new life of the device, its worker on `thread`, after the one left
// behind if it is not done; nothing if no thread could be had.
std::shared_ptr<DeviceLife> ToneGenerator::Impl::Begin(std::thread& thread) {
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
    try {
        thread = std::thread([next] { Live(next); });
    } catch (const std::system_error&) {
        next.reset();
    }
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    if (next) left.reset();  // the new life holds it until it is done
    return next;
}

// Stops waiting for a worker: it finishes on its own, whenever that is, and
// the next life waits for it.
void ToneGenerator::Impl::LeaveBehind(std::shared_ptr<DeviceLife> gone, std::thread& thread) {
    gone->AskToClose();
    thread.detach();
    left = std::move(gone);
}

// Asks the worker to close, and joins it once it is done, if that is
// before `give_up`; leaves it behind otherwise.
void ToneGenerator::Impl::EndLife(std::shared_ptr<DeviceLife> gone, std::thread& thread, Clock::time_point give_up,
                                  const Wait& wait) {
    gone->AskToClose();
    if (gone->Await(&DeviceLife::done, give_up, wait))
        thread.join();
    else
        LeaveBehind(std::move(gone), thread);
}

// A device open and playing is kept; a lost one, or none, is opened anew,
// or the opening begun at a tone after a loss is waited for.
bool ToneGenerator::Impl::Open(std::chrono::milliseconds longest, const Wait& wait) {
    if (life && !life->lost) return true;
    const Clock::time_point give_up = Clock::now() + longest;
    if (life) LeaveBehind(std::move(life), worker);
    std::shared_ptr<DeviceLife> next = std::move(reopening);
    std::thread thread = std::move(reopening_worker);
    if (!next) {
        if (!ReadyAudioEnvironment()) return false;
        next = Begin(thread);
        if (!next) return false;
    }
    if (!next->Await(&DeviceLife::opened, give_up, wait)) {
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

// The device a tone plays on, waiting for nothing: one lost has a new life
// begun, whose tones are silent until it is open; one that could not be
// opened again leaves the tones silent until Open.
DeviceLife* ToneGenerator::Impl::Device() {
    if (reopening) {
        bool over = false;
        {
            const std::lock_guard<std::mutex> hold(reopening->lock);
            over = reopening->opened;
        }
        if (over && reopening->id != 0) {
            life = std::move(reopening);
            worker = std::move(reopening_worker);
        } else if (over) {
            LeaveBehind(std::move(reopening), reopening_worker);
        }
    }
    if (life && life->lost && ReadyAudioEnvironment()) {
        LeaveBehind(std::move(life), worker);
        reopening = Begin(reopening_worker);
    }
    return life && !life->lost ? life.get() : nullptr;
}

void ToneGenerator::Impl::Close(std::chrono::milliseconds longest, const Wait& wait) {
    const Clock::time_point give_up = Clock::now() + longest;
    if (reopening) EndLife(std::move(reopening), reopening_worker, give_up, wait);
    if (life) EndLife(std::move(life), worker, give_up, wait);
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
    DeviceLife* const life = impl_->Device();
    if (life == nullptr) return;
    const std::lock_guard<InheritingMutex> tones(life->tone_lock);
    life->schedule.Start(hz, now_ns);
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
