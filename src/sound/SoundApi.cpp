// The calls of Zarnu's sound library. The setup and playback calls come from
// the GUI thread; streams may be opened, measured, read and closed on any thread.

#include "sound/Sound.h"

#include "lib/ffmpeg/Error.h"
#include "sound/Clock.h"
#include "sound/EmbeddedPicture.h"
#include "sound/Mixer.h"
#include "sound/Output.h"
#include "sound/Playback.h"
#include "sound/Realtime.h"
#include "sound/Source.h"
#include "sound/StreamSource.h"
#include "tag/TagFields.h"
#include "util/File.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <system_error>

namespace zarnu::sound {

namespace {

// One open stream. Callers hold it through a shared pointer, so a call that has found a stream can
// finish its work although another thread closes the handle meanwhile. `channel` is the only field
// that changes after the open; it belongs to Layer's streamsMutex_ and is read and written through
// Layer's methods.
struct Stream {
    std::shared_ptr<const Source> source;
    std::shared_ptr<Playback> playback;
    int channel = 0; // while it plays
};

// The state behind all the calls: the output, the mixer and the table of open streams. setupMutex
// guards starting, stopping and choosing the output and changes to the mixer's list; streamsMutex_
// guards the table and the channel numbers. Close takes both, setupMutex first, so code that holds
// streamsMutex_ must not go on to take setupMutex, or two threads could wait for each other.
class Layer {
  public:
    // Members are destroyed in reverse order, the mixer before the output whose callback fills
    // from it; so the output must have been stopped by then.
    ~Layer() { Close(); }

    CheckedMutex setupMutex; // output and mixer
    Output output;
    Mixer mixer;

    // The pointer is copied under the lock and used without it, so a slow call on one stream does
    // not hold up the others.
    std::shared_ptr<Stream> Find(TSoundStream handle) {
        if (handle == 0)
            return nullptr;
        std::lock_guard lock(streamsMutex_);
        const auto it = streams_.find(handle);
        return it != streams_.end() ? it->second : nullptr;
    }

    // Stopped streams all have channel 0, so 0 must be turned away here or it would match the
    // first of them.
    std::shared_ptr<Stream> FindChannel(int channel) {
        if (channel == 0)
            return nullptr;
        std::lock_guard lock(streamsMutex_);
        for (const auto& [handle, stream] : streams_) {
            if (stream->channel == channel)
                return stream;
        }
        return nullptr;
    }

    TSoundStream Add(std::shared_ptr<Stream> stream) {
        std::lock_guard lock(streamsMutex_);
        // Handles count upwards, so a closed handle is not given out again until the counter has
        // wrapped. After 4294967295 comes 0, which means "none" and is skipped, as is a number
        // whose stream is still open.
        do {
            ++lastHandle_;
        } while (lastHandle_ == 0 || streams_.count(lastHandle_) != 0);
        streams_.emplace(lastHandle_, std::move(stream));
        return lastHandle_;
    }

    // Removes the stream from the table but hands it to the caller, so whatever its end involves
    // happens after streamsMutex_ is released.
    std::shared_ptr<Stream> Take(TSoundStream handle) {
        std::lock_guard lock(streamsMutex_);
        const auto it = streams_.find(handle);
        if (it == streams_.end())
            return nullptr;
        auto stream = std::move(it->second);
        streams_.erase(it);
        return stream;
    }

    int NewChannel() {
        std::lock_guard lock(streamsMutex_);
        if (++lastChannel_ <= 0)
            lastChannel_ = 1;
        return lastChannel_;
    }

    void SetChannel(Stream& stream, int channel) {
        std::lock_guard lock(streamsMutex_);
        stream.channel = channel;
    }

    int Channel(const Stream& stream) {
        std::lock_guard lock(streamsMutex_);
        return stream.channel;
    }

    // Also closes every stream, so handles from before are unknown afterwards. The counters are
    // not reset, which keeps an old handle from soon naming a new stream. A second call finds an
    // empty table and does no harm.
    void Close() {
        // Declared outside the locked block: the streams move here and are released only once both
        // locks are free.
        std::map<TSoundStream, std::shared_ptr<Stream>> closing;
        {
            std::lock_guard lock(setupMutex);
            // The device goes first, so that its callback no longer touches a stream.
            output.Stop();
            mixer.Clear();
            std::lock_guard streams(streamsMutex_);
            closing.swap(streams_);
        }
        closing.clear(); // ends the decoding threads
    }

  private:
    CheckedMutex streamsMutex_;
    std::map<TSoundStream, std::shared_ptr<Stream>> streams_;
    TSoundStream lastHandle_ = 0;
    int lastChannel_ = 0;
};

// Built on the first call, which the language makes safe from several threads, and destroyed at
// exit, which closes the output.
Layer& TheLayer() {
    static Layer layer;
    return layer;
}

// Holds 64-bit milliseconds to the range of int instead of letting them wrap: anything past about
// 24.8 days gives INT_MAX.
int ToInt(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

} // namespace

namespace testing {

void UseDiskOutput(const std::string& file) {
    std::lock_guard lock(TheLayer().setupMutex);
    Output::UseDiskFile(file);
}

void SetClock(std::function<std::chrono::steady_clock::time_point()> now) {
    SetNowFunction(std::move(now));
}

} // namespace testing

void SetSnapcastServer(const std::string& host, int port) {
    std::lock_guard lock(TheLayer().setupMutex);
    TheLayer().output.SetSnapcastServer(host, port);
}

SnapcastLink SnapcastStatus() {
    std::lock_guard lock(TheLayer().setupMutex);
    // There is no default case, so that a compiler can warn when a state is added without its
    // counterpart here; the return behind the switch serves values outside the enum.
    switch (TheLayer().output.Snapcast()) {
    case SnapcastState::Off:
        return SnapcastLink::Off;
    case SnapcastState::Connecting:
        return SnapcastLink::Connecting;
    case SnapcastState::Sending:
        return SnapcastLink::Sending;
    case SnapcastState::Lost:
        return SnapcastLink::Lost;
    case SnapcastState::Local:
        return SnapcastLink::Local;
    }
    return SnapcastLink::Off;
}

std::string EmbeddedPicture(TSoundStream stream) {
    // The stream keeps its file open: the picture is read from it, under no lock.
    const auto found = TheLayer().Find(stream);
    if (!found || !found->source->file)
        return {};
    const Source& source = *found->source;
    return ReadEmbeddedPicture(*source.file, source.path.c_str(), source.container);
}

// The source is shared, so it stays usable for the caller even when the stream is closed during a
// long measurement.
std::shared_ptr<const Source> StreamSource(TSoundStream stream) {
    const auto found = TheLayer().Find(stream);
    return found ? found->source : nullptr;
}

bool SetStreamGain(TSoundStream stream, double db) {
    const auto found = TheLayer().Find(stream);
    if (!found)
        return false;
    // Decibels to a factor on the samples: 0 dB gives 1, 20 dB gives 10 and -20 dB gives 0.1. The
    // clamp keeps the factor within 0.001 .. 100.
    found->playback->SetLevel(static_cast<float>(std::pow(10.0, std::clamp(db, -60.0, 40.0) / 20)));
    return true;
}

bool FadeStream(TSoundStream stream, bool in, int ms) {
    const auto found = TheLayer().Find(stream);
    if (!found)
        return false;
    int rate = 0;
    {
        std::lock_guard lock(TheLayer().setupMutex);
        rate = TheLayer().output.Rate();
    }
    // Milliseconds become frames at the output's rate: 500 ms at 48000 Hz are 24000 frames. The
    // product is taken in 64 bits, as a long fade would overflow int. Without a rate the 1 stands
    // in, and a fade of less than a second comes to 0 frames.
    found->playback->Fade(in, std::int64_t{std::max(ms, 0)} * std::max(rate, 1) / 1000);
    return true;
}

// Takes no setupMutex, so it can run while the callback is mixing.
void SetMasterVolume(int percent) {
    TheLayer().mixer.SetVolume(static_cast<float>(std::clamp(percent, 0, 100)) / 100.0f);
}

} // namespace zarnu::sound

using zarnu::sound::TheLayer;

// This call and the ones for drivers below hold setupMutex for the whole step, so none of them
// meets an output that is half started or half stopped.
bool FSOUND_SetOutput(int output) {
    auto& layer = TheLayer();
    std::lock_guard lock(layer.setupMutex);
    return layer.output.Select(output);
}

int FSOUND_GetOutput() {
    auto& layer = TheLayer();
    std::lock_guard lock(layer.setupMutex);
    return layer.output.Code();
}

int FSOUND_GetNumDrivers() {
    auto& layer = TheLayer();
    std::lock_guard lock(layer.setupMutex);
    return layer.output.DriverCount();
}

const char* FSOUND_GetDriverName(int driver) {
    auto& layer = TheLayer();
    std::lock_guard lock(layer.setupMutex);
    return layer.output.DriverName(driver);
}

bool FSOUND_SetDriver(int driver) {
    auto& layer = TheLayer();
    std::lock_guard lock(layer.setupMutex);
    return layer.output.SelectDriver(driver);
}

int FSOUND_GetDriver() {
    auto& layer = TheLayer();
    std::lock_guard lock(layer.setupMutex);
    return layer.output.Driver();
}

bool FSOUND_Init(int mixRate, int /*maxSoftwareChannels*/, unsigned /*flags*/) {
    // Every playing stream is mixed, and sound never depends on window focus.
    auto& layer = TheLayer();
    std::lock_guard lock(layer.setupMutex);
    // The callback runs on the audio side and must not take setupMutex: Close holds that lock
    // while it stops the output, and a callback waiting for it could keep the stop from ending.
    // The reference to the layer stays good because the layer is static.
    return layer.output.Start(mixRate,
                              [&layer](float* out, int frames) { layer.mixer.Fill(out, frames); });
}

void FSOUND_Close() {
    TheLayer().Close();
}

int FSOUND_GetOutputRate() {
    auto& layer = TheLayer();
    std::lock_guard lock(layer.setupMutex);
    return layer.output.Rate();
}

namespace {

// Kept per thread, so that opens running side by side do not overwrite each other's result.
thread_local int lastOpenError = kSoundErrorNone;
thread_local std::string lastOpenReason;

// The error code for a file the system would not open for us.
int FileFailure(const std::error_code& error) {
    if (error == zarnu::FileErrc::NotRegularFile || error == std::errc::is_a_directory)
        return kSoundErrorNotAFile;
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted)
        return kSoundErrorNoAccess;
    // A path that leads through a plain file, such as "a.ogg/b.ogg", fails with not_a_directory;
    // for the caller that file is simply not there.
    if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory ||
        error == std::errc::invalid_argument)
        return kSoundErrorFileNotFound;
    return kSoundErrorRead;
}

// Opens the source, noting why when it gives none.
std::shared_ptr<const zarnu::sound::Source> OpenNoting(const char* fileName) {
    // The first matching handler wins, so the special types must stand before std::exception.
    // Success clears both values, or an earlier failure would still be reported.
    try {
        auto source = zarnu::sound::OpenSource(fileName);
        lastOpenError = kSoundErrorNone;
        lastOpenReason.clear();
        return source;
    } catch (const std::system_error& e) {
        lastOpenError = FileFailure(e.code());
        lastOpenReason = e.code().message();
    } catch (const zarnu::ffmpeg::Error& e) {
        lastOpenError = kSoundErrorFormat;
        lastOpenReason = e.what();
    } catch (const std::exception& e) {
        lastOpenError = kSoundErrorRead;
        lastOpenReason = e.what();
    }
    return nullptr;
}

} // namespace

int FSOUND_GetError() {
    return lastOpenError;
}

const char* FSOUND_GetErrorReason() {
    return lastOpenReason.c_str();
}

TSoundStream FSOUND_Stream_Open(const char* fileName, unsigned /*mode*/, int /*offset*/,
                                int /*length*/) {
    // MPEG lengths are always exact (the frame walk costs little), with or without
    // kStreamAccurateLength; the whole file is always opened.
    std::shared_ptr<const zarnu::sound::Source> source = OpenNoting(fileName);
    if (!source)
        return 0;
    auto stream = std::make_shared<zarnu::sound::Stream>();
    // The playback gets its copy of the source before the next line moves the pointer away; the
    // other way round it would get an empty one.
    stream->playback = std::make_shared<zarnu::sound::Playback>(source);
    stream->source = std::move(source);
    return TheLayer().Add(std::move(stream));
}

int FSOUND_Stream_GetLengthMs(TSoundStream stream) {
    const auto found = TheLayer().Find(stream);
    return found ? zarnu::sound::ToInt(found->source->lengthMs) : 0;
}

bool FSOUND_Stream_GetNumTagFields(TSoundStream stream, int* count) {
    const auto found = TheLayer().Find(stream);
    if (!found || !count)
        return false;
    *count = static_cast<int>(found->source->tags.size());
    return true;
}

// The readers' field kinds are the codes this interface reports.
static_assert(zarnu::tag::kTagVorbis == kTagVorbis && zarnu::tag::kTagId3v1 == kTagId3v1 &&
              zarnu::tag::kTagId3v2 == kTagId3v2 && zarnu::tag::kTagOther == kTagOther &&
              zarnu::tag::kTagAsf == kTagAsf);

// Each out pointer may be null when the caller does not want that part, and nothing is written
// when the result is false.
bool FSOUND_Stream_GetTagField(TSoundStream stream, int index, int* kind, const char** name,
                               const char** value, int* length) {
    const auto found = TheLayer().Find(stream);
    if (!found || index < 0 || static_cast<std::size_t>(index) >= found->source->tags.size())
        return false;
    // The texts belong to the stream and stay valid until it is closed.
    const auto& field = found->source->tags[static_cast<std::size_t>(index)];
    if (kind)
        *kind = field.kind;
    if (name)
        *name = field.name.c_str();
    if (value)
        *value = field.value.c_str();
    if (length)
        *length = static_cast<int>(field.value.size());
    return true;
}

int FSOUND_Stream_Play(int /*channel*/, TSoundStream stream) {
    auto& layer = TheLayer();
    const auto found = layer.Find(stream);
    if (!found)
        return 0;
    {
        // One lock spans reading the rate, starting and adding, so the output cannot change
        // between them. Without a device rate the playback is started but not mixed.
        std::lock_guard lock(layer.setupMutex);
        const int rate = layer.output.DeviceRate();
        found->playback->Start(rate);
        if (rate > 0)
            layer.mixer.Add(found->playback);
    }
    // A stream that already plays keeps its channel; one that was stopped gets a new number.
    // Looking and setting are two locked steps, which relies on playback calls coming from one
    // thread.
    int channel = layer.Channel(*found);
    if (channel == 0) {
        channel = layer.NewChannel();
        layer.SetChannel(*found, channel);
    }
    return channel;
}

bool FSOUND_Stream_Stop(TSoundStream stream) {
    auto& layer = TheLayer();
    const auto found = layer.Find(stream);
    if (!found)
        return false;
    // It stays in the mixer, silent, which so follows a seek made while it is stopped.
    found->playback->Stop();
    // From here on the old channel number finds nothing, so FSOUND_SetVolume with it returns
    // false.
    layer.SetChannel(*found, 0);
    return true;
}

bool FSOUND_Stream_SetTime(TSoundStream stream, int ms) {
    const auto found = TheLayer().Find(stream);
    if (!found)
        return false;
    found->playback->SetTime(ms);
    return true;
}

int FSOUND_Stream_GetTime(TSoundStream stream) {
    const auto found = TheLayer().Find(stream);
    return found ? zarnu::sound::ToInt(found->playback->Time()) : 0;
}

bool FSOUND_Stream_Close(TSoundStream stream) {
    auto& layer = TheLayer();
    // Taken out of the table first, so no later call can find the stream while it is being ended,
    // and a second close of the handle returns false.
    auto found = layer.Take(stream);
    if (!found)
        return false;
    {
        std::lock_guard lock(layer.setupMutex);
        layer.mixer.Remove(found->playback.get());
    }
    // A callback may still mix it until the mixer frees the list it was in;
    // the decoding thread and the file end now.
    found->playback->EndDecoding();
    return true;
}

bool FSOUND_SetVolume(int channel, int volume) {
    // Volume goes by channel, not by stream handle, so it reaches only a stream that was played
    // and not stopped since.
    const auto found = TheLayer().FindChannel(channel);
    if (!found)
        return false;
    found->playback->SetVolume(volume);
    return true;
}
