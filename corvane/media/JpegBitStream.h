// Input bit stream of one JPEG picture held in memory.
//
// The picture is taken in refills of 1024 bytes; when it ends, 0xFF 0xD9 (EOI) is appended so a
// picture without its end marker still ends with one. Two reading modes:
//  - header mode (marker segments): plain counted bytes, no stuffing and no marker recognition;
//    the decoder finds markers itself with its marker search;
//  - entropy mode (scan data): 0xFF 0x00 is a stuffed 0xFF, 0xFF followed by anything else is a
//    marker, which becomes the current marker and stops reading: every later bit reads as 0 until
//    ClearMarker.
// Bits come out most significant first.
#pragma once

#include <cstdint>

namespace corvane {

class CJpegBitStream {
 public:
  static constexpr int kRefillSize = 1024;

  CJpegBitStream(const uint8_t* data, uint32_t length);
  ~CJpegBitStream();
  CJpegBitStream(const CJpegBitStream&) = delete;
  CJpegBitStream& operator=(const CJpegBitStream&) = delete;

  // The next n bits (1..16) as an unsigned number; 0 when fewer than n bits can be had (header
  // mode only: in entropy mode missing bits read as zeros after a marker).
  uint32_t GetBits(int n);
  // Drops the rest of a partly consumed byte.
  void AlignToByte() { bit_count -= bit_count & 7; }
  void ClearMarker() { marker = 0; }
  // True when no whole byte is left: nothing buffered, nothing in the refill buffer, and the end
  // marker has already been appended.
  bool Exhausted() const { return bit_count < 8 && read_pos_ >= unread_end_ && end_flag; }

  // Entropy-mode fast access used by the Huffman decoder. After a fill more than 56 bits are
  // buffered (real data, or zeros after a marker).
  uint32_t PeekBits(int n) {
    if (bit_count < n) FillEntropy();
    return static_cast<uint32_t>(bit_buffer >> (bit_count - n)) & ((1u << n) - 1);
  }
  void SkipBits(int n) { bit_count -= n; }
  // n (1..16) bits that are known to be buffered (after EnsureBits).
  uint32_t TakeBits(int n) {
    bit_count -= n;
    return static_cast<uint32_t>(bit_buffer >> bit_count) & ((1u << n) - 1);
  }
  void EnsureBits(int n) {
    if (bit_count < n) FillEntropy();
  }
  // Entropy mode: buffers more than 56 bits (zeros once a marker has been met).
  void FillEntropy();

  // Word-at-a-time access for the entropy decoder's fast refill: the next 8 unread bytes of the
  // refill buffer, null when fewer are left there (the decoder then falls back to FillEntropy).
  const uint8_t* NextWord() const {
    return read_pos_ + 8 <= unread_end_ ? refill_ + read_pos_ : nullptr;
  }
  // Marks n bytes of that word as read.
  void SkipBytes(int n) { read_pos_ += n; }

  uint8_t marker = 0;       // code of the last marker met, 0 after ClearMarker
  uint64_t bit_buffer = 0;  // right-aligned; the oldest bit is bit (bit_count - 1)
  int bit_count = 0;
  uint8_t end_flag = 0;     // a refill ran short and EOI was appended
  uint8_t header_mode = 1;

 private:
  bool Refill();
  void TopUpWithZeros();

  uint8_t refill_[kRefillSize + 2];  // room for a full refill and the appended EOI
  int unread_end_ = 0;     // bytes held in the refill buffer
  int read_pos_ = 0;       // next unread byte in the refill buffer
  const uint8_t* source_;  // next byte of the picture not yet copied
  uint32_t source_left_;
};

}  // namespace corvane
