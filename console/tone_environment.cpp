#include "console/tone_environment.h"

#include <cstdlib>
#include <cstring>

namespace sortdemo {

namespace {

// A sound server given SDL's request keeps a queue of one buffer, which
// runs dry whenever the audio thread or the server wakes a few ms late: the
// tone breaks.  libpulse takes the queue's length from PULSE_LATENCY_MSEC.
// 16 ms leave room for such a wait, and a tone still starts to play within
// 30 ms of Start: the queue, a buffer and a ramp.
constexpr const char* SoundServerQueueMs = "16";

}  // namespace

bool ReadyAudioEnvironment() {
    setenv("PULSE_LATENCY_MSEC", SoundServerQueueMs, 0);  // a length the user chose stays
    const char* server = std::getenv("PULSE_SERVER");
    return server == nullptr || std::strlen(server) <= LongestSoundServer;
}

}  // namespace sortdemo
