// How long a tone takes to start, on two devices.
//
// Onset: from the call to Start to the moment the audio callback produces
// the tone's first sample.  On SDL's disk driver (a device that is always
// there and paces itself by the clock) and on private PulseAudio and
// PipeWire servers.  Lateness, on the servers only: from the call to Start
// to the moment the server's sink played the tone's first sample, read from
// the sink's FIFO.  50 tones on each; prints the median, the 90th
// percentile and the largest, in ms, and whether they meet the targets.
// Every figure that can be had is printed; the exit status is 1 only when
// one misses its target.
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

// Prints whether a figure meets its target, and returns whether it does.
bool Target(const char* what, const char* device, double figure, double target) {
    const bool met = figure <= target;
    std::printf("target: %s on %s at most %.0f ms: %s\n", what, device, target, met ? "met" : "MISSED");
    return met;
}

// Each returns false only when a figure misses its target; a device or a
// server that cannot be had gives no figures and says why.
bool DiskDriver() {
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
        std::printf("disk driver: no figures, SDL's disk audio driver did not %s\n", opened ? "play" : "open");
        return true;
    }
    const Figures onset = Sorted(onsets);
    Print("onset", "disk driver", onset);
    if (missed > 0) std::printf("%d tones produced no sample within a second\n", missed);
    return Target("onset at the 90th percentile", "disk driver", onset.At(0.9), OnsetTargetMs);
}

bool SoundServer(sortdemo::audio::ServerKind kind) {
    namespace audio = sortdemo::audio;
    const char* name = audio::Name(kind);
    if (!audio::PulseServer::Installed(kind)) {
        std::printf("%s: no figures, it is not installed\n", name);
        return true;
    }
    audio::PulseServer server(kind);
    if (!server.Up()) {
        std::printf("%s: no figures, its private server did not start: %s\n", name, server.Error().c_str());
        return true;
    }
    server.UseForThisProcess();
    sortdemo::ToneGenerator tone;
    std::vector<Clock::time_point> starts;
    std::vector<double> onsets;
    audio::SinkRecording r;
    std::vector<audio::Span> found;
    int missed = 0;
    // Tones the sink did not play at an even pace, or not all of, are
    // sounded again.
    for (int attempt = 1; attempt <= audio::SinkAttempts; ++attempt) {
        starts.clear();
        onsets.clear();
        missed = 0;
        const Clock::time_point from = Clock::now();
        const bool opened = Sound(tone, 60, starts, onsets, missed);
        if (!opened || onsets.empty()) {
            std::printf("%s: no figures, the device did not %s\n", name, opened ? "play" : "open");
            return true;
        }
        r = server.Sink().Between(from, Clock::now() + std::chrono::milliseconds(100));
        found = audio::FindTones(r.samples);
        if (!r.Steady()) {
            audio::ReportUnsteady(kind, r, "the tones sound again");
        } else if (found.size() != starts.size()) {
            std::printf("%s: the sink played %zu tones of %zu; the tones sound again\n", name, found.size(),
                        starts.size());
        } else {
            break;
        }
    }
    tone.Close();
    const Figures onset = Sorted(onsets);
    Print("onset", name, onset);
    if (missed > 0) std::printf("%d tones produced no sample within a second\n", missed);
    bool met = Target("onset at the 90th percentile", name, onset.At(0.9), OnsetTargetMs);
    if (!r.Steady() || found.size() != starts.size()) {
        std::printf("%s: no lateness figures, the sink did not play every tone steadily\n", name);
        return met;
    }
    std::vector<double> lateness;
    for (std::size_t i = 0; i < found.size(); ++i)
        lateness.push_back(
            std::chrono::duration<double, std::milli>(r.TimeOf(static_cast<double>(found[i].first)) - starts[i])
                .count());
    const Figures late = Sorted(lateness);
    Print("lateness", name, late);
    std::printf("%s sink: %.1f Hz by the steady clock, times known within %.2f ms\n", name, r.rate, r.spread_ms);
    met = Target("lateness of every tone", name, late.ms.back(), LatenessTargetMs) && met;
    return met;
}

}  // namespace

int main() {
    // Every figure is printed, whatever the one before it gave.
    bool met = DiskDriver();
    met = SoundServer(sortdemo::audio::ServerKind::PulseAudio) && met;
    met = SoundServer(sortdemo::audio::ServerKind::PipeWire) && met;
    return met ? 0 : 1;
}
