/*
 * Spawns a program with the server's settings in its environment, optionally feeds samples down a
 * pipe to its standard input, and reaps it. A child that reads to end of input ends by itself only
 * after CloseInput, so call that before Wait.
 */
#include "tests/support/pulse_client.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace sortdemo::audio {

Client::Client(const PulseServer& server, std::vector<std::string> args, bool with_stdin) {
    std::vector<std::string> env = server.ClientEnvironment();
    // The server's entries come first, so a lookup that takes the first match prefers them to the
    // inherited ones.
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int in[2] = {-1, -1};
    if (with_stdin && pipe(in) == 0) {
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        // If the child kept this write end, it would never see end of input.
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, in[0]);
    }
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (in[0] >= 0) close(in[0]);
    stdin_ = in[1];
}

Client::~Client() {
    CloseInput();
    if (pid_ > 0) kill(pid_, SIGTERM);
    if (pid_ > 0) Wait();
}

bool Client::Write(const std::vector<std::int16_t>& samples) {
    const auto* bytes = reinterpret_cast<const char*>(samples.data());
    std::size_t left = samples.size() * sizeof(std::int16_t);
    while (left > 0) {
        const ssize_t n = write(stdin_, bytes, left);
        if (n <= 0) return false;
        // A pipe may take only part of the buffer; carry on from there.
        bytes += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

void Client::CloseInput() {
    if (stdin_ >= 0) close(stdin_);
    stdin_ = -1;
}

int Client::Wait() {
    int status = 0;
    // Forgetting the reaped pid keeps the destructor from signalling a reused one.
    if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) pid_ = -1;
    // Death by SIGTERM (15) gives 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace sortdemo::audio
