// Prints the first two sets of bars that each seed on the command line
// draws, as the program draws them at the start and at menu choice 9: one
// line a seed, "seed: len/colour ... | len/colour ...".  Built natively and
// for the web page, the two must print the same.
#include <cstdio>
#include <cstdlib>

#include "tests/support/memory_console.h"
#include "demo/bars.h"

int main(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        const auto seed = static_cast<std::uint32_t>(std::strtoul(argv[i], nullptr, 10));
        sortdemo::MemoryConsole con(seed);
        sortdemo::Demo demo{sortdemo::DemoState{}, con};
        std::printf("%lu:", static_cast<unsigned long>(seed));
        for (int set = 0; set < 2; ++set) {
            sortdemo::FillBars(demo);
            if (set > 0) std::printf(" |");
            for (int bar = 1; bar <= sortdemo::BarCount; ++bar)
                std::printf(" %d/%d", demo.State.Bars[bar].Len, demo.State.Bars[bar].Color);
        }
        std::printf("\n");
    }
    return 0;
}
