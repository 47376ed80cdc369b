/*
 * Translates between dialog items and output codes by position in the OutputSystems table; both
 * directions fall back to its first, automatic entry.
 */
#include "player/OutputSystems.h"

namespace zarnu {

int OutputCodeOfItem(int item) noexcept {
    if (item < 0 || item >= static_cast<int>(OutputSystems.size())) {
        return kOutputAuto;
    }
    return OutputSystems[static_cast<std::size_t>(item)].code;
}

int OutputItemOfCode(int code) noexcept {
    for (std::size_t i = 0; i < OutputSystems.size(); ++i) {
        if (OutputSystems[i].code == code) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

} // namespace zarnu
