# Tone analysis, and a private PulseAudio server whose sink the tests and
# the benchmarks read.  Included by tests/audio and bench, whichever comes
# first.
if(NOT TARGET audio_support)
    find_package(Threads REQUIRED)
    add_library(audio_support STATIC ${CMAKE_CURRENT_LIST_DIR}/tone_analysis.cpp
                                     ${CMAKE_CURRENT_LIST_DIR}/pulse_server.cpp)
    sortdemo_set_options(audio_support)
    target_link_libraries(audio_support PUBLIC Threads::Threads)
endif()
