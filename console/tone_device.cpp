#include "console/tone_device.h"

#include <algorithm>

namespace sortdemo {

namespace {

// How often a caller's wait is called while an opening or closing runs.
constexpr std::chrono::milliseconds WaitStep{10};

}  // namespace

InheritingMutex::InheritingMutex() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // Where the system has no such mutexes, an ordinary one.
    pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
    pthread_mutex_init(&mutex_, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

void DeviceLife::WaitUntilDone() {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [this] { return done; });
}

void DeviceLife::AskToClose() {
    const std::lock_guard<std::mutex> hold(lock);
    close_asked = true;
    changed.notify_all();
}

bool DeviceLife::Await(bool DeviceLife::*stage, Clock::time_point give_up, const Wait& wait) {
    std::unique_lock<std::mutex> hold(lock);
    if (!wait) return changed.wait_until(hold, give_up, [&] { return this->*stage; });
    for (;;) {
        if (this->*stage) return true;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(give_up - Clock::now());
        if (left.count() <= 0) return false;
        hold.unlock();
        wait(std::min(left, WaitStep));
        hold.lock();
    }
}

}  // namespace sortdemo
