#include "app/prompts.h"

#include "console/line_editor.h"

namespace sortdemo {

void AskSound(Demo& demo) {
    DemoState& s = demo.State;
    demo.Con.WriteText("       Enable Sound Effects? (Y/N): ");
    s.Answer = ReadTextLine(demo.Con);
    if (!s.Answer.empty()) s.SoundOn = Console::ToUpperAscii(s.Answer[0]) == 'Y';
    // The device is opened now, so that the menu can say at once when the
    // tones will be silent; it stays open.
    if (!s.Answer.empty() && s.SoundOn) {
        s.ToneDeviceOpened = demo.Con.OpenToneDevice();
        s.NoToneDevice = !s.ToneDeviceOpened;
    }
}

void AskDelay(Demo& demo) {
    demo.Con.WriteText("       Enter Delay (milliseconds): ");
    demo.State.DelayMs = ReadInteger(demo.Con);
}

}  // namespace sortdemo
