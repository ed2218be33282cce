// Environments for the program's sound device in the end-to-end tests: a
// private sound server's, a sound server that takes connections and never
// answers, and an environment in which no audio driver finds a device.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/pulse_server.h"

namespace sortdemo::e2e {

using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// What the program needs in its environment to reach `server` and nothing
// else, SDL's PulseAudio driver included.
inline EnvChanges ServerEnvironment(const audio::PulseServer& server) {
    EnvChanges env;
    for (const std::string& entry : server.ClientEnvironment()) {
        const std::size_t eq = entry.find('=');
        env.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
    }
    return env;
}

// A socket that takes connections and never says a word: a sound server
// that hangs before it answers.
class SilentServer {
public:
    SilentServer() {
        path_ = testing::TempDir() + "silent-" + std::to_string(getpid()) + "-" + std::to_string(++count_);
        unlink(path_.c_str());
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        struct sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path_.c_str());
        if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd_, 16) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~SilentServer() {
        if (fd_ >= 0) close(fd_);
        unlink(path_.c_str());
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    bool Up() const { return fd_ >= 0; }
    // The program's environment: this server as its PulseAudio server, and
    // no other sound system to fall back to.
    EnvChanges Environment() const {
        return {{"PULSE_SERVER", "unix:" + path_},
                {"PULSE_RUNTIME_PATH", testing::TempDir() + "no-pulse"},
                {"XDG_RUNTIME_DIR", testing::TempDir()},
                {"ALSA_CONFIG_PATH", "/dev/null"}};
    }

private:
    static inline int count_ = 0;
    std::string path_;
    int fd_ = -1;
};

// A new empty folder under the test's temporary folder, removed after.
struct EmptyFolder {
    std::string path = testing::TempDir() + "sortdemo-XXXXXX";
    EmptyFolder() {
        if (mkdtemp(path.data()) == nullptr) throw std::runtime_error("cannot make a folder in " + testing::TempDir());
    }
    ~EmptyFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    EmptyFolder(const EmptyFolder&) = delete;
    EmptyFolder& operator=(const EmptyFolder&) = delete;
};

// An environment in which none of SDL's audio drivers finds a device,
// whatever the machine has: no sound server to reach (an empty runtime
// folder `dir`, the servers' addresses pointing into it, so that none is
// started on demand either), and no ALSA, OSS, sndio or JACK device by the
// names given.
inline EnvChanges NoSoundDevice(const std::string& dir) {
    return {{"XDG_RUNTIME_DIR", dir},          {"PULSE_SERVER", "unix:" + dir + "/no-server"},
            {"PULSE_RUNTIME_PATH", dir},       {"PIPEWIRE_RUNTIME_DIR", dir},
            {"PIPEWIRE_REMOTE", "no-server"},  {"AUDIODEV", dir + "/no-device"},
            {"AUDIODEVICE", "no-device"},      {"JACK_DEFAULT_SERVER", "no-server"},
            {"JACK_NO_START_SERVER", "1"}};
}

}  // namespace sortdemo::e2e
