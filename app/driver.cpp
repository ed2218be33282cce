#include "app/driver.h"

#include "app/menu.h"
#include "app/prompts.h"
#include "demo/bars.h"
#include "demo/sorts.h"

namespace sortdemo {

void DoChoice(Demo& demo, int choice) {
    DemoState& s = demo.State;
    // What the last menu said about the sound device was for that menu only.
    s.NoToneDevice = false;
    switch (choice) {
        // A sort stopped by Esc did not finish: its method keeps the time it had.
        case 1:
            if (BubbleSort(demo)) s.BubbleTime = ElapsedSeconds(demo);
            break;
        case 2:
            if (BruteForceBubble(demo)) s.BruteTime = ElapsedSeconds(demo);
            break;
        case 8: AskSound(demo); break;
        case 9: FillBars(demo); break;
        case 10: AskDelay(demo); break;
        default: break;
    }
    // A device lost during the sort (its sound server went away) that
    // cannot be opened again is said to be gone at the menu that follows.
    if ((choice == 1 || choice == 2) && s.SoundOn && s.ToneDeviceOpened) s.NoToneDevice = !demo.Con.OpenToneDevice();
}

int RunDemo(Demo& demo, int first_set) {
    DemoState& s = demo.State;
    Console& con = demo.Con;
    con.SeedRandom();
    s.SetsDrawn = 0;
    s.DelayMs = 0;
    s.BruteTime = 0.0;
    s.BubbleTime = 0.0;
    s.SoundOn = false;
    con.TakeScreen();
    // The sets before the one asked for are drawn as 9 would draw them.
    for (int set = 1; set < first_set; ++set) FillBars(demo);
    FillBars(demo);
    try {
        s.Choice = ShowMenu(demo);
        while (s.Choice > 0) {
            DoChoice(demo, s.Choice);
            RestoreBars(demo);
            s.Choice = ShowMenu(demo);
        }
    } catch (const EndOfInput&) {
        // The keyboard is gone: leave as if the user had typed 0.
        RestoreBars(demo);
    }
    ShowExitScreen(demo);
    return 0;
}

int RunDemo(Console& console, int first_set, Listener* ears) {
    Demo demo{DemoState{}, console, ears};
    return RunDemo(demo, first_set);
}

}  // namespace sortdemo
