#include "tests/support/pulse_server.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace sortdemo::audio {

namespace {

// 1 MiB of pipe is ten seconds of the sink's stream: far more than the
// reader ever falls behind.
constexpr int PipeBytes = 1 << 20;

// Real-time priorities, where the machine grants them (root, or an
// rtprio limit): the reader of the sink's FIFO above PulseAudio, whose pipe
// sink otherwise runs at an ordinary priority and falls behind on a busy
// machine (a sound card's sink would not).  PipeWire makes its own threads
// real-time.
constexpr int ReaderPriority = 20;
constexpr int ServerPriority = 10;

// How far before and after the stretch asked for the reads are fitted.
constexpr auto LookBack = std::chrono::seconds(1);

// Reads this soon after the previous one carry the rest of the same block.
constexpr auto BlockGap = std::chrono::microseconds(500);

std::chrono::nanoseconds SamplesToNs(double samples, double rate) {
    return std::chrono::nanoseconds(static_cast<std::int64_t>(std::llround(samples * 1e9 / rate)));
}

bool CanConnect(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

}  // namespace

bool SinkRecording::Steady() const { return !samples.empty() && spread_ms < SteadySpreadMs; }

void ReportUnsteady(ServerKind kind, const SinkRecording& r, const char* next) {
    if (r.samples.empty())
        std::printf("%s: the sink's stream stopped; %s\n", Name(kind), next);
    else
        std::printf("%s: the sink's times stray %.2f ms from an even pace (the server dropped samples); %s\n",
                    Name(kind), r.spread_ms, next);
    std::fflush(stdout);
    // A recording's line looks a second back before its stretch: the next
    // one starts once the step is out of its sight.
    std::this_thread::sleep_for(LookBack + std::chrono::milliseconds(200));
}

Clock::time_point SinkRecording::TimeOf(double index) const {
    return origin + SamplesToNs(static_cast<double>(first) + index, rate);
}

double SinkRecording::IndexAt(Clock::time_point t) const {
    return std::chrono::duration<double>(t - origin).count() * rate - static_cast<double>(first);
}

// --- SinkStream ---

SinkStream::SinkStream(const std::string& fifo, double rate) : rate_(rate) {
    // The sink holds the FIFO open for writing, so this open neither blocks
    // nor sees an end of file.
    fd_ = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return;
    fcntl(fd_, F_SETPIPE_SZ, PipeBytes);
    if (pipe2(stop_pipe_, O_CLOEXEC) != 0) {
        close(fd_);
        fd_ = -1;
        return;
    }
    // What sat in the pipe before now may have overflowed it: start afresh.
    char scratch[65536];
    while (read(fd_, scratch, sizeof scratch) > 0) {
    }
    thread_ = std::thread([this] {
        // Read promptly on a busy machine, where it may; the times of the
        // reads are the measure.
        sched_param param{};
        param.sched_priority = ReaderPriority;
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
        Run();
    });
}

SinkStream::~SinkStream() {
    if (thread_.joinable()) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t n = write(stop_pipe_[1], &byte, 1);
        thread_.join();
    }
    for (int fd : {fd_, stop_pipe_[0], stop_pipe_[1]})
        if (fd >= 0) close(fd);
}

void SinkStream::Run() {
    std::vector<unsigned char> buffer(65536);
    for (;;) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
        if (poll(fds, 2, 1000) < 0 && errno != EINTR) return;
        if (fds[1].revents != 0) return;
        const ssize_t n = read(fd_, buffer.data(), buffer.size());
        const Clock::time_point at = Clock::now();
        if (n <= 0) {
            if (n == 0 || (errno != EAGAIN && errno != EINTR)) return;  // the sink is gone
            continue;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        const std::uint64_t before = samples_.size();
        std::size_t k = 0;
        const auto bytes = static_cast<std::size_t>(n);
        if (has_odd_byte_) {
            samples_.push_back(static_cast<std::int16_t>(odd_byte_ | buffer[0] << 8));
            has_odd_byte_ = false;
            k = 1;
        }
        for (; k + 1 < bytes; k += 2) samples_.push_back(static_cast<std::int16_t>(buffer[k] | buffer[k + 1] << 8));
        if (k < bytes) {
            odd_byte_ = buffer[k];
            has_odd_byte_ = true;
        }
        reads_.push_back(Read{at, before});
    }
}

bool SinkStream::FitLocked(Clock::time_point from, Clock::time_point to, SinkRecording& out) const {
    // A second either side, in stretches of 200 ms; in each, the read that
    // came soonest after its samples were due.  Not across a pause in the
    // reads outside [from, to], though: PipeWire's sink writes only while a
    // stream plays, and starts afresh with the next one, which for the line
    // is a step.
    Clock::time_point low = from - LookBack, high = to + LookBack;
    constexpr auto Idle = std::chrono::milliseconds(100);
    for (std::size_t i = 1; i < reads_.size(); ++i) {
        const Clock::time_point before = reads_[i - 1].at, at = reads_[i].at;
        if (at - before < Idle) continue;
        if (at <= from && at > low) low = at;
        if (before >= to && before < high) high = before;
    }
    constexpr auto Stretch = std::chrono::milliseconds(200);
    const double ns_per_sample = 1e9 / rate_;
    struct Point {
        double n = 0.0, offset_ns = 0.0;
    };
    std::vector<Point> points;
    std::int64_t stretch = -1;
    const Read* previous = nullptr;
    double longest_gap = 0.0;
    for (const Read& r : reads_) {
        if (r.at < low || r.at > high) continue;
        const Read* before = previous;
        previous = &r;
        if (before == nullptr) continue;
        if (r.at >= from && before->at <= to)
            longest_gap = std::max(longest_gap, std::chrono::duration<double, std::milli>(r.at - before->at).count());
        // Only reads that begin a block: the sink writes each block in
        // pieces, all at once, and a read that takes up a later piece would
        // put the time of its first sample too early by up to a block.
        if (r.at - before->at < BlockGap) continue;
        const double n = static_cast<double>(r.before);
        const double offset = static_cast<double>(std::chrono::nanoseconds(r.at - low).count()) - n * ns_per_sample;
        const std::int64_t s = (r.at - low) / Stretch;
        if (s != stretch) {
            points.push_back(Point{n, offset});
            stretch = s;
        } else if (offset < points.back().offset_ns) {
            points.back() = Point{n, offset};
        }
    }
    // Least squares: offset = a + slope * (n - mean n).
    struct Line {
        double mean_n = 0.0, mean_offset = 0.0, slope = 0.0;
        double At(double n) const { return mean_offset + slope * (n - mean_n); }
    };
    const auto fit = [](const std::vector<Point>& pts) {
        Line line;
        for (const Point& p : pts) {
            line.mean_n += p.n;
            line.mean_offset += p.offset_ns;
        }
        line.mean_n /= static_cast<double>(pts.size());
        line.mean_offset /= static_cast<double>(pts.size());
        double sxy = 0.0, sxx = 0.0;
        for (const Point& p : pts) {
            sxy += (p.n - line.mean_n) * (p.offset_ns - line.mean_offset);
            sxx += (p.n - line.mean_n) * (p.n - line.mean_n);
        }
        line.slope = sxx > 0.0 ? sxy / sxx : 0.0;
        return line;
    };
    // The line most reads keep to, whatever a few of them do: the median of
    // the slopes between every two, through the median offset.
    const auto median = [](std::vector<double> values) {
        std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
        return values[values.size() / 2];
    };
    const auto robust_fit = [&](const std::vector<Point>& pts) {
        Line line = fit(pts);
        std::vector<double> slopes, offsets;
        for (std::size_t i = 0; i < pts.size(); ++i)
            for (std::size_t j = i + 1; j < pts.size(); ++j)
                if (pts[j].n != pts[i].n) slopes.push_back((pts[j].offset_ns - pts[i].offset_ns) / (pts[j].n - pts[i].n));
        if (slopes.empty()) return line;
        line.slope = median(slopes);
        for (const Point& p : pts) offsets.push_back(p.offset_ns - line.slope * (p.n - line.mean_n));
        line.mean_offset = median(offsets);
        return line;
    };
    // A read can also come early for its place in the stream: a sink that
    // wakes late writes the next blocks at once, ahead of their time, and a
    // reader held up between them counts each as a block of its own.  Such
    // reads come in a short run, and the reads after it are back on the
    // line: they are left out, and the line fitted again.  A step, where the
    // server dropped samples, moves every read after it, never comes back,
    // and stays in the spread.
    constexpr double Close = SteadySpreadMs * 1e6 / 2;
    constexpr std::size_t LongestRun = 3;  // reads, 600 ms
    if (points.size() < 3) return false;
    Line line = robust_fit(points);
    for (int pass = 0; pass < 3; ++pass) {
        std::vector<bool> close(points.size());
        for (std::size_t i = 0; i < points.size(); ++i)
            close[i] = std::abs(points[i].offset_ns - line.At(points[i].n)) <= Close;
        std::vector<Point> kept;
        for (std::size_t i = 0; i < points.size();) {
            std::size_t end = i;
            while (end < points.size() && !close[end]) ++end;
            const bool transient = end > i && i > 0 && end < points.size() && end - i <= LongestRun;
            if (end == i) ++end;
            if (!transient) kept.insert(kept.end(), points.begin() + static_cast<std::ptrdiff_t>(i),
                                        points.begin() + static_cast<std::ptrdiff_t>(end));
            i = end;
        }
        if (kept.size() < 3) break;
        const bool done = kept.size() == points.size();
        points = std::move(kept);
        line = fit(points);
        if (done) break;
    }
    double spread = 0.0;
    for (const Point& p : points) spread = std::max(spread, std::abs(p.offset_ns - line.At(p.n)));
    // Position 0 plays at low + a - slope * mean n, and every sample
    // takes ns_per_sample + slope.
    const double origin_ns = line.At(0.0);
    out.origin = low + std::chrono::nanoseconds(static_cast<std::int64_t>(std::llround(origin_ns)));
    out.rate = 1e9 / (ns_per_sample + line.slope);
    out.spread_ms = spread / 1e6;
    out.longest_read_gap_ms = longest_gap;
    return true;
}

SinkRecording SinkStream::Between(Clock::time_point from, Clock::time_point to, std::chrono::milliseconds timeout) {
    // The fit wants reads on both sides of the stretch.
    const Clock::time_point ready = to + std::chrono::milliseconds(500);
    const Clock::time_point give_up = std::max(Clock::now(), ready) + timeout;
    while (Clock::now() < ready) std::this_thread::sleep_until(ready);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            SinkRecording recording;
            if (FitLocked(from, to, recording)) {
                const double end = recording.IndexAt(to);
                if (end <= static_cast<double>(samples_.size())) {
                    const auto position = [&](double at) {
                        return static_cast<std::uint64_t>(std::clamp(at, 0.0, static_cast<double>(samples_.size())));
                    };
                    recording.first = position(recording.IndexAt(from));
                    recording.samples.assign(samples_.begin() + static_cast<std::ptrdiff_t>(recording.first),
                                             samples_.begin() + static_cast<std::ptrdiff_t>(position(end)));
                    return recording;
                }
            }
        }
        if (Clock::now() > give_up) return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// --- PulseServer ---

namespace {

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

std::vector<std::string> Programs(ServerKind kind) {
    if (kind == ServerKind::PulseAudio) return {"pulseaudio", "pactl"};
    return {"dbus-daemon", "pipewire", "wireplumber", "pipewire-pulse", "pactl"};
}

}  // namespace

const char* Name(ServerKind kind) { return kind == ServerKind::PulseAudio ? "PulseAudio" : "PipeWire"; }

bool PulseServer::Installed(ServerKind kind) {
    for (const std::string& program : Programs(kind))
        if (!OnPath(program)) return false;
    return true;
}

PulseServer::PulseServer(ServerKind kind) : kind_(kind) {
    Start();
    if (!error_.empty()) Stop();
}

PulseServer::~PulseServer() { Stop(); }

std::string PulseServer::Address() const {
    return "unix:" + dir_ + (kind_ == ServerKind::PulseAudio ? "/native" : "/runtime/pulse/native");
}

std::vector<std::string> PulseServer::ClientEnvironment() const {
    return {"PULSE_SERVER=" + Address(), "PULSE_RUNTIME_PATH=" + dir_ + "/runtime/pulse",
            "PULSE_STATE_PATH=" + dir_ + "/state", "PULSE_CLIENTCONFIG=" + dir_ + "/client.conf",
            "SDL_AUDIODRIVER=pulseaudio"};
}

void PulseServer::UseForThisProcess() const {
    for (const std::string& entry : ClientEnvironment()) {
        const std::size_t eq = entry.find('=');
        setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
    }
}

std::string PulseServer::Log() const {
    std::string text;
    for (const auto& [name, pid] : programs_) {
        std::ifstream in(dir_ + "/" + name + ".log");
        std::stringstream log;
        log << in.rdbuf();
        if (!log.str().empty()) text += "--- " + name + "\n" + log.str();
    }
    return text;
}

void PulseServer::Start() {
    if (!Installed(kind_)) {
        error_ = std::string(Name(kind_)) + " is not installed";
        return;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/pulse-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        error_ = "cannot make a temporary folder: " + std::string(std::strerror(errno));
        return;
    }
    dir_ = pattern;
    if ((dir_ + "/runtime/pulse/native").size() >= sizeof(sockaddr_un{}.sun_path)) {
        error_ = "the temporary folder's path is too long for a socket: " + dir_;
        return;
    }
    for (const char* sub : {"/runtime", "/state", "/home"}) mkdir((dir_ + sub).c_str(), 0700);
    {
        // Clients of this server never start one of their own.
        std::ofstream client(dir_ + "/client.conf");
        client << "autospawn = no\n";
    }
    // PULSE_RUNTIME_PATH is left to the default, the "pulse" folder of
    // XDG_RUNTIME_DIR, where pipewire-pulse puts its socket too.
    environment_ = {"HOME=" + dir_ + "/home",
                    "XDG_RUNTIME_DIR=" + dir_ + "/runtime",
                    "XDG_CONFIG_HOME=" + dir_ + "/home/config",
                    "XDG_STATE_HOME=" + dir_ + "/home/state",
                    "PULSE_STATE_PATH=" + dir_ + "/state",
                    "PIPEWIRE_RUNTIME_DIR=" + dir_ + "/runtime",
                    "DBUS_SESSION_BUS_ADDRESS=unix:path=" + dir_ + "/bus",
                    "DISABLE_RTKIT=1"};
    if (const char* path = std::getenv("PATH")) environment_.push_back(std::string("PATH=") + path);

    const std::string fifo = dir_ + "/sink.fifo";
    if (kind_ == ServerKind::PulseAudio)
        StartPulseAudio(fifo);
    else
        StartPipeWire(fifo);
    if (!error_.empty()) return;
    sink_ = std::make_unique<SinkStream>(fifo, SinkRate);
    if (!sink_->Reading()) error_ = "cannot read the sink's FIFO " + fifo + ": " + std::strerror(errno);
}

void PulseServer::StartPulseAudio(const std::string& fifo) {
    const std::string socket_path = dir_ + "/native";
    {
        // The sink first and the socket last: once the socket takes a
        // connection, the sink is there.
        std::ofstream script(dir_ + "/server.pa");
        script << "load-module module-pipe-sink file=" << fifo << " sink_name=recorder format=s16le rate=" << SinkRate
               << " channels=1 use_system_clock_for_timing=yes\n"
               << "set-default-sink recorder\n"
               << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << socket_path << "\n";
    }
    std::vector<std::string> args = {"pulseaudio",          "-n",
                                     "-F",                  dir_ + "/server.pa",
                                     "--daemonize=no",      "--use-pid-file=no",
                                     "--system=no",         "--exit-idle-time=-1",
                                     "--disallow-exit=yes", "--log-target=stderr",
                                     "--log-level=notice"};
    // The server's debug log tells of underruns and rewinds.
    if (const char* level = std::getenv("SORTDEMO_PULSE_LOG_LEVEL")) args.back() = std::string("--log-level=") + level;
    if (Spawn("pulseaudio", args)) WaitForSocket(socket_path, "pulseaudio");
}

void PulseServer::StartPipeWire(const std::string& fifo) {
    if (!Spawn("dbus-daemon", {"dbus-daemon", "--session", "--nofork", "--nopidfile",
                               "--address=unix:path=" + dir_ + "/bus"}) ||
        !WaitForSocket(dir_ + "/bus", "dbus-daemon") || !Spawn("pipewire", {"pipewire"}) ||
        !WaitForSocket(dir_ + "/runtime/pipewire-0", "pipewire") || !Spawn("wireplumber", {"wireplumber"}) ||
        !Spawn("pipewire-pulse", {"pipewire-pulse"}) ||
        !WaitForSocket(dir_ + "/runtime/pulse/native", "pipewire-pulse"))
        return;
    // pipewire-pulse takes clients before WirePlumber has set up the
    // session: until then loading the sink or making it the default fails
    // ("Not supported"), and the default it reports can lag behind.
    // Each step is tried again until it takes, all within one 15 s.
    const Clock::time_point give_up = Clock::now() + std::chrono::seconds(15);
    const auto retry = [&](const std::string& what, const std::function<bool(std::string&)>& step) {
        std::string said;
        while (!step(said)) {
            if (AnExited()) return false;
            if (Clock::now() > give_up) {
                error_ = what + " within 15 s" + (said.empty() ? "" : " (last: " + said + ")") + ":\n" + Log();
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    };
    const auto loaded = [&](std::string& said) {
        return Pactl({"load-module", "module-pipe-sink", "file=" + fifo, "sink_name=recorder", "format=s16le",
                      "rate=" + std::to_string(SinkRate), "channels=1", "use_system_clock_for_timing=yes"},
                     &said) == 0;
    };
    // Streams go to the default sink once the session manager has it.
    const auto made_default = [&](std::string& said) {
        std::string sink;
        if (Pactl({"set-default-sink", "recorder"}, &said) != 0 || Pactl({"get-default-sink"}, &sink) != 0)
            return false;
        said = "the default sink is " + (sink.empty() ? std::string("none") : sink);
        return sink.rfind("recorder", 0) == 0;
    };
    const auto fifo_made = [&](std::string&) {
        struct stat st {};
        return stat(fifo.c_str(), &st) == 0;
    };
    if (retry("pipewire-pulse did not load the pipe sink", loaded) &&
        retry("the pipe sink did not become PipeWire's default sink", made_default))
        retry("PipeWire's pipe sink made no FIFO", fifo_made);
}

bool PulseServer::Spawn(const std::string& name, std::vector<std::string> args) {
    // Everything the child needs is made before fork: after it, only
    // async-signal-safe calls until exec.
    std::vector<std::string> env = environment_;
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const int log = open((dir_ + "/" + name + ".log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int null_in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (log < 0 || null_in < 0) {
        error_ = "cannot open the log of " + name;
        if (log >= 0) close(log);
        if (null_in >= 0) close(null_in);
        return false;
    }
    const bool realtime = name == "pulseaudio";
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
#ifdef __linux__
        // The server goes when the thread that started it does, however
        // the test process ends (Linux's; elsewhere only when the test
        // stops it).
        prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
        if (getppid() != parent) _exit(127);
        if (realtime) {
            sched_param param{};
            param.sched_priority = ServerPriority;
#ifdef SCHED_RESET_ON_FORK
            sched_setscheduler(0, SCHED_RR | SCHED_RESET_ON_FORK, &param);
#else
            sched_setscheduler(0, SCHED_RR, &param);
#endif
        }
        dup2(null_in, 0);
        dup2(log, 1);
        dup2(log, 2);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(log);
    close(null_in);
    if (pid < 0) {
        error_ = "fork failed: " + std::string(std::strerror(errno));
        return false;
    }
    programs_.emplace_back(name, pid);
    return true;
}

bool PulseServer::AnExited() {
    for (auto& [name, pid] : programs_) {
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            error_ = name + " exited at start:\n" + Log();
            return true;
        }
    }
    return false;
}

bool PulseServer::WaitForSocket(const std::string& socket_path, const std::string& what) {
    const Clock::time_point give_up = Clock::now() + std::chrono::seconds(15);
    while (!CanConnect(socket_path)) {
        if (AnExited()) return false;
        if (Clock::now() > give_up) {
            error_ = what + " took no connection within 15 s:\n" + Log();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

int PulseServer::Pactl(std::vector<std::string> args, std::string* output) {
    std::vector<std::string> env = environment_;
    for (const std::string& entry : ClientEnvironment()) env.push_back(entry);
    args.insert(args.begin(), "pactl");
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(out[1], 2);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char bytes[256];
    for (ssize_t n; (n = read(out[0], bytes, sizeof bytes)) > 0;) text.append(bytes, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    if (output != nullptr) *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void PulseServer::Freeze() {
    for (const auto& [name, pid] : programs_)
        if (pid > 0) kill(pid, SIGSTOP);
}

void PulseServer::Thaw() {
    for (const auto& [name, pid] : programs_)
        if (pid > 0) kill(pid, SIGCONT);
}

void PulseServer::Kill() {
    Thaw();
    sink_.reset();
    for (auto& [name, pid] : programs_) {
        if (pid <= 0) continue;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
}

void PulseServer::Restart() {
    Kill();
    error_.clear();
    if (kind_ != ServerKind::PulseAudio) {
        error_ = std::string(Name(kind_)) + " is not started again";
        return;
    }
    const std::string fifo = dir_ + "/sink.fifo";
    StartPulseAudio(fifo);
    if (!error_.empty()) return;
    sink_ = std::make_unique<SinkStream>(fifo, SinkRate);
    if (!sink_->Reading()) error_ = "cannot read the sink's FIFO " + fifo + ": " + std::strerror(errno);
}

void PulseServer::Stop() {
    // A frozen server would take SIGTERM only once continued.
    Thaw();
    sink_.reset();
    // The last started first: the PulseAudio service before PipeWire, the
    // session bus last.
    for (auto program = programs_.rbegin(); program != programs_.rend(); ++program) {
        const pid_t pid = program->second;
        if (pid <= 0) continue;
        kill(pid, SIGTERM);
        const Clock::time_point give_up = Clock::now() + std::chrono::seconds(5);
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (Clock::now() > give_up) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        program->second = -1;
    }
    if (!dir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
}

}  // namespace sortdemo::audio
