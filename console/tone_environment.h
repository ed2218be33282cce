// What the audio library reads from the environment, made ready before the
// tone generator opens the device.
#pragma once

#include <cstddef>

namespace sortdemo {

// libpulse (PulseAudio's client, and PipeWire's PulseAudio service's) looks
// up a sound server's host name through libasyncns, whose requests are at
// most 10,240 bytes: for a host of 10,179 characters or more its lookup
// fails, and libpulse aborts the process on that (an assertion).  No
// other variable it or SDL reads was found to do so, up to the 128 KiB an
// environment string may have.  A PULSE_SERVER longer than this, far below
// that bound and far above any real list of servers, counts as none.
inline constexpr std::size_t LongestSoundServer = 4096;

// Asks the sound server for a queue long enough for an audio thread that
// wakes a few ms late, unless the user chose a length; and whether the
// environment may be given to the audio library at all: false for a
// PULSE_SERVER longer than LongestSoundServer, which then counts as no
// audio device.
bool ReadyAudioEnvironment();

}  // namespace sortdemo
