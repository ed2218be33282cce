// How long a tone takes to start, on two devices.
//
// Onset: from the call to Start to the moment the audio callback produces
// the tone's first sample.  On SDL's disk driver (a device that is always
// there and paces itself by the clock) and on private PulseAudio and
// PipeWire servers.  Lateness, on the servers only: from the call to Start
// to the moment the server's sink played the tone's first sample, read from
// the sink's FIFO.  50 tones on each; prints the median, the 90th
// percentile and the largest, in ms, and whether they meet the targets.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "console/tone.h"
#include "tests/support/pulse_server.h"
#include "tests/support/tone_analysis.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Tones = 50;
constexpr double OnsetTargetMs = 20.0;     // at the 90th percentile
constexpr double LatenessTargetMs = 30.0;  // for every tone

struct Figures {
    std::vector<double> ms;
    double At(double fraction) const {
        return ms[static_cast<std::size_t>(fraction * static_cast<double>(ms.size() - 1) + 0.5)];
    }
};

Figures Sorted(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return Figures{std::move(ms)};
}

void Print(const char* what, const char* device, const Figures& f) {
    std::printf("%-9s %-11s over %2zu tones: median %6.2f ms, 90th percentile %6.2f ms, max %6.2f ms\n", what, device,
                f.ms.size(), f.At(0.5), f.At(0.9), f.ms.back());
}

// Sounds the tones and notes when each was started and when its first
// sample was produced.  Returns false when the device did not open.
bool Sound(sortdemo::ToneGenerator& tone, int length_ms, std::vector<Clock::time_point>& starts,
           std::vector<double>& onsets_ms, int& missed) {
    if (!tone.Open()) return false;
    for (int i = 0; i < Tones; ++i) {
        // Off-beat gaps, so that Start falls at every point of the buffer.
        std::this_thread::sleep_for(std::chrono::microseconds(7000 + 1370 * (i % 7)));
        const auto start = Clock::now();
        tone.Start(1000);
        starts.push_back(start);
        const auto give_up = start + std::chrono::seconds(1);
        while (tone.FirstSampleTime() < start && Clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        if (tone.FirstSampleTime() < start) {
            ++missed;
        } else {
            onsets_ms.push_back(std::chrono::duration<double, std::milli>(tone.FirstSampleTime() - start).count());
        }
        std::this_thread::sleep_until(start + std::chrono::milliseconds(length_ms));
        tone.Stop();
    }
    return true;
}

int DiskDriver() {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("tone_onset_" + std::to_string(getpid()) + ".raw")).string();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    sortdemo::ToneGenerator tone;
    std::vector<Clock::time_point> starts;
    std::vector<double> onsets;
    int missed = 0;
    const bool opened = Sound(tone, 20, starts, onsets, missed);
    tone.Close();
    std::filesystem::remove(path);
    if (!opened || onsets.empty()) {
        std::fprintf(stderr, "bench_tone_onset: SDL's disk audio driver did not %s\n", opened ? "play" : "open");
        return 1;
    }
    Print("onset", "disk driver", Sorted(onsets));
    if (missed > 0) std::printf("%d tones produced no sample within a second\n", missed);
    return 0;
}

int SoundServer(sortdemo::audio::ServerKind kind) {
    const char* name = sortdemo::audio::Name(kind);
    if (!sortdemo::audio::PulseServer::Installed(kind)) {
        std::printf("%s is not installed: no figures for it\n", name);
        return 0;
    }
    sortdemo::audio::PulseServer server(kind);
    if (!server.Up()) {
        std::fprintf(stderr, "bench_tone_onset: no private %s server: %s\n", name, server.Error().c_str());
        return 1;
    }
    server.UseForThisProcess();
    sortdemo::ToneGenerator tone;
    std::vector<Clock::time_point> starts;
    std::vector<double> onsets;
    int missed = 0;
    const Clock::time_point from = Clock::now();
    const bool opened = Sound(tone, 60, starts, onsets, missed);
    const Clock::time_point to = Clock::now() + std::chrono::milliseconds(100);
    if (!opened || onsets.empty()) {
        std::fprintf(stderr, "bench_tone_onset: the %s device did not %s\n", name, opened ? "play" : "open");
        return 1;
    }
    const sortdemo::audio::SinkRecording r = server.Sink().Between(from, to);
    const std::vector<sortdemo::audio::Span> found = sortdemo::audio::FindTones(r.samples);
    tone.Close();
    if (found.size() != starts.size()) {
        std::fprintf(stderr, "bench_tone_onset: the %s sink played %zu tones of %zu\n", name, found.size(),
                     starts.size());
        return 1;
    }
    std::vector<double> lateness;
    for (std::size_t i = 0; i < found.size(); ++i)
        lateness.push_back(
            std::chrono::duration<double, std::milli>(r.TimeOf(static_cast<double>(found[i].first)) - starts[i])
                .count());
    const Figures onset = Sorted(onsets), late = Sorted(lateness);
    Print("onset", name, onset);
    Print("lateness", name, late);
    if (missed > 0) std::printf("%d tones produced no sample within a second\n", missed);
    std::printf("%s sink: %.1f Hz by the steady clock, times known within %.2f ms\n", name, r.rate, r.spread_ms);
    std::printf("targets: onset at most %.0f ms at the 90th percentile: %s; lateness at most %.0f ms: %s\n",
                OnsetTargetMs, onset.At(0.9) <= OnsetTargetMs ? "met" : "MISSED", LatenessTargetMs,
                late.ms.back() <= LatenessTargetMs ? "met" : "MISSED");
    return 0;
}

}  // namespace

int main() {
    const int disk = DiskDriver();
    const int pulse = SoundServer(sortdemo::audio::ServerKind::PulseAudio);
    const int pipewire = SoundServer(sortdemo::audio::ServerKind::PipeWire);
    return disk != 0 || pulse != 0 || pipewire != 0 ? 1 : 0;
}
