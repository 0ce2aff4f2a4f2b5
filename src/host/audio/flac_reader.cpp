// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/audio/flac_reader.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>

namespace torvak {

namespace {

// The most silence put in for frames lost at once, when the stream does not say its length:
// a frame number that damage made up must not fill the memory.
constexpr int64_t kMostLostFrames = int64_t{1} << 22;

}  // namespace

struct FlacReader::Calls {
  static FLAC__StreamDecoderReadStatus read(const FLAC__StreamDecoder*, FLAC__byte buffer[],
                                            size_t* bytes, void* self) {
    FlacReader& r = *static_cast<FlacReader*>(self);
    const int64_t got = r.bytes_.read_at(r.position_, buffer, static_cast<int64_t>(*bytes));
    if (got < 0) return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    *bytes = static_cast<size_t>(got);
    r.position_ += got;
    return got == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM
                    : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
  }
  static FLAC__bool eof(const FLAC__StreamDecoder*, void* self) {
    const FlacReader& r = *static_cast<FlacReader*>(self);
    return r.position_ >= r.bytes_.size();
  }
  static FLAC__StreamDecoderWriteStatus write(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                              const FLAC__int32* const buffer[], void* self) {
    FlacReader& r = *static_cast<FlacReader*>(self);
    const FLAC__FrameHeader& h = frame->header;
    const int64_t start = h.number_type == FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER
                              ? static_cast<int64_t>(h.number.sample_number)
                              : static_cast<int64_t>(h.number.frame_number) * h.blocksize;
    r.take_frame(start, h.blocksize, h.channels, buffer);
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
  }
  static void metadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* data, void* self) {
    if (data->type != FLAC__METADATA_TYPE_STREAMINFO) return;
    FlacReader& r = *static_cast<FlacReader*>(self);
    r.rate_ = static_cast<int>(data->data.stream_info.sample_rate);
    r.channels_ = static_cast<int>(data->data.stream_info.channels);
    r.bits_ = static_cast<int>(data->data.stream_info.bits_per_sample);
    r.total_frames_ = static_cast<int64_t>(data->data.stream_info.total_samples);
  }
  static void error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* self) {
    FlacReader& r = *static_cast<FlacReader*>(self);
    if (r.first_damage_ < 0) r.first_damage_ = r.decoded_frames_;
  }
};

std::unique_ptr<FlacReader> FlacReader::open(const ByteSource& bytes, std::string& error) {
  std::unique_ptr<FlacReader> reader(new FlacReader(bytes));
  reader->decoder_ = FLAC__stream_decoder_new();
  if (reader->decoder_ == nullptr) {
    error = "no memory for the FLAC decoder";
    return nullptr;
  }
  if (FLAC__stream_decoder_init_stream(reader->decoder_, &Calls::read, nullptr, nullptr, nullptr,
                                       &Calls::eof, &Calls::write, &Calls::metadata, &Calls::error,
                                       reader.get()) != FLAC__STREAM_DECODER_INIT_STATUS_OK ||
      !FLAC__stream_decoder_process_until_end_of_metadata(reader->decoder_) || reader->rate_ == 0 ||
      reader->channels_ == 0 || reader->bits_ < 4 || reader->bits_ > 32) {
    error = "not a FLAC stream that can be decoded";
    return nullptr;
  }
  return reader;
}

FlacReader::~FlacReader() {
  if (decoder_ != nullptr) FLAC__stream_decoder_delete(decoder_);
}

void FlacReader::take_frame(int64_t start, uint32_t frames, uint32_t channels,
                            const int32_t* const buffer[]) {
  const auto wanted = static_cast<size_t>(channels_);
  // Frames lost before this one: silence in their place.
  const int64_t most = total_frames_ > 0 ? total_frames_ : decoded_frames_ + kMostLostFrames;
  if (start > decoded_frames_ && start <= most) {
    pending_.insert(pending_.end(), static_cast<size_t>(start - decoded_frames_) * wanted, 0.0f);
    decoded_frames_ = start;
  }
  // A frame that claims a place already read, or channels the stream has not: damage.
  if (start < decoded_frames_ || channels != wanted) {
    if (first_damage_ < 0) first_damage_ = decoded_frames_;
    if (channels == wanted) return;
    pending_.insert(pending_.end(), static_cast<size_t>(frames) * wanted, 0.0f);
  } else {
    const float scale = 1.0f / static_cast<float>(int64_t{1} << (bits_ - 1));
    for (uint32_t i = 0; i < frames; ++i) {
      for (size_t c = 0; c < wanted; ++c) {
        pending_.push_back(static_cast<float>(buffer[c][i]) * scale);
      }
    }
  }
  decoded_frames_ += frames;
}

size_t FlacReader::read(float* out, size_t frames) {
  const auto width = static_cast<size_t>(channels_);
  while (pending_.size() - taken_ < frames * width && !ended_) {
    if (taken_ == pending_.size()) {
      pending_.clear();
      taken_ = 0;
    }
    ended_ = !FLAC__stream_decoder_process_single(decoder_) ||
             FLAC__stream_decoder_get_state(decoder_) == FLAC__STREAM_DECODER_END_OF_STREAM;
  }
  const size_t n = std::min(frames, (pending_.size() - taken_) / width);
  std::copy_n(pending_.begin() + static_cast<std::ptrdiff_t>(taken_), n * width, out);
  taken_ += n * width;
  return n;
}

}  // namespace torvak
