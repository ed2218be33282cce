// The tone on SDL2's audio callback.  This is the only file of the program
// that includes SDL, and it uses the audio subsystem alone.
#include "console/tone.h"

#include "console/terminal_signals.h"

#include <SDL.h>
#include <pthread.h>
#include <sched.h>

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
// The real-time priority of the callback's thread, where it may have one:
// that of PulseAudio's own threads, below PipeWire's.
constexpr int RealTimePriority = 5;
// A quarter of full scale.
constexpr double Amplitude = 8192.0;
constexpr int RampMs = 2;
// A gap between callbacks this long means the callback's thread did not run.
constexpr std::int64_t StallNs = 100'000'000;
// Half the phase accumulator's range: the square wave is high below it.
constexpr std::uint32_t HalfTurn = 0x80000000u;

// A tone's length while it is still on.
constexpr std::uint64_t Unbounded = std::numeric_limits<std::uint64_t>::max();
// The stream position of a tone the callback has not yet seen.
constexpr std::uint64_t Unplaced = std::numeric_limits<std::uint64_t>::max();

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

}  // namespace

struct ToneGenerator::Impl {
    // One tone, from Start to the end of its ramp-down.
    struct Tone {
        std::uint32_t step = 0;             // phase increment per sample; 2^32 is one period
        std::uint32_t phase = 0;
        std::int64_t start_ns = 0;          // steady-clock time of Start
        std::uint64_t length = Unbounded;   // in samples, set by Stop
        std::uint64_t begin = Unplaced;     // stream position of the first sample
    };
    // Tones that follow one another faster than the device plays them wait
    // here; one that would make more is dropped.
    static constexpr std::size_t MaxTones = 8;

    bool tried = false;       // Open has run since the last Close
    bool audio_up = false;    // the audio subsystem is initialised
    SDL_AudioDeviceID device = 0;
    int rate = WantedRate;
    std::uint64_t ramp = 1;   // samples in each ramp

    // Shared with the callback.  SDL holds the device lock while the
    // callback runs, so Start and Stop change these under the same lock and
    // only ever hold it for a few assignments.
    std::array<Tone, MaxTones> tones{};  // the sounding tone first
    std::size_t count = 0;
    std::uint64_t position = 0;  // samples the callback has produced

    std::atomic<std::int64_t> first_sample_ns{0};
    // The steady-clock times of the two latest callbacks.
    std::atomic<std::int64_t> callback_ns{0};
    std::atomic<std::int64_t> previous_callback_ns{0};

    bool Open();
    void WaitUntilPaced() const;
    void Close();
    static void SDLCALL Callback(void* self, Uint8* stream, int len);
    void Fill(std::int16_t* out, std::uint64_t frames, std::int64_t now_ns);
    void EndOpenTone(std::int64_t now_ns);
    void PopTone();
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
        if (device != 0) {
            rate = have.freq;
            ramp = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(rate) * RampMs / 1000);
        }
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
    const std::int64_t period_ns = static_cast<std::int64_t>(BufferFrames) * 1'000'000'000 / rate;
    const std::int64_t give_up = NowNs() + 500'000'000;
    while (NowNs() < give_up) {
        const std::int64_t previous = previous_callback_ns.load(std::memory_order_acquire);
        const std::int64_t latest = callback_ns.load(std::memory_order_acquire);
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
    count = 0;
    position = 0;
    first_sample_ns.store(0, std::memory_order_relaxed);
    callback_ns.store(0, std::memory_order_relaxed);
    previous_callback_ns.store(0, std::memory_order_relaxed);
}

void SDLCALL ToneGenerator::Impl::Callback(void* self, Uint8* stream, int len) {
    const std::int64_t now_ns = NowNs();
    Impl& impl = *static_cast<Impl*>(self);
    const std::int64_t previous = impl.callback_ns.load(std::memory_order_relaxed);
    // SDL asks for a high priority for this thread, which a busy machine
    // can still keep waiting longer than the sound server's queue lasts:
    // the tone breaks.  Where the system grants it (an rtprio limit, or
    // root), the thread runs real-time, as sound servers' own do.
    if (previous == 0) {
        sched_param param{};
        param.sched_priority = RealTimePriority;
        pthread_setschedparam(pthread_self(), SCHED_RR | SCHED_RESET_ON_FORK, &param);
    }
    impl.previous_callback_ns.store(previous, std::memory_order_relaxed);
    impl.callback_ns.store(now_ns, std::memory_order_release);
    // No callback for that long: the process was stopped from outside
    // (SIGSTOP), with no chance to stop the tone, or the device hung.  The
    // tone that was on then ends as of then, so that the stop does not
    // count in its length; it ramps down from where it is.
    if (previous != 0 && now_ns - previous > StallNs) impl.EndOpenTone(previous);
    // The format is exactly the one asked for (only the rate may differ):
    // one 16-bit channel.
    impl.Fill(reinterpret_cast<std::int16_t*>(stream), static_cast<std::uint64_t>(len) / sizeof(std::int16_t), now_ns);
}

void ToneGenerator::Impl::Fill(std::int16_t* out, std::uint64_t frames, std::int64_t now_ns) {
    const std::uint64_t buffer_begin = position;
    // Where a new tone begins.  Not at the front of the first buffer after
    // Start: the end of each buffer stands for the moment it is produced,
    // and the tone begins one ramp's length after Start on that scale, so
    // the callback never gets ahead of the clock by more than a ramp.  When
    // Stop comes, the ramp-down still fits before the tone's end, and the
    // tone is exactly as long as it was on.  It also sounds a fixed time
    // after Start, whatever the phase of the buffers.
    // A callback that comes very late starts the tone at once.
    const std::uint64_t latest = frames + ramp;
    for (std::size_t i = 0; i < count; ++i) {
        Tone& tone = tones[i];
        if (tone.begin != Unplaced) continue;
        const double ago = static_cast<double>(now_ns - tone.start_ns) * rate / 1e9;
        const std::uint64_t back = ago <= 0.0                              ? 0
                                   : ago >= static_cast<double>(latest) ? latest
                                                                        : static_cast<std::uint64_t>(ago);
        tone.begin = buffer_begin + latest - back;
        // Every tone but the last has been stopped, so its end is known.
        if (i > 0) tone.begin = std::max(tone.begin, tones[i - 1].begin + tones[i - 1].length);
    }

    const double ramp_samples = static_cast<double>(ramp);
    for (std::uint64_t k = 0; k < frames; ++k) {
        const std::uint64_t at = buffer_begin + k;
        while (count > 0 && tones[0].length != Unbounded && at >= tones[0].begin + tones[0].length) PopTone();
        double value = 0.0;
        if (count > 0 && at >= tones[0].begin) {
            Tone& tone = tones[0];
            const std::uint64_t n = at - tone.begin;
            if (n == 0) first_sample_ns.store(now_ns, std::memory_order_relaxed);
            const double up = static_cast<double>(n + 1) / ramp_samples;
            const double down = static_cast<double>(tone.length - n) / ramp_samples;
            value = (tone.phase < HalfTurn ? Amplitude : -Amplitude) * std::min({1.0, up, down});
            tone.phase += tone.step;
        }
        out[k] = static_cast<std::int16_t>(value);
    }
    position += frames;
}

void ToneGenerator::Impl::EndOpenTone(std::int64_t now_ns) {
    if (count == 0) return;
    Tone& tone = tones[count - 1];
    if (tone.length != Unbounded) return;
    // Stopped just after a stall that the callback has not yet come back
    // from: the tone ends as of the stall, as the callback would end it.
    const std::int64_t last_callback = callback_ns.load(std::memory_order_relaxed);
    if (last_callback != 0 && now_ns - last_callback > StallNs) now_ns = last_callback;
    const double on = std::max(0.0, static_cast<double>(now_ns - tone.start_ns) * rate / 1e9);
    std::uint64_t length = static_cast<std::uint64_t>(on + 0.5);
    if (tone.begin != Unplaced && position > tone.begin) {
        // A device that takes its buffers faster than the clock runs can
        // have had the callback produce that much already, or come within a
        // ramp of it.  The tone then runs over and ramps down from the level
        // it has reached rather than stepping to a lower one.
        const std::uint64_t made = position - tone.begin;
        length = std::max(length, made + std::min(ramp, made + 1));
    }
    tone.length = length;
}

void ToneGenerator::Impl::PopTone() {
    std::move(tones.begin() + 1, tones.begin() + static_cast<std::ptrdiff_t>(count), tones.begin());
    --count;
}

ToneGenerator::ToneGenerator() : impl_(std::make_unique<Impl>()) {}

ToneGenerator::~ToneGenerator() { impl_->Close(); }

bool ToneGenerator::Open() { return impl_->Open(); }

void ToneGenerator::Start(int hz) {
    const std::int64_t now_ns = NowNs();
    Impl& impl = *impl_;
    if (!impl.Open()) return;
    if (hz <= 0) {
        Stop();
        return;
    }
    // A square wave above half the rate would only alias.
    const double cycles = std::min(static_cast<double>(hz), impl.rate / 2.0) / impl.rate;
    Impl::Tone tone;
    tone.step = static_cast<std::uint32_t>(cycles * 4294967296.0 + 0.5);
    tone.start_ns = now_ns;

    SDL_LockAudioDevice(impl.device);
    impl.EndOpenTone(now_ns);
    if (impl.count < Impl::MaxTones) impl.tones[impl.count++] = tone;
    SDL_UnlockAudioDevice(impl.device);
}

void ToneGenerator::Stop() {
    const std::int64_t now_ns = NowNs();
    Impl& impl = *impl_;
    if (impl.device == 0) return;
    SDL_LockAudioDevice(impl.device);
    impl.EndOpenTone(now_ns);
    SDL_UnlockAudioDevice(impl.device);
}

void ToneGenerator::WaitUntilQuiet(std::chrono::milliseconds longest) {
    Impl& impl = *impl_;
    if (impl.device == 0) return;
    const std::int64_t give_up = NowNs() + std::chrono::duration_cast<std::chrono::nanoseconds>(longest).count();
    for (;;) {
        SDL_LockAudioDevice(impl.device);
        // Quiet once every tone is stopped and the callback has produced
        // the last one's end.
        bool quiet = true;
        for (std::size_t i = 0; i < impl.count; ++i) {
            const Impl::Tone& tone = impl.tones[i];
            if (tone.length == Unbounded || tone.begin == Unplaced || impl.position < tone.begin + tone.length)
                quiet = false;
        }
        SDL_UnlockAudioDevice(impl.device);
        if (quiet || NowNs() >= give_up) return;
        SDL_Delay(1);
    }
}

void ToneGenerator::Close() { impl_->Close(); }

Clock::time_point ToneGenerator::FirstSampleTime() const {
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
        std::chrono::nanoseconds(impl_->first_sample_ns.load(std::memory_order_relaxed))));
}

}  // namespace sortdemo
