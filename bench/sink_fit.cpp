// How well the sink reader's times fit what a private sound server played:
// twelve 60 ms bursts written to pacat at known times, 250 to 324 ms apart,
// in a stream kept going with silence as a program's would be, on private
// PulseAudio and PipeWire servers.  For each server it prints how long after
// its writing each burst was played, the sink's rate by the steady clock,
// and how far the reads stray from the fitted line; and whether the
// targets are met: every burst played after it was written (the times are
// not early) and within 120 ms (not late), whole to the sample, the whole
// run as long as it was written to 15 ms, and the rate within 0.1%.
// Every figure that can be had is printed; the exit status is 1 only when
// one misses its target.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/pulse_client.h"
#include "tests/support/pulse_server.h"
#include "tests/support/tone_analysis.h"

namespace {

using namespace sortdemo::audio;

constexpr double Rate = SinkRate;
constexpr double LateTargetMs = 120.0;
constexpr double SpanTargetMs = 15.0;
constexpr double RateTarget = 0.001;

double MsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

bool Target(const char* what, ServerKind kind, bool met) {
    std::printf("target: %s on %s: %s\n", what, Name(kind), met ? "met" : "MISSED");
    return met;
}

// Returns false only when a figure misses its target; a server that is not
// there gives no figures.
bool Fit(ServerKind kind) {
    if (!PulseServer::Installed(kind)) {
        std::printf("%s: no figures, it is not installed\n", Name(kind));
        return true;
    }
    PulseServer server(kind);
    if (!server.Up()) {
        std::printf("%s: no figures, its private server did not start: %s\n", Name(kind), server.Error().c_str());
        return true;
    }
    // 5 ms a piece, each written 30 ms before its time comes, so that a
    // busy machine does not let pacat run dry.
    constexpr int PieceMs = 5;
    const std::size_t piece = static_cast<std::size_t>(Rate) * PieceMs / 1000;
    std::vector<std::int16_t> burst;
    AppendSquareTone(burst, 1000, 60, Rate);
    std::vector<int> burst_at;  // in pieces
    for (int at = 60, i = 0; i < 12; ++i, at += (250 + 37 * (i % 3)) / PieceMs) burst_at.push_back(at);
    // A stream of silence as well, for the whole run and with the same
    // latency: between runs the sink keeps writing, and PipeWire's cycle
    // keeps its length when the bursts' stream comes and goes.
    const std::vector<std::string> stream = {"pacat", "--raw", "--format=s16le", "--rate=48000", "--channels=1",
                                             "--latency-msec=50"};
    std::vector<std::string> silent_stream = stream;
    silent_stream.push_back("/dev/zero");
    Client silence(server, silent_stream);
    if (!silence.Started()) {
        std::printf("%s: no figures, pacat did not start\n", Name(kind));
        return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    SinkRecording r;
    std::vector<Span> found;
    std::vector<Clock::time_point> written;
    std::vector<double> late;  // ms from each burst's writing to its playing
    // The server on a busy machine may break a burst, though pacat had it
    // in time, or move how far behind it plays, by some 20 ms on PipeWire:
    // a run where it did, or where the sink did not keep its pace, is run
    // again.
    const auto server_kept_up = [&] {
        if (!r.Steady() || found.size() != written.size()) return false;
        return *std::max_element(late.begin(), late.end()) - *std::min_element(late.begin(), late.end()) <= 15.0;
    };
    for (int attempt = 1; attempt <= SinkAttempts && (attempt == 1 || !server_kept_up()); ++attempt) {
        if (attempt > 1 && !r.Steady()) ReportUnsteady(kind, r, "the bursts play again");
        if (attempt > 1 && r.Steady() && found.size() != written.size())
            std::printf("%s: the server broke a burst (%zu tones for %zu); the bursts play again\n", Name(kind),
                        found.size(), written.size());
        else if (attempt > 1 && r.Steady())
            std::printf("%s: the server moved its queue (bursts played %.2f to %.2f ms late); the bursts play again\n",
                        Name(kind), *std::min_element(late.begin(), late.end()),
                        *std::max_element(late.begin(), late.end()));
        Client pacat(server, stream, true);
        if (!pacat.Started()) {
            std::printf("%s: no figures, pacat did not start\n", Name(kind));
            return true;
        }
        written.clear();
        const Clock::time_point from = Clock::now();
        const Clock::time_point start = from + std::chrono::milliseconds(100);
        std::size_t next = 0;
        for (int k = 0; k <= burst_at.back() + 80; ++k) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(PieceMs * k - 30));
            std::vector<std::int16_t> samples(piece, 0);
            if (next < burst_at.size() && k >= burst_at[next]) {
                const std::size_t offset = static_cast<std::size_t>(k - burst_at[next]) * piece;
                if (offset == 0) written.push_back(Clock::now());
                for (std::size_t n = 0; n < piece && offset + n < burst.size(); ++n) samples[n] = burst[offset + n];
                if (offset + piece >= burst.size()) ++next;
            }
            if (!pacat.Write(samples)) break;
        }
        r = server.Sink().Between(from, Clock::now());
        pacat.CloseInput();
        pacat.Wait();
        found = FindTones(r.samples);
        late.clear();
        for (std::size_t i = 0; i < std::min(found.size(), written.size()); ++i)
            late.push_back(MsBetween(written[i], r.TimeOf(static_cast<double>(found[i].first))));
    }
    if (!r.Steady()) {
        std::printf("%s: no figures, the sink's timing stepped every time (%.2f ms): it dropped samples\n", Name(kind),
                    r.spread_ms);
        return Target("a steady sink", kind, false);
    }
    bool met = Target("every burst played", kind, found.size() == written.size());
    if (found.size() != written.size()) return false;
    bool whole = true;
    for (const Span& tone : found) whole = whole && tone.Length() == burst.size();
    std::vector<double> sorted = late;
    std::sort(sorted.begin(), sorted.end());
    const double played_span = r.Ms(static_cast<double>(found.back().first - found.front().first));
    const double written_span = MsBetween(written.front(), written.back());
    std::printf("%s, pacat bursts: played %.2f to %.2f ms after they were written (median %.2f)\n", Name(kind),
                sorted.front(), sorted.back(), sorted[sorted.size() / 2]);
    std::printf("%s: first to last burst %.2f ms as played, %.2f ms as written; sink rate %.2f Hz, "
                "timing spread %.3f ms\n",
                Name(kind), played_span, written_span, r.rate, r.spread_ms);
    met = Target("no burst played before it was written", kind, sorted.front() >= 0.0) && met;
    met = Target("every burst played within 120 ms", kind, sorted.back() < LateTargetMs) && met;
    met = Target("every burst whole to the sample", kind, whole) && met;
    met = Target("the run as long as written, to 15 ms", kind, std::fabs(played_span - written_span) <= SpanTargetMs) &&
          met;
    met = Target("the sink's rate within 0.1%", kind, std::fabs(r.rate - Rate) <= Rate * RateTarget) && met;
    return met;
}

}  // namespace

int main() {
    bool met = true;
    for (ServerKind kind : {ServerKind::PulseAudio, ServerKind::PipeWire}) met = Fit(kind) && met;
    return met ? 0 : 1;
}
