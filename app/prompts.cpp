#include "app/prompts.h"

namespace sortdemo {

void AskSound(Demo& demo) {
    DemoState& s = demo.State;
    demo.Con.WriteText("       Enable Sound Effects? (Y/N): ");
    s.Answer = demo.Con.ReadTextLine();
    if (!s.Answer.empty()) s.SoundOn = Console::ToUpperAscii(s.Answer[0]) == 'Y';
}

void AskDelay(Demo& demo) {
    demo.Con.WriteText("       Enter Delay (milliseconds): ");
    demo.State.DelayMs = demo.Con.ReadInteger();
}

}  // namespace sortdemo
