/*
 * Runs a tmux client as a child process and collects what it prints through a pipe. TmuxProgram
 * picks the executable, Spawn starts it with the pipe as its output, and AskTmux reads until end
 * of file, then reaps the child. One deadline covers both the reading and the reaping, and the
 * child's exit status decides whether the text counts as an answer.
 */
#include "console/terminal/tmux_query.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "console/terminal/signals.h"
#include "console/terminal/waiter.h"

extern char** environ;

namespace sortdemo::terminal {

std::string TmuxProgram() {
    // $TMUX is "socket,pid,session".
    const char* tmux = std::getenv("TMUX");
    const std::string_view value = tmux ? tmux : "";
    const std::size_t first = value.find(',');
    const std::size_t second = first == std::string_view::npos ? first : value.find(',', first + 1);
    if (second == std::string_view::npos) return "tmux";
    const std::string pid(value.substr(first + 1, second - first - 1));
    // Only digits may go into the /proc path below: "/tmp/tmux-1000/default,4242,0" gives "4242".
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) return "tmux";
    std::string comm;
    std::getline(std::ifstream("/proc/" + pid + "/comm"), comm);
    // A prefix test, so "tmux: server" passes too; an unreadable comm leaves the string empty and
    // falls back to the plain name.
    if (comm.rfind("tmux", 0) != 0) return "tmux";
    return "/proc/" + pid + "/exe";
}

namespace {

using Clock = std::chrono::steady_clock;

// The child: its output into `out`, its input and errors on /dev/null, no
// signal blocked and the program's own at their defaults.
pid_t Spawn(const std::string& program, const std::string& format, int out) {
    posix_spawn_file_actions_t files;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, out, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_init(&attr);
    sigset_t none, defaults = terminal_signals::ProgramSignals();
    sigemptyset(&none);
    // An ignored signal stays ignored across exec, unlike a handled one, so SIGPIPE is put back to
    // its default explicitly.
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // argv needs writable char pointers, hence the local copies; argv[0] stays "tmux" even when
    // the program is a /proc path.
    std::string name = "tmux", command = "display-message", print = "-p", shown = format;
    char* argv[] = {name.data(), command.data(), print.data(), shown.data(), nullptr};
    pid_t pid = -1;
    const bool search = program.find('/') == std::string::npos;
    const int failed = search ? posix_spawnp(&pid, program.c_str(), &files, &attr, argv, environ)
                              : posix_spawn(&pid, program.c_str(), &files, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&files);
    return failed ? -1 : pid;
}

}  // namespace

std::optional<std::string> AskTmux(const std::string& format, Waiter& waiter, std::chrono::milliseconds most) {
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return std::nullopt;
    const pid_t pid = Spawn(TmuxProgram(), format, pipe_fds[1]);
    // The parent's copy of the write end must go, or read would never see end of file.
    close(pipe_fds[1]);
    const int in = pipe_fds[0];
    if (pid < 0) {
        close(in);
        return std::nullopt;
    }
    const Clock::time_point deadline = Clock::now() + most;
    std::string answer;
    bool ended = false;  // its output closed
    while (!ended && Clock::now() < deadline) {
        if (!waiter.Wait(WaitExits::Input(in).AndUntil(deadline).EndingSignalsOnly()).input) continue;
        char buffer[512];
        const ssize_t n = read(in, buffer, sizeof buffer);
        // Once 4096 bytes are held, further output is read but dropped, so the child does not
        // block on a full pipe.
        if (n > 0 && answer.size() < 4096)
            answer.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
            ended = true;
    }
    close(in);
    // Its output closed, it is all but gone; otherwise, or if it lingers
    // past the deadline, it is ended.
    int status = 0;
    pid_t reaped = 0;
    // waitpid gives 0 while the child still runs. If the output never closed, this loop is skipped
    // and reaped stays 0, which leads to the kill below.
    while (ended && (reaped = waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() < deadline) {
        const Clock::time_point soon = std::min(deadline, Clock::now() + std::chrono::milliseconds(2));
        waiter.Wait(WaitExits::Until(soon).EndingSignalsOnly());
    }
    if (reaped == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return std::nullopt;
    }
    // A failed waitpid leaves reaped at -1 and is refused here as well.
    if (reaped != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    if (!answer.empty() && answer.back() == '\n') answer.pop_back();
    return answer;
}

}  // namespace sortdemo::terminal
