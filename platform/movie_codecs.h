// The libraries that read MP4 files and decode and scale their pictures, loaded when the first
// movie is opened. Linked into the program they would be loaded at every start, with the dozens
// of codec libraries they bring, and cost each start tens of milliseconds for a movie that plays
// at the end of a route. Only the movie module (movie.cpp) uses this.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace kit {

// The functions the movie module calls, by the libraries' own names and types, grouped by library.
// clang-format off
#define VELQUOR_MOVIE_CODEC_FUNCTIONS(X)                                                        \
  X(codec, avcodec_alloc_context3) X(codec, avcodec_free_context)                              \
  X(codec, avcodec_parameters_to_context) X(codec, avcodec_open2)                              \
  X(codec, avcodec_send_packet) X(codec, avcodec_receive_frame)                                \
  X(codec, avcodec_flush_buffers) X(codec, av_packet_alloc) X(codec, av_packet_free)           \
  X(codec, av_packet_unref)                                                                    \
  X(format, avformat_alloc_context) X(format, avformat_open_input)                             \
  X(format, avformat_find_stream_info) X(format, avformat_close_input)                         \
  X(format, av_find_input_format) X(format, av_find_best_stream)                               \
  X(format, av_guess_frame_rate) X(format, av_read_frame) X(format, av_seek_frame)             \
  X(format, avio_alloc_context) X(format, avio_context_free)                                   \
  X(scale, sws_getCachedContext) X(scale, sws_scale) X(scale, sws_freeContext)
// clang-format on

struct MovieCodecs {
// NOLINTNEXTLINE(bugprone-macro-parentheses): name is a declarator, which cannot be bracketed
#define VELQUOR_MOVIE_CODEC_POINTER(library, name) decltype(&::name) name = nullptr;
  VELQUOR_MOVIE_CODEC_FUNCTIONS(VELQUOR_MOVIE_CODEC_POINTER)
#undef VELQUOR_MOVIE_CODEC_POINTER
};

// Loads the libraries at the first call (from any thread, once); nullptr when one of them or one
// of the functions cannot be found, and then movies do not open.
const MovieCodecs* LoadMovieCodecs();

}  // namespace kit
