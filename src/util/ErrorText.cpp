#include "util/ErrorText.h"

#include <cstring>

namespace zarnu {

std::string ErrorText(int error) {
    char buffer[256];
    // The GNU variant: returns the text, in buffer or in static storage.
    return ::strerror_r(error, buffer, sizeof buffer);
}

} // namespace zarnu
