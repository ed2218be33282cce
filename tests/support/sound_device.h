// The sound device of tests that open it in their own process: SDL's disk
// audio driver, which writes every sample the device plays to a file, and
// the count of the process's threads, which tells whether the device's
// threads are running.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace sortdemo::audio {

// Points SDL's disk driver at a file of its own, and reads it back once the
// device has been closed.  SDL reads the driver's variables when its audio
// starts, so the recording is made before the device opens; when it goes,
// it removes the file and puts the variables back as it found them.
class DiskRecording {
public:
    // The driver sleeps delay_ms between buffers; by default a buffer's
    // length rounded down to whole milliseconds, which runs a little ahead
    // of the clock.
    explicit DiskRecording(const std::string& name, const char* delay_ms = nullptr)
        : path_(::testing::TempDir() + "tone_" + name + "_" + std::to_string(getpid()) + ".raw") {
        Set("SDL_AUDIODRIVER", "disk");
        Set("SDL_DISKAUDIOFILE", path_.c_str());
        Set("SDL_DISKAUDIODELAY", delay_ms);
    }
    ~DiskRecording() {
        std::remove(path_.c_str());
        for (const auto& [name, value] : found_) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }
    DiskRecording(const DiskRecording&) = delete;
    DiskRecording& operator=(const DiskRecording&) = delete;

    std::vector<std::int16_t> Samples() const {
        std::ifstream in(path_, std::ios::binary);
        std::vector<std::int16_t> samples(std::filesystem::file_size(path_) / sizeof(std::int16_t));
        in.read(reinterpret_cast<char*>(samples.data()),
                static_cast<std::streamsize>(samples.size() * sizeof(std::int16_t)));
        return samples;
    }

private:
    // Sets the variable, or removes it for nullptr, keeping what it was.
    void Set(const char* name, const char* value) {
        const char* was = std::getenv(name);
        found_.emplace_back(name, was != nullptr ? std::optional<std::string>(was) : std::nullopt);
        if (value != nullptr) setenv(name, value, 1);
        else unsetenv(name);
    }

    std::string path_;
    std::vector<std::pair<std::string, std::optional<std::string>>> found_;
};

// The threads of this process, the test's own included.
inline int Threads() {
    return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                          std::filesystem::directory_iterator()));
}

// A thread that has been joined may still be listed for a moment: the
// kernel wakes the thread that joins it before it takes the thread off the
// process's tasks, and on a busy machine that can take milliseconds.  Waits,
// up to a second, until thread `tid` is no longer listed.
inline void WaitUntilUnlisted(pid_t tid) {
    const std::string task = "/proc/self/task/" + std::to_string(tid);
    for (int waited_ms = 0; waited_ms < 1000 && std::filesystem::exists(task); ++waited_ms)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// How many threads the process has once those joined are unlisted: waits,
// up to a second, until it has no more than `threads`.
inline int ThreadsOnceJoinedAreGone(int threads) {
    int now = Threads();
    for (int waited_ms = 0; waited_ms < 1000 && now > threads; ++waited_ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        now = Threads();
    }
    return now;
}

// The threads before a test opens anything.  A sanitizer starts a thread of
// its own with the process's first other thread, which this one is then.
inline int ThreadsBeforeOpening() {
    pid_t first = 0;
    std::thread([&first] { first = gettid(); }).join();
    WaitUntilUnlisted(first);
    return Threads();
}

}  // namespace sortdemo::audio
