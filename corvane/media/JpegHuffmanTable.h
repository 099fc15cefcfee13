// Huffman decoding table built from a DHT segment's counts and symbols, in the
// largest-code/offset form of T.81 Annex F plus a 9-bit look-up table that resolves short codes in
// one step. The look-up gives exactly the symbol the bit-by-bit search gives.
#pragma once

#include <cstdint>

namespace corvane {

constexpr int kHuffLookupBits = 9;

struct JpegHuffmanSpec {
  uint8_t bytes[273];  // [1..16] counts of codes of lengths 1..16, [17..272] symbols in code order
};

struct JpegHuffmanTable {
  int32_t largest[18];  // largest code of each length, -1 where none; [17] is a sentinel
  int32_t offset[17];   // code of length l + offset[l] = index into the symbols
  const JpegHuffmanSpec* spec;
  // (code length << 8) | symbol for each 9-bit prefix whose code is at most 9 bits long, else 0.
  uint16_t lookup[1 << kHuffLookupBits];
  // For each 9-bit prefix that holds a whole code and its value bits: (value << 16) | (advance << 8)
  // | (code length + value bits), the value already extended to a signed number; else 0.
  // advance (AC tables only) is how far the coefficient index moves: run + 1 for a coefficient,
  // 16 for ZRL (15 zeros and a zero value) and 64 for an end of block (value 0); a DC table's
  // entries carry the difference with advance 0.
  int32_t fast[1 << kHuffLookupBits];
};

// Fills table from spec; false for impossible codes (more than 256 symbols, or a code that
// reaches 2^length).
bool BuildDecodeTable(const JpegHuffmanSpec& spec, JpegHuffmanTable& table);

}  // namespace corvane
