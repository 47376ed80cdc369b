#pragma once

namespace zarnu::tag {

// The bit rates an MPEG audio frame header names, in kbit/s, by group (0 MPEG 1,
// 1 MPEG 2 and 2.5), layer (I, II, III) and index. Index 0 is free format
// (the size is not in the header); index 15 is forbidden and not listed.
inline constexpr int kMpegBitrates[2][3][15] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
};
inline constexpr int kForbiddenBitrateIndex = 15;

// The sampling rates in Hz by the header's version code (0 MPEG 2.5, 1
// reserved, 2 MPEG 2, 3 MPEG 1) and index; index 3 is reserved and not listed.
// The reserved version has MPEG 1's rates here, for the readers that take it as MPEG 1.
inline constexpr int kMpegSampleRates[4][3] = {
    {11025, 12000, 8000},
    {44100, 48000, 32000},
    {22050, 24000, 16000},
    {44100, 48000, 32000},
};
inline constexpr int kReservedSampleRateIndex = 3;

} // namespace zarnu::tag
