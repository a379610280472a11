/*
 * Drives libavformat and a run-length encoder through one movie at a time. Open builds the
 * container, the encoder, one frame and one packet and writes the header; AddFrame copies pixels
 * into that same frame, stamps it with the running pts and drains the encoder into the file; Close
 * flushes the encoder and writes the trailer. All state between calls sits in TImpl, whose format
 * pointer doubles as the open flag. A failed AddFrame leaves the movie open, so it still has to be
 * closed or abandoned.
 */
#include "platform/ui/MovieWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <cstring>
#include <system_error>

namespace platform {

struct TMovieWriter::TImpl {
  std::filesystem::path path;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  std::int64_t pts = 0;
  bool headerWritten = false;

  // Works from any half-built state, since the libav free functions accept null and clear the
  // pointer they are given. The file is closed first because freeing the format context does not
  // close it; stream belongs to that context and is only forgotten. path is kept for Abandon.
  void Free() {
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    if (format != nullptr) {
      if (format->pb != nullptr) avio_closep(&format->pb);
      avformat_free_context(format);
      format = nullptr;
    }
    stream = nullptr;
    headerWritten = false;
  }
};

namespace {

// The result is false in every case, so a caller can report and fail in one return statement.
bool MovieFailed(int code, const char* what, std::string* error) {
  if (error != nullptr) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    *error = std::string(what) + ": " + text;
  }
  return false;
}

// Sends the frame (null: the end) to the encoder and writes every packet it gives back.
bool DrainMovieEncoder(AVFormatContext* format, AVCodecContext* codec, AVStream* stream, AVPacket* packet,
                       const AVFrame* frame, std::int64_t duration, std::string* error) {
  int rc = avcodec_send_frame(codec, frame);
  if (rc < 0) return MovieFailed(rc, "encoding a frame", error);
  while ((rc = avcodec_receive_packet(codec, packet)) >= 0) {
    // The fallback gives the last frame a length too, as no later pts marks its end.
    if (packet->duration <= 0) packet->duration = duration;
    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    rc = av_interleaved_write_frame(format, packet);
    if (rc < 0) return MovieFailed(rc, "writing a frame", error);
  }
  // EAGAIN means the encoder wants another frame, EOF that it is flushed; both end the loop
  // normally.
  if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF) return MovieFailed(rc, "encoding a frame", error);
  return true;
}

}  // namespace

TMovieWriter::TMovieWriter() : mImpl(std::make_unique<TImpl>()) {}
TMovieWriter::~TMovieWriter() {
  // path outlives Close, so without this check the destructor would delete a finished movie.
  if (IsOpen()) Abandon();
}

bool TMovieWriter::IsOpen() const { return mImpl->format != nullptr; }

bool TMovieWriter::Open(const std::filesystem::path& path, int width, int height, std::string* error) {
  if (IsOpen()) Abandon();
  TImpl& m = *mImpl;
  m.path = path;
  m.pts = 0;
  if (width <= 0 || height <= 0) {
    if (error) *error = "a movie frame of " + std::to_string(width) + " × " + std::to_string(height) + " pixels";
    return false;
  }
  int rc = avformat_alloc_output_context2(&m.format, nullptr, "mov", path.c_str());
  if (rc < 0 || m.format == nullptr) return MovieFailed(rc, "creating the movie", error);
  const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_QTRLE);
  if (encoder == nullptr) {
    m.Free();
    if (error) *error = "the animation codec is not available";
    return false;
  }
  m.stream = avformat_new_stream(m.format, nullptr);
  m.codec = avcodec_alloc_context3(encoder);
  m.frame = av_frame_alloc();
  m.packet = av_packet_alloc();
  if (m.stream == nullptr || m.codec == nullptr || m.frame == nullptr || m.packet == nullptr) {
    m.Free();
    if (error) *error = "Out of Memory";
    return false;
  }
  m.codec->width = width;
  m.codec->height = height;
  m.codec->pix_fmt = AV_PIX_FMT_RGB24;
  m.codec->time_base = AVRational{1, kTimeScale};
  // Has to be set before avcodec_open2, which then leaves the codec's setup data for the container
  // header.
  if (m.format->oformat->flags & AVFMT_GLOBALHEADER) m.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if ((rc = avcodec_open2(m.codec, encoder, nullptr)) < 0 ||
      (rc = avcodec_parameters_from_context(m.stream->codecpar, m.codec)) < 0) {
    m.Free();
    return MovieFailed(rc, "starting the animation codec", error);
  }
  m.stream->time_base = AVRational{1, kTimeScale};
  m.frame->format = AV_PIX_FMT_RGB24;
  m.frame->width = width;
  m.frame->height = height;
  if ((rc = av_frame_get_buffer(m.frame, 0)) < 0) {
    m.Free();
    return MovieFailed(rc, "making a frame", error);
  }
  if ((rc = avio_open(&m.format->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0) {
    m.Free();
    return MovieFailed(rc, ("opening " + path.filename().string()).c_str(), error);
  }
  AVDictionary* options = nullptr;
  av_dict_set(&options, "video_track_timescale", std::to_string(kTimeScale).c_str(), 0);
  rc = avformat_write_header(m.format, &options);
  av_dict_free(&options);
  if (rc < 0) {
    // Once avio_open has succeeded a file exists at path and must be removed; the earlier failures
    // need only Free.
    Abandon();
    return MovieFailed(rc, "writing the movie header", error);
  }
  m.headerWritten = true;
  return true;
}

bool TMovieWriter::AddFrame(const std::uint8_t* rgb, int stride, int duration, std::string* error) {
  TImpl& m = *mImpl;
  if (!IsOpen()) {
    if (error) *error = "no movie is open";
    return false;
  }
  // Keeps pts strictly rising: durations 20, 0 and 30 put their frames at 0, 20 and 21.
  if (duration <= 0) duration = 1;
  // The encoder may still hold the previous frame's buffer; in that case the frame gets a new one
  // instead of overwriting it.
  int rc = av_frame_make_writable(m.frame);
  if (rc < 0) return MovieFailed(rc, "making a frame", error);
  const std::size_t rowBytes = static_cast<std::size_t>(m.codec->width) * 3;
  // Copied row by row, since linesize may include padding and need not equal stride.
  for (int y = 0; y < m.codec->height; ++y)
    std::memcpy(m.frame->data[0] + static_cast<std::ptrdiff_t>(y) * m.frame->linesize[0],
                rgb + static_cast<std::ptrdiff_t>(y) * stride, rowBytes);
  m.frame->pts = m.pts;
  m.pts += duration;
  return DrainMovieEncoder(m.format, m.codec, m.stream, m.packet, m.frame, duration, error);
}

bool TMovieWriter::Close(std::string* error) {
  TImpl& m = *mImpl;
  if (!IsOpen()) return false;
  bool ok = DrainMovieEncoder(m.format, m.codec, m.stream, m.packet, nullptr, 1, error);
  if (ok) {
    const int rc = av_write_trailer(m.format);
    if (rc < 0) ok = MovieFailed(rc, "finishing the movie", error);
  }
  if (!ok) {
    Abandon();
    return false;
  }
  m.Free();
  return true;
}

void TMovieWriter::Abandon() {
  mImpl->Free();
  // Free has closed the file by now; a failed removal is ignored through ec.
  std::error_code ec;
  if (!mImpl->path.empty()) std::filesystem::remove(mImpl->path, ec);
}

}  // namespace platform
