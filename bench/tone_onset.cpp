// How long a tone takes to start: from the call to Start to the moment the
// audio callback produces the tone's first sample, over 50 tones on SDL's
// disk driver (a device that is always there and paces itself by the
// clock).  Prints the median, the 90th percentile and the largest, in ms.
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

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Tones = 50;

}  // namespace

int main() {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("tone_onset_" + std::to_string(getpid()) + ".raw")).string();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);

    sortdemo::ToneGenerator tone;
    if (!tone.Open()) {
        std::fprintf(stderr, "bench_tone_onset: SDL's disk audio driver did not open\n");
        return 1;
    }
    std::vector<double> onsets_ms;
    int missed = 0;
    for (int i = 0; i < Tones; ++i) {
        // Off-beat gaps, so that Start falls at every point of the buffer.
        std::this_thread::sleep_for(std::chrono::microseconds(7000 + 1370 * (i % 7)));
        const auto start = Clock::now();
        tone.Start(1000);
        const auto give_up = start + std::chrono::seconds(1);
        while (tone.FirstSampleTime() < start && Clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        if (tone.FirstSampleTime() < start) {
            ++missed;
        } else {
            onsets_ms.push_back(std::chrono::duration<double, std::milli>(tone.FirstSampleTime() - start).count());
        }
        std::this_thread::sleep_until(start + std::chrono::milliseconds(20));
        tone.Stop();
    }
    tone.Close();
    std::filesystem::remove(path);

    if (onsets_ms.empty()) {
        std::fprintf(stderr, "bench_tone_onset: no tone started\n");
        return 1;
    }
    std::sort(onsets_ms.begin(), onsets_ms.end());
    const auto at = [&](double fraction) {
        return onsets_ms[static_cast<std::size_t>(fraction * static_cast<double>(onsets_ms.size() - 1) + 0.5)];
    };
    std::printf("tone onset over %zu tones: median %.2f ms, 90th percentile %.2f ms, max %.2f ms\n",
                onsets_ms.size(), at(0.5), at(0.9), onsets_ms.back());
    if (missed > 0) std::printf("%d tones produced no sample within a second\n", missed);
    return 0;
}
