// The tone generator on SDL2's audio: the device, its callback and its lock
// around the tone schedule.  This is the only file of the program that
// includes SDL, and it uses the audio subsystem alone.
#include "console/tone.h"

#include "console/terminal/signals.h"
#include "console/tone_schedule.h"

#include <SDL.h>
#include <pthread.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdint>
#include <limits>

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

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

}  // namespace

struct ToneGenerator::Impl {
    bool tried = false;       // Open has run since the last Close
    bool audio_up = false;    // the audio subsystem is initialised
    SDL_AudioDeviceID device = 0;
    // Shared with the callback.  SDL holds the device lock while the
    // callback runs, so Start and Stop change it under the same lock and
    // only ever hold it for a few assignments.
    ToneSchedule schedule;

    bool Open();
    void WaitUntilPaced() const;
    void Close();
    static void SDLCALL Callback(void* self, Uint8* stream, int len);
};

bool ToneGenerator::Impl::Open() {
    if (tried) return device != 0;
    tried = true;
    SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
    setenv("PULSE_LATENCY_MSEC", SoundServerQueueMs, 0);  // a length the user chose stays

    // Threads that SDL starts inherit the mask of the thread that starts
    // them, so blocking the program's signals while SDL sets up keeps every
    // one of them on the main path.
    const sigset_t program_signals = terminal_signals::ProgramSignals();
    sigset_t saved;
    pthread_sigmask(SIG_BLOCK, &program_signals, &saved);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        audio_up = true;
        SDL_AudioSpec want{};
        want.freq = WantedRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = BufferFrames;
        want.callback = &Impl::Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (device != 0) schedule.Reset(have.freq);
    }
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);

    if (device == 0) {
        if (audio_up) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audio_up = false;
        return false;
    }
    SDL_PauseAudioDevice(device, 0);
    WaitUntilPaced();
    return true;
}

void ToneGenerator::Impl::WaitUntilPaced() const {
    // A sound server first takes buffers as fast as the callback makes
    // them, until its queue is full.  A tone started then would sound a
    // queue's length late, and every tone that follows it back to back
    // would queue behind it and stay as late.  So Open returns once the
    // callbacks come at the pace of playing (at most half a second on).
    const std::int64_t period_ns = static_cast<std::int64_t>(BufferFrames) * 1'000'000'000 / schedule.Rate();
    const std::int64_t give_up = NowNs() + 500'000'000;
    while (NowNs() < give_up) {
        const std::int64_t previous = schedule.PreviousBufferNs();
        const std::int64_t latest = schedule.LatestBufferNs();
        if (previous != 0 && latest - previous >= period_ns / 2) return;
        SDL_Delay(1);
    }
}

void ToneGenerator::Impl::Close() {
    if (device != 0) SDL_CloseAudioDevice(device);  // waits for the callback's thread
    if (audio_up) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device = 0;
    audio_up = false;
    tried = false;
    schedule.Reset(WantedRate);
}

void SDLCALL ToneGenerator::Impl::Callback(void* self, Uint8* stream, int len) {
    // The format is exactly the one asked for (only the rate may differ):
    // one 16-bit channel.
    static_cast<Impl*>(self)->schedule.Fill(reinterpret_cast<std::int16_t*>(stream),
                                            static_cast<std::uint64_t>(len) / sizeof(std::int16_t), NowNs());
}

ToneGenerator::ToneGenerator() : impl_(std::make_unique<Impl>()) {}

ToneGenerator::~ToneGenerator() { impl_->Close(); }

bool ToneGenerator::Open() { return impl_->Open(); }

void ToneGenerator::Start(int hz) {
    const std::int64_t now_ns = NowNs();
    Impl& impl = *impl_;
    if (!impl.Open()) return;
    SDL_LockAudioDevice(impl.device);
    impl.schedule.Start(hz, now_ns);
    SDL_UnlockAudioDevice(impl.device);
}

void ToneGenerator::Stop() {
    const std::int64_t now_ns = NowNs();
    Impl& impl = *impl_;
    if (impl.device == 0) return;
    SDL_LockAudioDevice(impl.device);
    impl.schedule.Stop(now_ns);
    SDL_UnlockAudioDevice(impl.device);
}

void ToneGenerator::WaitUntilQuiet(std::chrono::milliseconds longest) {
    Impl& impl = *impl_;
    if (impl.device == 0) return;
    const std::int64_t give_up = NowNs() + std::chrono::duration_cast<std::chrono::nanoseconds>(longest).count();
    for (;;) {
        SDL_LockAudioDevice(impl.device);
        const bool quiet = impl.schedule.Quiet();
        SDL_UnlockAudioDevice(impl.device);
        if (quiet || NowNs() >= give_up) return;
        SDL_Delay(1);
    }
}

void ToneGenerator::Close() { impl_->Close(); }

Clock::time_point ToneGenerator::FirstSampleTime() const {
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
        std::chrono::nanoseconds(impl_->schedule.FirstSampleNs())));
}

}  // namespace sortdemo
