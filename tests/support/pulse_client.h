// A client program of a private sound server (paplay, pacat), run with the
// server's environment, for the audio tests and the benchmarks.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/pulse_server.h"

namespace sortdemo::audio {

class Client {
public:
    // Starts `args` (found on PATH) with the server's environment; with
    // `with_stdin`, its standard input is a pipe that Write feeds.
    Client(const PulseServer& server, std::vector<std::string> args, bool with_stdin = false);
    // One still running is ended.
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool Started() const { return pid_ > 0; }
    // Writes the samples to its standard input; false once it takes no more.
    bool Write(const std::vector<std::int16_t>& samples);
    void CloseInput();
    // Waits for it to end: its exit status, or 128 and the signal.
    int Wait();

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
};

}  // namespace sortdemo::audio
