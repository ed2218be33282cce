// A private sound server for tests, PulseAudio or PipeWire's PulseAudio
// service, and what its sink plays.
//
// The server runs in a temporary folder of its own (sockets, runtime and
// state folders, logs), takes anonymous clients on its own socket, and has
// one sink: a pipe sink clocked by the system clock, which writes every
// sample it plays into a FIFO.  SinkStream reads that FIFO from the moment
// the server is up, so that no sample is lost in the pipe, and tells for
// every sample when the sink played it.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sortdemo::audio {

using Clock = std::chrono::steady_clock;

// The sound servers that speak PulseAudio's protocol: PulseAudio itself,
// and PipeWire with its PulseAudio service (pipewire-pulse), its session
// manager (WirePlumber) and a session bus of its own for the latter.
enum class ServerKind { PulseAudio, PipeWire };
const char* Name(ServerKind kind);

// The sink's format: one 16-bit channel at 48 kHz, the format the tone
// generator asks for, so that nothing is resampled on the way.
inline constexpr int SinkRate = 48000;

// The samples the sink played from one moment on, with the time the sink
// played each of them: sample i of samples at origin + (first + i) / rate.
struct SinkRecording {
    std::vector<std::int16_t> samples;
    std::uint64_t first = 0;   // the stream position of samples[0]
    Clock::time_point origin;  // when the sink played stream position 0
    // Samples per second of the steady clock at which the sink played: the
    // sink's rate as its own clock keeps it, which can stray from the
    // nominal rate by a few parts in ten thousand.
    double rate = SinkRate;
    // How well the times are known: the largest distance, in ms, of the
    // reads' earliest bounds from the line fitted through them.  A few
    // tenths while the reader kept up and the sink dropped nothing.
    double spread_ms = 0.0;
    // The longest wait between two reads that brought data, in ms.
    double longest_read_gap_ms = 0.0;

    // Whether the sink played at an even pace throughout: its reads lie
    // within SteadySpreadMs of the fitted line.  A step in them means the
    // server dropped or skipped samples, as PipeWire does when its own
    // cycle comes late on a busy machine; what was measured across it is
    // not what the client played.
    bool Steady() const;

    Clock::time_point TimeOf(double index) const;  // index into samples
    // The index into samples played at t (possibly outside samples).
    double IndexAt(Clock::time_point t) const;
    double Ms(double samples_count) const { return samples_count * 1000.0 / rate; }
};

// A steady sink's reads stay within a tenth of a millisecond or so of the
// line; the server's steps are a few milliseconds and more.
inline constexpr double SteadySpreadMs = 1.0;
// How often a test plays what it measures before it gives up on a sink
// that steps every time.
inline constexpr int SinkAttempts = 3;
// Says on standard output that a recording was not steady, and what the
// test does about it, then waits until the next recording's fit no longer
// sees the step.
void ReportUnsteady(ServerKind kind, const SinkRecording& r, const char* next);

// Reads the sink's FIFO on a thread of its own, keeping every sample.
//
// The pipe sink paces itself by the system clock: it keeps writing, silence
// when nothing plays, and hands each block to the FIFO when its first
// sample is due.  So each read, which comes at or after the write, gives an
// upper bound for the time its first sample was played; over a stretch of
// reads, the earliest bounds lie on a line that maps stream positions to
// times.  A sink whose reader fell behind drops what the full pipe would
// not take while its clock runs on: that shows as a step in those bounds,
// and so in SinkRecording::spread_ms.
class SinkStream {
public:
    SinkStream(const std::string& fifo, double rate);
    ~SinkStream();
    SinkStream(const SinkStream&) = delete;
    SinkStream& operator=(const SinkStream&) = delete;

    bool Reading() const { return fd_ >= 0; }
    // Waits (up to timeout) until the sink has played everything up to `to`
    // and a little more, then returns what it played from `from` to `to`.
    // Returns an empty recording on a timeout.
    SinkRecording Between(Clock::time_point from, Clock::time_point to,
                          std::chrono::milliseconds timeout = std::chrono::seconds(5));

private:
    struct Read {
        Clock::time_point at;   // when read returned
        std::uint64_t before;  // samples read before it
    };
    void Run();
    // Fits the line through the reads around [from, to]; false without
    // enough reads.
    bool FitLocked(Clock::time_point from, Clock::time_point to, SinkRecording& out) const;

    int fd_ = -1;
    int stop_pipe_[2] = {-1, -1};
    double rate_;
    mutable std::mutex mutex_;
    std::vector<std::int16_t> samples_;
    std::vector<Read> reads_;
    unsigned char odd_byte_ = 0;
    bool has_odd_byte_ = false;
    std::thread thread_;
};

// A private sound server started for a test and stopped with the object.
class PulseServer {
public:
    // Starts the server in a new folder under $TMPDIR (or /tmp), waits until
    // it takes clients and starts reading its sink.  Up() says whether that
    // worked; Error() says why not.
    explicit PulseServer(ServerKind kind = ServerKind::PulseAudio);
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    bool Up() const { return error_.empty(); }
    const std::string& Error() const { return error_; }
    // "unix:" and the socket's path, as PULSE_SERVER takes it.
    std::string Address() const;
    // The environment a client needs to reach this server and nothing else.
    std::vector<std::string> ClientEnvironment() const;
    // Points this process's libpulse and SDL at the server: every SDL audio
    // device opened from now on plays into its sink.
    void UseForThisProcess() const;
    // What the server has written to its log.
    std::string Log() const;
    SinkStream& Sink() { return *sink_; }

    // Stops every program of the server (SIGSTOP), as a server that hangs
    // would: its clients stay connected and hear nothing more.  Thaw lets
    // them go on; the server is thawed before it is stopped for good.
    void Freeze();
    void Thaw();
    // Kills every program of the server (SIGKILL), as a server that crashes:
    // its clients lose their connection, and new ones find nobody at the
    // address.  Restart starts it again at the same address, with its sink
    // read afresh; Up() and Error() then say how that went.  PulseAudio only.
    void Kill();
    void Restart();

    // Whether the server's programs (and pactl) are installed.
    static bool Installed(ServerKind kind = ServerKind::PulseAudio);

private:
    void Start();
    void StartPulseAudio(const std::string& fifo);
    void StartPipeWire(const std::string& fifo);
    // Starts a program of the server with the server's environment, its
    // output in <name>.log; false, with error_ set, if it cannot start.
    bool Spawn(const std::string& name, std::vector<std::string> args);
    // Waits until `socket_path` takes a connection; false, with error_ set,
    // if a program of the server ends first or 15 s pass.
    bool WaitForSocket(const std::string& socket_path, const std::string& what);
    // Whether a program of the server has ended; if so error_ says which.
    bool AnExited();
    // Runs pactl against the server and returns its exit status; `output`
    // gets what it printed, on either stream, without the final newline.
    int Pactl(std::vector<std::string> args, std::string* output = nullptr);
    void Stop();

    ServerKind kind_;
    std::string dir_;
    std::string error_;
    std::vector<std::string> environment_;  // the server programs'
    std::vector<std::pair<std::string, pid_t>> programs_;  // in the order started
    std::unique_ptr<SinkStream> sink_;
};

}  // namespace sortdemo::audio
