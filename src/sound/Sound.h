#pragma once

#include <cstdint>

// Zarnu's sound library: output systems, devices, streams, tags and playback,
// over FFmpeg (decoding), SDL2 (output) and TagLib (tag fields).
// Times are milliseconds; texts are zero-terminated UTF-8.

using TSoundStream = std::uint32_t; // stream handle, 0 = none

// Output system codes for FSOUND_SetOutput / FSOUND_GetOutput.
inline constexpr int kOutputAuto = -1;  // SDL's own choice among the real outputs
inline constexpr int kOutputSilent = 0; // no sound, but a real-time clock
inline constexpr int kOutputPulseAudio = 1;
inline constexpr int kOutputAlsa = 2;
inline constexpr int kOutputPipeWire = 3;
inline constexpr int kOutputOss = 7;
// The mix goes to a snapserver's TCP stream source (zarnu::sound::SetSnapcastServer).
inline constexpr int kOutputSnapcast = 20;

inline constexpr unsigned kStreamAccurateLength = 0x20000; // exact length and seeking of MPEG files
inline constexpr unsigned kInitKeepPlaying = 2;            // sound goes on without window focus
inline constexpr int kAnyFreeChannel = -1;

// Tag field kinds reported by FSOUND_Stream_GetTagField.
inline constexpr int kTagVorbis = 0;
inline constexpr int kTagId3v1 = 1;
inline constexpr int kTagId3v2 = 2;
inline constexpr int kTagOther = 4; // APE, RIFF INFO, ...
inline constexpr int kTagAsf = 5;
inline constexpr int kTagMp4 = 6; // the items of an MP4 file

bool FSOUND_SetOutput(int output);
int FSOUND_GetOutput();
int FSOUND_GetNumDrivers();
const char* FSOUND_GetDriverName(int driver); // nullptr outside the list
bool FSOUND_SetDriver(int driver);
int FSOUND_GetDriver();
bool FSOUND_Init(int mixRate, int maxSoftwareChannels, unsigned flags);
void FSOUND_Close();
int FSOUND_GetOutputRate();

// Opens a file without decoding it whole; 0 when it is missing, unreadable, no
// regular file or holds no decodable audio. Ogg, ASF and WAV files whose headers
// give the length count as decodable when their audio stream has packets of a
// codec FFmpeg decodes; the decoder starts when the stream first plays, and
// packets that fail to decode then are skipped as in a damaged file. Any
// thread may open, measure, read the tags of and close streams. The length of
// MPEG audio is exact: the samples that decoding its frames yields, less the
// encoder delay and padding an info frame declares; for other files the
// container's length.
TSoundStream FSOUND_Stream_Open(const char* fileName, unsigned mode, int offset, int length);

// Why the calling thread's last FSOUND_Stream_Open gave no stream;
// kSoundErrorNone after one that gave a stream.
inline constexpr int kSoundErrorNone = 0;
inline constexpr int kSoundErrorFileNotFound = 1;
inline constexpr int kSoundErrorNoAccess = 2;
inline constexpr int kSoundErrorNotAFile = 3; // a folder, pipe or device
inline constexpr int kSoundErrorRead = 4;     // the file could not be read
inline constexpr int kSoundErrorFormat = 5;   // no audio that can be decoded
int FSOUND_GetError();
// The reason behind FSOUND_GetError in the words of the system or of FFmpeg,
// which found it (English, e.g. "Invalid data found when processing input"),
// for the caller to word its message around; empty after an open that gave a
// stream. Valid until the calling thread's next FSOUND_Stream_Open.
const char* FSOUND_GetErrorReason();
int FSOUND_Stream_GetLengthMs(TSoundStream stream);
bool FSOUND_Stream_GetNumTagFields(TSoundStream stream, int* count);
// Fields in this order: the container's own tag (Vorbis comments, ASF
// attributes or ID3v2 frames), then ID3v1, then APE, then RIFF INFO. Name and
// value stay valid until the stream is closed; length is the value's in bytes.
bool FSOUND_Stream_GetTagField(TSoundStream stream, int index, int* kind, const char** name,
                               const char** value, int* length);
int FSOUND_Stream_Play(int channel, TSoundStream stream); // channel handle, not 0 while it plays
bool FSOUND_Stream_Stop(TSoundStream stream);
bool FSOUND_Stream_SetTime(TSoundStream stream, int ms);
int FSOUND_Stream_GetTime(TSoundStream stream); // as heard; the length once the end is reached
bool FSOUND_Stream_Close(TSoundStream stream);
bool FSOUND_SetVolume(int channel, int volume); // 0 .. 255

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace zarnu::sound {

// The snapserver the Snapcast output sends to from the next FSOUND_Init
// (defaults: localhost, 4953).
void SetSnapcastServer(const std::string& host, int port);

// Where the Snapcast output's stream goes now.
enum class SnapcastLink {
    Off,        // another output runs
    Connecting, // the first connection is being made
    Sending,    // the server takes the stream
    Lost,       // the server cannot be reached; playback goes on on the clock
    Local,      // the server has been away for two seconds: the local output plays
};
SnapcastLink SnapcastStatus();

// The bytes of the picture the stream's tags embed (the front cover among
// several), read from its file on the calling thread; empty when there is none.
std::string EmbeddedPicture(TSoundStream stream);

// The levelling gain of a stream in dB (0: the file as it is), kept across
// stops and seeks; false for an unknown stream.
bool SetStreamGain(TSoundStream stream, double db);
// A stream's loudness as it sounds: integrated loudness (LUFS) and true peak
// (dBTP), after EBU R128; both minus infinity for silence. Its sound ends
// with the last 10 ms block that rises above kSoundEndDb (in ms from the
// start; 0 for silence): what follows is the silence after the music.
inline constexpr double kSoundEndDb = -50.0;
struct MeasuredLoudness {
    double lufs = 0;
    double peakDb = 0;
    std::int64_t soundEndMs = 0;
};
// Decodes the whole stream on the calling thread, apart from its playback;
// none when its file can no longer be decoded or `cancel` became true.
std::optional<MeasuredLoudness> MeasureLoudness(TSoundStream stream,
                                                const std::atomic<bool>* cancel = nullptr);

// From the next buffer on the stream rises from silence (`in`) or falls to
// silence over `ms` on an equal-power curve, then stays there (a fade-in
// ends at the stream's full gain); false for an unknown stream.
bool FadeStream(TSoundStream stream, bool in, int ms);
// The volume over every stream, 0 (silent) .. 100 (unchanged), as a factor
// on the samples; it holds across FSOUND_Init and FSOUND_Close.
void SetMasterVolume(int percent);

} // namespace zarnu::sound

// Hooks for tests of the sound layer and of its callers.
namespace zarnu::sound::testing {

// The next FSOUND_Init sends what would sound to `file` instead of the chosen
// output, through SDL's disk output: raw 32-bit float stereo in native byte
// order at the mixing rate, written in real time. An empty name ends this.
void UseDiskOutput(const std::string& file);

// Replaces the steady clock that times the silent output; an empty function
// restores it.
void SetClock(std::function<std::chrono::steady_clock::time_point()> now);

} // namespace zarnu::sound::testing
