/*
 * Turns a picture in memory into bits, through a small refill buffer and a 64-bit bit buffer. In
 * header mode GetBits takes plain bytes one at a time; in entropy mode FillEntropy drops stuffing
 * and stops at a marker, after which TopUpWithZeros supplies the bits. The caller sets header_mode
 * and clears the marker between the two.
 */
#include "corvane/media/JpegBitStream.h"

#include <cstring>

namespace corvane {

CJpegBitStream::CJpegBitStream(const uint8_t* data, uint32_t length)
    : source_(data), source_left_(data ? length : 0) {}

CJpegBitStream::~CJpegBitStream() = default;

bool CJpegBitStream::Refill() {
  if (end_flag) return false;
  const uint32_t n = source_left_ < static_cast<uint32_t>(kRefillSize) ? source_left_ : kRefillSize;
  if (n) std::memcpy(refill_, source_, n);
  source_ += n;
  source_left_ -= n;
  unread_end_ = static_cast<int>(n);
  read_pos_ = 0;
  // A short piece, even an empty one, is the last. A picture of exactly 1024 bytes gets its EOI
  // from a second refill that copies 0 bytes.
  if (n < static_cast<uint32_t>(kRefillSize)) {
    refill_[unread_end_++] = 0xFF;
    refill_[unread_end_++] = 0xD9;
    end_flag = 1;
  }
  return unread_end_ > 0;
}

uint32_t CJpegBitStream::GetBits(int n) {
  if (header_mode) {
    while (bit_count < n) {
      if (read_pos_ >= unread_end_ && !Refill()) return 0;
      bit_buffer = (bit_buffer << 8) | refill_[read_pos_++];
      bit_count += 8;
    }
  } else if (bit_count < n) {
    FillEntropy();
  }
  bit_count -= n;
  return static_cast<uint32_t>(bit_buffer >> bit_count) & ((1u << n) - 1);
}

void CJpegBitStream::TopUpWithZeros() {
  // Whole zero bytes keep the buffer byte-aligned for AlignToByte.
  const int bytes = (64 - bit_count) >> 3;
  // Shifting a 64-bit value by 64 is undefined, so eight bytes are handled apart. With 13 bits
  // held, 6 zero bytes bring the count to 61.
  bit_buffer = bytes >= 8 ? 0 : bit_buffer << (8 * bytes);
  bit_count += 8 * bytes;
}

void CJpegBitStream::FillEntropy() {
  while (bit_count <= 56) {
    if (marker) {
      TopUpWithZeros();
      return;
    }
    // Fast run over plain bytes inside the refill buffer.
    while (bit_count <= 56 && read_pos_ < unread_end_ && refill_[read_pos_] != 0xFF) {
      bit_buffer = (bit_buffer << 8) | refill_[read_pos_++];
      bit_count += 8;
    }
    if (bit_count > 56) return;
    if (read_pos_ >= unread_end_) {
      if (!Refill()) {
        TopUpWithZeros();
        return;
      }
      continue;
    }
    ++read_pos_;  // the 0xFF
    uint8_t c;
    // Repeated 0xFF bytes are skipped as fill. The code byte may lie in the next refill, so the
    // end is checked for each byte.
    do {
      if (read_pos_ >= unread_end_ && !Refill()) {
        TopUpWithZeros();
        return;
      }
      c = refill_[read_pos_++];
    } while (c == 0xFF);
    if (c != 0) {
      marker = c;
      TopUpWithZeros();
      return;
    }
    bit_buffer = (bit_buffer << 8) | 0xFF;
    bit_count += 8;
  }
}

}  // namespace corvane
