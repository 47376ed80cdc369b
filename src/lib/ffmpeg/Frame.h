/*
 * Ties an AVFrame and an AVPacket to the lifetime of a C++ object. Neither class can be copied, so
 * each struct has one owner and is freed once.
 */
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <new>

namespace zarnu::ffmpeg {

// An owned AVFrame; its buffers are released by Unref or the destructor.
class Frame {
  public:
    // Throwing here means a constructed Frame holds a non-null pointer, so get() and the arrow
    // need no check.
    Frame() : frame_(av_frame_alloc()) {
        if (!frame_)
            throw std::bad_alloc();
    }
    ~Frame() { av_frame_free(&frame_); }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    AVFrame* get() const noexcept { return frame_; }
    AVFrame* operator->() const noexcept { return frame_; }
    // Drops the data but keeps the struct, so one Frame can be refilled.
    void Unref() noexcept { av_frame_unref(frame_); }

  private:
    AVFrame* frame_;
};

// An owned AVPacket.
class Packet {
  public:
    Packet() : packet_(av_packet_alloc()) {
        if (!packet_)
            throw std::bad_alloc();
    }
    ~Packet() { av_packet_free(&packet_); }
    Packet(const Packet&) = delete;
    Packet& operator=(const Packet&) = delete;

    AVPacket* get() const noexcept { return packet_; }
    AVPacket* operator->() const noexcept { return packet_; }
    void Unref() noexcept { av_packet_unref(packet_); }

  private:
    AVPacket* packet_;
};

} // namespace zarnu::ffmpeg
