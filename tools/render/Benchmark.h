#pragma once

#include <ostream>

/** Renders each benchmark scenario for the given number of seconds at 48 kHz in 512-sample
    blocks on this thread and prints its real-time factor (seconds of audio per second of
    this thread's CPU time), then the cost of the chorus, tape echo and reverb alone, in ns
    per stereo sample. */
void runBenchmarks (int secondsPerScenario, std::ostream& out);
