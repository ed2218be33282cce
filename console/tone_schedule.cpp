#include "console/tone_schedule.h"

#include <algorithm>
#include <utility>

namespace sortdemo {

namespace {

// Half the phase accumulator's range: the square wave is high below it.
constexpr std::uint32_t HalfTurn = 0x80000000u;

}  // namespace

void ToneSchedule::Reset(int rate) {
    rate_ = rate;
    ramp_ = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(rate) * RampMs / 1000);
    count_ = 0;
    position_ = 0;
    first_sample_ns_.store(0, std::memory_order_relaxed);
    buffer_ns_.store(0, std::memory_order_relaxed);
    previous_buffer_ns_.store(0, std::memory_order_relaxed);
}

void ToneSchedule::Start(int hz, std::int64_t now_ns) {
    if (hz <= 0) {
        Stop(now_ns);
        return;
    }
    // A square wave above half the rate would only alias.
    const double cycles = std::min(static_cast<double>(hz), rate_ / 2.0) / rate_;
    Tone tone;
    tone.step = static_cast<std::uint32_t>(cycles * 4294967296.0 + 0.5);
    tone.start_ns = now_ns;
    EndOpenTone(now_ns);
    if (count_ < MaxTones) tones_[count_++] = tone;
}

void ToneSchedule::Stop(std::int64_t now_ns) { EndOpenTone(now_ns); }

void ToneSchedule::Fill(std::int16_t* out, std::uint64_t frames, std::int64_t now_ns) {
    const std::int64_t previous = buffer_ns_.load(std::memory_order_relaxed);
    previous_buffer_ns_.store(previous, std::memory_order_relaxed);
    buffer_ns_.store(now_ns, std::memory_order_release);
    // No buffer for that long: the tone that was on then ends as of then, so
    // that the stall does not count in its length; it ramps down from where
    // it is.
    if (previous != 0 && now_ns - previous > StallNs) EndOpenTone(previous);

    const std::uint64_t buffer_begin = position_;
    // Where a new tone begins.  Not at the front of the first buffer after
    // Start: the end of each buffer stands for the moment it is produced,
    // and the tone begins one ramp's length after Start on that scale, so
    // the stream never gets ahead of the clock by more than a ramp.  When
    // Stop comes, the ramp-down still fits before the tone's end, and the
    // tone is exactly as long as it was on.  It also sounds a fixed time
    // after Start, whatever the phase of the buffers.  A buffer that comes
    // very late starts the tone at once.
    const std::uint64_t latest = frames + ramp_;
    for (std::size_t i = 0; i < count_; ++i) {
        Tone& tone = tones_[i];
        if (tone.begin != Unplaced) continue;
        const double ago = static_cast<double>(now_ns - tone.start_ns) * rate_ / 1e9;
        const std::uint64_t back = ago <= 0.0                              ? 0
                                   : ago >= static_cast<double>(latest) ? latest
                                                                        : static_cast<std::uint64_t>(ago);
        tone.begin = buffer_begin + latest - back;
        // Every tone but the last has been stopped, so its end is known.
        if (i > 0) tone.begin = std::max(tone.begin, tones_[i - 1].begin + tones_[i - 1].length);
    }

    const double ramp_samples = static_cast<double>(ramp_);
    for (std::uint64_t k = 0; k < frames; ++k) {
        const std::uint64_t at = buffer_begin + k;
        while (count_ > 0 && tones_[0].length != Unbounded && at >= tones_[0].begin + tones_[0].length) PopTone();
        double value = 0.0;
        if (count_ > 0 && at >= tones_[0].begin) {
            Tone& tone = tones_[0];
            const std::uint64_t n = at - tone.begin;
            if (n == 0) first_sample_ns_.store(now_ns, std::memory_order_relaxed);
            const double up = static_cast<double>(n + 1) / ramp_samples;
            const double down = static_cast<double>(tone.length - n) / ramp_samples;
            value = (tone.phase < HalfTurn ? Amplitude : -Amplitude) * std::min({1.0, up, down});
            tone.phase += tone.step;
        }
        out[k] = static_cast<std::int16_t>(value);
    }
    position_ += frames;
}

bool ToneSchedule::Quiet() const {
    for (std::size_t i = 0; i < count_; ++i) {
        const Tone& tone = tones_[i];
        if (tone.length == Unbounded || tone.begin == Unplaced || position_ < tone.begin + tone.length) return false;
    }
    return true;
}

void ToneSchedule::EndOpenTone(std::int64_t now_ns) {
    if (count_ == 0) return;
    Tone& tone = tones_[count_ - 1];
    if (tone.length != Unbounded) return;
    // Stopped just after a stall that the stream has not yet come back
    // from: the tone ends as of the stall, as the next buffer would end it.
    const std::int64_t last_buffer = buffer_ns_.load(std::memory_order_relaxed);
    if (last_buffer != 0 && now_ns - last_buffer > StallNs) now_ns = last_buffer;
    const double on = std::max(0.0, static_cast<double>(now_ns - tone.start_ns) * rate_ / 1e9);
    std::uint64_t length = static_cast<std::uint64_t>(on + 0.5);
    if (tone.begin != Unplaced && position_ > tone.begin) {
        // A device that takes its buffers faster than the clock runs can
        // have had the stream produce that much already, or come within a
        // ramp of it.  The tone then runs over and ramps down from the level
        // it has reached rather than stepping to a lower one.
        const std::uint64_t made = position_ - tone.begin;
        length = std::max(length, made + std::min(ramp_, made + 1));
    }
    tone.length = length;
}

void ToneSchedule::PopTone() {
    std::move(tones_.begin() + 1, tones_.begin() + static_cast<std::ptrdiff_t>(count_), tones_.begin());
    --count_;
}

}  // namespace sortdemo
