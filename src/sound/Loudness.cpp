// A stream's loudness, measured by decoding it whole at its own rate.

#include "sound/Sound.h"

#include "lib/ebur128/LoudnessMeter.h"
#include "sound/Decoder.h"
#include "sound/Source.h"
#include "sound/StreamSource.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zarnu::sound {

std::optional<MeasuredLoudness> MeasureLoudness(TSoundStream stream,
                                                const std::atomic<bool>* cancel) {
    const std::shared_ptr<const Source> source = StreamSource(stream);
    if (!source)
        return std::nullopt;
    // At the file's own rate nothing is resampled; a chained file's links
    // are brought to the first one's.
    const int rate = std::clamp(source->sampleRate > 0 ? source->sampleRate : 44100, 8000, 384000);
    try {
        const std::unique_ptr<AudioDecoder> decoder = CreateDecoder(*source, rate);
        if (!decoder)
            return std::nullopt;
        ebur128::LoudnessMeter meter(static_cast<unsigned long>(rate));
        const float threshold = static_cast<float>(std::pow(10.0, kSoundEndDb / 20));
        const std::int64_t block = rate / 100; // 10 ms
        std::int64_t frames = 0;
        std::int64_t soundEnd = 0; // in frames
        std::vector<float> chunk;
        bool more = true;
        while (more) {
            if (cancel && cancel->load(std::memory_order_relaxed))
                return std::nullopt;
            chunk.clear();
            more = decoder->Read(chunk);
            const std::size_t count = chunk.size() / 2;
            meter.Add(chunk.data(), count);
            // The last frame above the threshold; its block's end.
            for (std::size_t i = count; i-- > 0;) {
                if (std::fabs(chunk[2 * i]) > threshold ||
                    std::fabs(chunk[2 * i + 1]) > threshold) {
                    const std::int64_t frame = frames + static_cast<std::int64_t>(i);
                    soundEnd = (frame / block + 1) * block;
                    break;
                }
            }
            frames += static_cast<std::int64_t>(count);
        }
        return MeasuredLoudness{meter.IntegratedLufs(), meter.TruePeakDb(),
                                std::min(soundEnd, frames) * 1000 / rate};
    } catch (const std::exception&) {
        return std::nullopt; // out of memory in a damaged file: no measurement
    }
}

} // namespace zarnu::sound
