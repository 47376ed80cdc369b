#pragma once

#include "sound/Sound.h"

#include <array>

namespace zarnu {

// One entry of the output-system list of the settings dialog: the item's
// text and the SoundOutput code it stands for.
struct OutputSystem {
    const char* text;
    int code;
};

// In the order of the dialog's items; the first one lets the sound layer choose.
inline constexpr std::array<OutputSystem, 7> OutputSystems{{
    {"(automatisch)", kOutputAuto},
    {"Dummy (kein Sound)", kOutputSilent},
    {"PulseAudio", kOutputPulseAudio},
    {"ALSA", kOutputAlsa},
    {"PipeWire", kOutputPipeWire},
    {"OSS", kOutputOss},
    {"Snapcast (mehrere Räume)", kOutputSnapcast},
}};

// The SoundOutput code of an item; no selection (-1) or an unknown item is automatic.
int OutputCodeOfItem(int item) noexcept;
// The item that shows an output code; any code not in the list shows "(automatisch)".
int OutputItemOfCode(int code) noexcept;

} // namespace zarnu
