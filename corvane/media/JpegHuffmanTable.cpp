/*
 * Turns one table's counts and symbols into canonical codes, then into a per-length search form
 * and a prefix lookup. The fast entries are derived from the finished lookup, so that loop must
 * come last. A false return leaves the table partly written.
 */
#include "corvane/media/JpegHuffmanTable.h"

#include <cstring>

namespace corvane {

bool BuildDecodeTable(const JpegHuffmanSpec& spec, JpegHuffmanTable& table) {
  const uint8_t* counts = spec.bytes + 1;
  const uint8_t* symbols = spec.bytes + 17;
  // Only the address is kept, so spec must outlive the table.
  table.spec = &spec;
  std::memset(table.lookup, 0, sizeof table.lookup);

  int total = 0;
  for (int l = 1; l <= 16; ++l) {
    total += counts[l - 1];
    if (total > 256) return false;
  }

  int32_t code = 0;
  int index = 0;
  for (int l = 1; l <= 16; ++l) {
    const int n = counts[l - 1];
    if (n) {
      // With two codes of length 2 and one of length 3, the latter is code 4 at index 2: offset
      // -2.
      table.offset[l] = index - code;
      for (int i = 0; i < n; ++i, ++index, ++code) {
        // The next code may not reach 2^l (an all-ones code is not allowed either).
        if (code + 1 >= (1 << l)) return false;
        if (l <= kHuffLookupBits) {
          const int shift = kHuffLookupBits - l;
          const uint16_t entry = static_cast<uint16_t>((l << 8) | symbols[index]);
          // A code shorter than 9 bits owns every prefix that begins with it: length 7 fills 4
          // entries.
          for (int fill = code << shift, end = (code + 1) << shift; fill < end; ++fill)
            table.lookup[fill] = entry;
        }
      }
      table.largest[l] = code - 1;
    } else {
      table.offset[l] = 0;
      table.largest[l] = -1;
    }
    code <<= 1;
  }
  table.largest[17] = 0xFFFFF;

  const bool ac = (spec.bytes[0] & 0x10) != 0;
  for (int prefix = 0; prefix < (1 << kHuffLookupBits); ++prefix) {
    table.fast[prefix] = 0;
    const int entry = table.lookup[prefix];
    if (!entry) continue;
    const int length = entry >> 8;
    const int run = ac ? (entry >> 4) & 15 : 0;
    const int size = entry & 15;
    if (length + size > kHuffLookupBits) continue;
    int value = 0;
    if (size) {
      const int bits = (prefix >> (kHuffLookupBits - length - size)) & ((1 << size) - 1);
      // For size 3, bits 2 become 2 - 7 = -5, while bits 5 stay 5.
      value = bits < (1 << (size - 1)) ? bits - ((1 << size) - 1) : bits;
    }
    const int advance = !ac ? 0 : size ? run + 1 : run == 15 ? 16 : 64;
    table.fast[prefix] = static_cast<int32_t>(static_cast<uint32_t>(value) << 16) |
                         (advance << 8) | (length + size);
  }
  return true;
}

}  // namespace corvane
