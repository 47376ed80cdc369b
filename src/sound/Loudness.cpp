// A stream's loudness, measured by decoding it whole at its own rate.

#include "sound/Sound.h"

#include "lib/ebur128/LoudnessMeter.h"
#include "sound/Decoder.h"
#include "sound/Source.h"
#include "sound/StreamSource.h"

#include <algorithm>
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
        std::vector<float> chunk;
        bool more = true;
        while (more) {
            if (cancel && cancel->load(std::memory_order_relaxed))
                return std::nullopt;
            chunk.clear();
            more = decoder->Read(chunk);
            meter.Add(chunk.data(), chunk.size() / 2);
        }
        return MeasuredLoudness{meter.IntegratedLufs(), meter.TruePeakDb()};
    } catch (const std::exception&) {
        return std::nullopt; // out of memory in a damaged file: no measurement
    }
}

} // namespace zarnu::sound
