// Finding the tones in a recording of 16-bit mono samples, and measuring
// each one: where it begins and ends, how loud, what pitch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sortdemo::audio {

// One tone, as sample indices into its recording.
struct Span {
    std::size_t first = 0, last = 0;            // its first and last non-zero sample
    std::size_t loud_first = 0, loud_last = 0;  // where it is above half the loudest level
    std::size_t Length() const { return last - first + 1; }
};

// How late a thread can wake on a busy machine, in ms: the program's pause
// (the pause after it catches up, so a tone that runs long is followed by
// one as much shorter), or its audio thread (which then catches up with
// the sound server's queue, and makes that much of a tone ahead of the
// clock: the tone runs over).  The allowance for either in a tone's length
// and lateness.
inline constexpr double LateWakeMs = 10.0;

inline int Level(std::int16_t sample) { return sample < 0 ? -sample : sample; }

// Each tone is one stretch above half the loudest level of the recording.
// From there it reaches out over its ramps for as long as the level keeps
// falling without reaching zero, so tones that follow one another without
// a gap part at the bottom of the dip between them.
std::vector<Span> FindTones(const std::vector<std::int16_t>& s);

// The pitch in hertz, from the changes of sign over the steady part, each
// half a period; 3 ms are left out at either end.  0 for a tone too short
// to measure.
double Frequency(const std::vector<std::int16_t>& s, const Span& tone, double rate);

// The level in the middle of the tone.
int SteadyLevel(const std::vector<std::int16_t>& s, const Span& tone);

// What is wrong with the tone's edges, or empty: they must rise and fall
// gradually, the first and last half millisecond well below the tone's
// level, and no sample of the first and last 1.5 ms moving by more than a
// twentieth of it.
std::string ClickAtEdges(const std::vector<std::int16_t>& s, const Span& tone, double rate);

// Synthesises what the tone generator plays: a square wave at a quarter of
// full scale, ramped up and down over `ramp_ms` inside its length.  For
// testing the analysis and the recorder on known signals.
void AppendSquareTone(std::vector<std::int16_t>& out, double hz, double ms, double rate, double ramp_ms = 2.0);
void AppendSilence(std::vector<std::int16_t>& out, double ms, double rate);

// A mono 16-bit WAV file of the samples.
bool WriteWav(const std::string& path, const std::vector<std::int16_t>& samples, int rate);

}  // namespace sortdemo::audio
