#pragma once
// A movie file decoded with libavformat and libavcodec, for the tests that write movies: the
// track's time base and duration, the codec's name and every frame as rows of RGB bytes.
// Header-only, so that only the test programs that link the libraries include it.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

struct DecodedMovie {
  AVRational timeBase{0, 1};
  std::int64_t duration = 0;
  std::string codec;
  int width = 0, height = 0;  // of the frames [pixels]
  std::vector<std::vector<std::uint8_t>> frames;  // RGB rows
};

inline DecodedMovie DecodeMovie(const std::filesystem::path& path) {
  DecodedMovie out;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return out;
  avformat_find_stream_info(format, nullptr);
  AVStream* stream = format->streams[0];
  out.timeBase = stream->time_base;
  out.duration = stream->duration;
  const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
  out.codec = decoder != nullptr ? decoder->name : "";
  AVCodecContext* codec = avcodec_alloc_context3(decoder);
  avcodec_parameters_to_context(codec, stream->codecpar);
  avcodec_open2(codec, decoder, nullptr);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  auto take = [&] {
    while (avcodec_receive_frame(codec, frame) >= 0) {
      out.width = frame->width, out.height = frame->height;
      std::vector<std::uint8_t> rgb;
      for (int y = 0; y < frame->height; ++y)
        rgb.insert(rgb.end(), frame->data[0] + y * frame->linesize[0],
                   frame->data[0] + y * frame->linesize[0] + 3 * frame->width);
      EXPECT_EQ(frame->format, AV_PIX_FMT_RGB24);
      out.frames.push_back(std::move(rgb));
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    avcodec_send_packet(codec, packet);
    av_packet_unref(packet);
    take();
  }
  avcodec_send_packet(codec, nullptr);
  take();
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&codec);
  avformat_close_input(&format);
  return out;
}
