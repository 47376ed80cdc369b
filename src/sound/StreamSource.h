#pragma once

#include "sound/Sound.h"

#include <memory>

namespace zarnu::sound {

struct Source;

// What an open stream was opened from; null for an unknown handle.
std::shared_ptr<const Source> StreamSource(TSoundStream stream);

} // namespace zarnu::sound
