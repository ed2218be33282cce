/*
 * Measures tones in 16-bit samples and makes test signals to measure. FindTones cuts a recording
 * into spans, each with a loud core and the outer ends of its ramps, and the other measurements
 * take such a span together with the same samples. Frequency and SteadyLevel work on the core,
 * ClickAtEdges on the ramps. The Append functions build signals at the end of a vector, and
 * WriteWav stores one as a file.
 */
#include "tests/support/tone_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace sortdemo::audio {

std::vector<Span> FindTones(const std::vector<std::int16_t>& s) {
    int peak = 0;
    for (std::int16_t sample : s) peak = std::max(peak, Level(sample));
    std::vector<Span> tones;
    // In pure silence every sample would pass the half-peak test below, making one long tone of
    // it.
    if (peak == 0) return tones;
    for (std::size_t i = 0; i < s.size();) {
        if (2 * Level(s[i]) < peak) {
            ++i;
            continue;
        }
        Span span;
        span.loud_first = i;
        while (i < s.size() && 2 * Level(s[i]) >= peak) ++i;
        span.loud_last = i - 1;
        span.first = span.loud_first;
        // Walks outwards from the core while the level strictly falls and is not zero. With a peak
        // of 8192 and levels 0, 10, 200, 5000, the core starts at 5000 and the tone at 10.
        while (span.first > 0 && s[span.first - 1] != 0 && Level(s[span.first - 1]) < Level(s[span.first]))
            --span.first;
        span.last = span.loud_last;
        while (span.last + 1 < s.size() && s[span.last + 1] != 0 && Level(s[span.last + 1]) < Level(s[span.last]))
            ++span.last;
        tones.push_back(span);
    }
    return tones;
}

double Frequency(const std::vector<std::int16_t>& s, const Span& tone, double rate) {
    // Leaves out 3 ms at each end of the core, 144 samples at 48 kHz; a core too short for that
    // gives 0.
    const auto margin = static_cast<std::size_t>(3.0 * rate / 1000.0);
    if (tone.loud_last < tone.loud_first + 2 * margin + 2) return 0.0;
    const std::size_t from = tone.loud_first + margin, to = tone.loud_last - margin;
    std::size_t first_change = 0, last_change = 0, changes = 0;
    for (std::size_t i = from + 1; i <= to; ++i) {
        if ((s[i] < 0) == (s[i - 1] < 0)) continue;
        if (changes++ == 0) first_change = i;
        last_change = i;
    }
    if (changes < 2) return 0.0;
    // A period has two sign changes, so n changes span n - 1 half periods. At 48 kHz, 5 changes
    // over 200 samples give 4 / 2 / (200 / 48000) = 480 Hz. Timing from change to change keeps
    // cut-off half periods at the ends out of the result.
    return static_cast<double>(changes - 1) / 2.0 / (static_cast<double>(last_change - first_change) / rate);
}

int SteadyLevel(const std::vector<std::int16_t>& s, const Span& tone) {
    // One sample from the middle is enough for a square wave, whose level is constant between the
    // ramps.
    return Level(s[(tone.loud_first + tone.loud_last) / 2]);
}

// Returns an empty string when both edges pass, otherwise a description of the first check that
// failed.
std::string ClickAtEdges(const std::vector<std::int16_t>& s, const Span& tone, double rate) {
    const int level = SteadyLevel(s, tone);
    const auto half_ms = static_cast<std::size_t>(0.5 * rate / 1000.0);
    const auto ramp = static_cast<std::size_t>(1.5 * rate / 1000.0);
    if (tone.Length() < 2 * ramp + 2) return "too short to have ramps";
    int start_max = 0, end_max = 0, largest_step = 0;
    for (std::size_t k = 0; k < half_ms; ++k) {
        start_max = std::max(start_max, Level(s[tone.first + k]));
        end_max = std::max(end_max, Level(s[tone.last - k]));
    }
    for (std::size_t k = 0; k < ramp; ++k) {
        // Both lines measure the rise towards the middle of the tone; a drop is negative and never
        // counts.
        largest_step = std::max(largest_step, Level(s[tone.first + k + 1]) - Level(s[tone.first + k]));
        largest_step = std::max(largest_step, Level(s[tone.last - k - 1]) - Level(s[tone.last - k]));
    }
    char text[200];
    if (Level(s[tone.first]) >= level / 20 || Level(s[tone.last]) >= level / 20) {
        std::snprintf(text, sizeof text, "starts at %d or ends at %d, of a level of %d", Level(s[tone.first]),
                      Level(s[tone.last]), level);
        return text;
    }
    // For a level of 8192 the limit is 2867. A linear 2 ms ramp gets to about a quarter, 2048, in
    // half a millisecond and passes; a much steeper one does not.
    if (start_max >= level * 35 / 100 || end_max >= level * 35 / 100) {
        std::snprintf(text, sizeof text, "reaches %d in its first or %d in its last half millisecond, of %d",
                      start_max, end_max, level);
        return text;
    }
    if (largest_step >= level / 20) {
        std::snprintf(text, sizeof text, "moves by %d from one sample to the next in a ramp, of %d", largest_step,
                      level);
        return text;
    }
    return {};
}

void AppendSquareTone(std::vector<std::int16_t>& out, double hz, double ms, double rate, double ramp_ms) {
    const auto length = static_cast<std::size_t>(std::lround(ms * rate / 1000.0));
    // At least one sample, so that a ramp of 0 ms gives full gain from the start instead of a
    // division by zero.
    const double ramp = std::max(1.0, ramp_ms * rate / 1000.0);
    for (std::size_t n = 0; n < length; ++n) {
        const double phase = std::fmod(static_cast<double>(n) * hz / rate, 1.0);
        // The smallest of full gain, the rise and the fall, so a tone shorter than two ramps never
        // gets to full level. With a ramp of 96 samples the first sample is 8192 / 96, cut to 85:
        // quiet, but not zero, so FindTones can tell it from silence.
        const double gain =
            std::min({1.0, static_cast<double>(n + 1) / ramp, static_cast<double>(length - n) / ramp});
        out.push_back(static_cast<std::int16_t>((phase < 0.5 ? 8192.0 : -8192.0) * gain));
    }
}

void AppendSilence(std::vector<std::int16_t>& out, double ms, double rate) {
    out.insert(out.end(), static_cast<std::size_t>(std::lround(ms * rate / 1000.0)), 0);
}

bool WriteWav(const std::string& path, const std::vector<std::int16_t>& samples, int rate) {
    std::ofstream out(path, std::ios::binary);
    // Writes the low byte first, as WAV requires, whatever the machine's own byte order.
    const auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.put(static_cast<char>(v >> (8 * i) & 0xff));
    };
    const auto put16 = [&](std::uint16_t v) {
        out.put(static_cast<char>(v & 0xff));
        out.put(static_cast<char>(v >> 8));
    };
    const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 36 of the 44 header bytes, plus the data.
    put32(36 + data_bytes);
    out.write("WAVEfmt ", 8);
    put32(16);
    put16(1);  // PCM
    put16(1);  // mono
    put32(static_cast<std::uint32_t>(rate));
    put32(static_cast<std::uint32_t>(rate) * 2);
    put16(2);
    put16(16);
    out.write("data", 4);
    put32(data_bytes);
    for (std::int16_t v : samples) put16(static_cast<std::uint16_t>(v));
    return static_cast<bool>(out);
}

}  // namespace sortdemo::audio
