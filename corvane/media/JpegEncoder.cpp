/*
 * Turns a packed three-byte-per-pixel YCbCr picture into a baseline JPEG with 2x2 chroma
 * subsampling. Encode() copies a prebuilt header, then walks the 16 x 16 macroblocks row by row;
 * each gives six blocks that are transformed, quantised and Huffman-coded into interval_. After
 * every second macroblock the interval is padded, appended to the output and followed by a restart
 * marker. The portable path codes through PutBits() and PutByte(), the vector path through
 * JpegFastBits; both share the tables, dc_pred_ and Append(), the one place where the output
 * capacity is checked.
 */
#include "corvane/media/JpegEncoder.h"

#include <cstdlib>
#include <cstring>

#include "corvane/media/JpegCodePath.h"
#include "corvane/media/JpegSimd.h"
#include "corvane/media/JpegTables.h"

namespace corvane {

namespace {

// Indexed by symbol. The code is right-aligned in its field, and a length of 0 marks a symbol that
// the specification gives no code.
struct CodeTable {
  uint8_t length[256];
  uint16_t code[256];
};

// Everything that does not depend on the picture, computed once and only read afterwards. The
// order in codes lets a caller index 2 * table for DC and 2 * table + 1 for AC, with table 0 for
// luma and 1 for chroma.
struct EncoderTables {
  CodeTable codes[4];  // luma DC, luma AC, chroma DC, chroma AC
  int32_t divisors[2][64];
  JpegDivisors16 divisors16[2];  // the vector quantiser's form
  // For row r of a block and the non-zero flags of its 8 coefficients (bit i: column i), those
  // coefficients' zig-zag positions as bits.
  uint64_t zigzag_bits[8][256];
  uint8_t header[kJpegEncoderHeaderSize];

  EncoderTables() {
    BuildCodeTable(kStdLumaDcSpec, codes[0]);
    BuildCodeTable(kStdLumaAcSpec, codes[1]);
    BuildCodeTable(kStdChromaDcSpec, codes[2]);
    BuildCodeTable(kStdChromaAcSpec, codes[3]);
    uint8_t quant[2][64];
    // The scaled tables stay in zig-zag order, which is the order a DQT segment stores, so
    // BuildHeader() can copy them unchanged.
    ScaleQuantTableZigZag(kStdLumaQuant, 60, quant[0]);  // libjpeg quality 70
    ScaleQuantTableZigZag(kStdChromaQuant, 60, quant[1]);
    // Divisors are in row order, like the transform's output, and carry its factor of eight: a
    // quantiser step of 10 becomes a divisor of 80.
    for (int t = 0; t < 2; ++t)
      for (int k = 0; k < 64; ++k) divisors[t][kJpegNaturalOrder[k]] = quant[t][k] * 8;
    for (int t = 0; t < 2; ++t) MakeJpegDivisors16(divisors[t], divisors16[t]);
    // Inverts the natural-order table, so that a row position gives its zig-zag position. For
    // instance row 1, column 0 has zig-zag position 2, so zigzag_bits[1][1] is 4.
    int zigzagOf[64];
    for (int k = 0; k < 64; ++k) zigzagOf[kJpegNaturalOrder[k]] = k;
    for (int r = 0; r < 8; ++r)
      for (int v = 0; v < 256; ++v) {
        zigzag_bits[r][v] = 0;
        for (int i = 0; i < 8; ++i)
          if (v & (1 << i)) zigzag_bits[r][v] |= uint64_t{1} << zigzagOf[8 * r + i];
      }
    BuildHeader(quant);
  }

  // Assigns canonical Huffman codes: consecutive values within one length, then a shift when
  // moving to the next. With counts 0, 1, 5 for lengths 1 to 3, the first symbol gets 00, code
  // goes from 1 to 2, and the next five get 010 to 110. The specification is 16 counts followed by
  // the symbols in code order.
  static void BuildCodeTable(const uint8_t* spec, CodeTable& table) {
    std::memset(&table, 0, sizeof table);
    const uint8_t* symbols = spec + 16;
    int code = 0, index = 0;
    for (int l = 1; l <= 16; ++l) {
      for (int i = 0; i < spec[l - 1]; ++i, ++index, ++code) {
        table.length[symbols[index]] = static_cast<uint8_t>(l);
        table.code[symbols[index]] = static_cast<uint16_t>(code);
      }
      code <<= 1;
    }
  }

  // Writes SOI, two DQT, four DHT, SOF0, DRI and SOS. The parts before SOF0 take 2 + 2 * 69 + 432
  // = 572 bytes, which puts the height at 572 + 5 = 577. Encode() patches the sides at fixed
  // offsets, so adding or resizing a segment ahead of SOF0 means changing those offsets and the
  // header size too.
  void BuildHeader(const uint8_t quant[2][64]) {
    uint8_t* p = header;
    *p++ = 0xFF;
    *p++ = 0xD8;
    for (int t = 0; t < 2; ++t) {
      const uint8_t dqt[] = {0xFF, 0xDB, 0x00, 67, static_cast<uint8_t>(t)};
      std::memcpy(p, dqt, sizeof dqt);
      p += sizeof dqt;
      std::memcpy(p, quant[t], 64);
      p += 64;
    }
    const struct {
      uint8_t classId;
      const uint8_t* spec;
      int symbols;
    } dht[] = {{0x00, kStdLumaDcSpec, 12},
               {0x10, kStdLumaAcSpec, 162},
               {0x01, kStdChromaDcSpec, 12},
               {0x11, kStdChromaAcSpec, 162}};
    for (const auto& d : dht) {
      // The segment length counts its own two bytes, the class byte, the 16 counts and the
      // symbols, but not the marker: 181 for an AC table of 162 symbols.
      const int length = 3 + 16 + d.symbols;
      const uint8_t head[] = {0xFF, 0xC4, static_cast<uint8_t>(length >> 8),
                              static_cast<uint8_t>(length), d.classId};
      std::memcpy(p, head, sizeof head);
      p += sizeof head;
      std::memcpy(p, d.spec, 16 + d.symbols);
      p += 16 + d.symbols;
    }
    // Height and width (offsets 577 and 579) are filled in per picture.
    const uint8_t rest[] = {0xFF, 0xC0, 0x00, 17,   8,    0,    0,    0,    0,    3,
                            1,    0x22, 0,    2,    0x11, 1,    3,    0x11, 1,
                            0xFF, 0xDD, 0x00, 4,    0x00, 2,
                            0xFF, 0xDA, 0x00, 12,   3,    1,    0x00, 2,    0x11, 3,
                            0x11, 0,    63,   0};
    // Two values here are tied to other code: the DRI interval of 2 must match the counter test in
    // Encode(), and the sampling factors 0x22, 0x11, 0x11 must match the four luma and two chroma
    // blocks of each macroblock.
    std::memcpy(p, rest, sizeof rest);
  }
};

const EncoderTables& Tables() {
  // A function-local static is built on the first call, and the language makes that safe when
  // several threads arrive together.
  static const EncoderTables tables;
  return tables;
}

// libjpeg's integer forward DCT; the results are eight times the DCT coefficients.
void ForwardDct(int32_t* d) {
  // The cosine constants are scaled by 2^13. The first pass keeps two extra fraction bits, so it
  // shifts products by 13 - 2 = 11; the second removes them again with 13 + 2 = 15.
  constexpr int32_t F0298 = 2446, F0390 = 3196, F0541 = 4433, F0765 = 6270, F0899 = 7373,
                    F1175 = 9633, F1501 = 12299, F1847 = 15137, F1961 = 16069, F2053 = 16819,
                    F2562 = 20995, F3072 = 25172;
  for (int pass = 0; pass < 2; ++pass) {
    const int step = pass == 0 ? 1 : 8;   // along a row, then along a column
    const int next = pass == 0 ? 8 : 1;   // to the next row, then the next column
    const int evenShift = pass == 0 ? 0 : 2;
    const int oddShift = pass == 0 ? 11 : 15;
    for (int line = 0; line < 8; ++line) {
      int32_t* p = d + line * next;
      // All eight inputs of the line are read into temporaries before any output is stored,
      // because the transform works in place.
      const int32_t tmp0 = p[0] + p[7 * step], tmp7 = p[0] - p[7 * step];
      const int32_t tmp1 = p[step] + p[6 * step], tmp6 = p[step] - p[6 * step];
      const int32_t tmp2 = p[2 * step] + p[5 * step], tmp5 = p[2 * step] - p[5 * step];
      const int32_t tmp3 = p[3 * step] + p[4 * step], tmp4 = p[3 * step] - p[4 * step];
      const int32_t tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3;
      const int32_t tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
      // Products are formed in 64 bits, as libjpeg does with its wide type.
      auto odd = [&](int64_t x) {
        return static_cast<int32_t>((x + (int64_t{1} << (oddShift - 1))) >> oddShift);
      };
      if (pass == 0) {
        p[0] = (tmp10 + tmp11) * 4;
        p[4 * step] = (tmp10 - tmp11) * 4;
      } else {
        // Adding 2 before the shift by 2 rounds to nearest. A flat block of 127 gives 8 * 127 * 4
        // = 4064 per row in the first pass, then (8 * 4064 + 2) >> 2 = 8128 here, eight times the
        // DC coefficient 1016.
        p[0] = (tmp10 + tmp11 + 2) >> evenShift;
        p[4 * step] = (tmp10 - tmp11 + 2) >> evenShift;
      }
      const int64_t z1 = int64_t{tmp12 + tmp13} * F0541;
      p[2 * step] = odd(z1 + int64_t{tmp13} * F0765);
      p[6 * step] = odd(z1 - int64_t{tmp12} * F1847);

      // The odd half shares z5 between two rotations to save multiplications, so b3 and b4 each
      // feed two outputs.
      const int64_t y1 = tmp4 + tmp7, y2 = tmp5 + tmp6, y3 = tmp4 + tmp6, y4 = tmp5 + tmp7;
      const int64_t z5 = (y3 + y4) * F1175;
      const int64_t a4 = int64_t{tmp4} * F0298, a5 = int64_t{tmp5} * F2053;
      const int64_t a6 = int64_t{tmp6} * F3072, a7 = int64_t{tmp7} * F1501;
      const int64_t b1 = -y1 * F0899, b2 = -y2 * F2562;
      const int64_t b3 = -y3 * F1961 + z5, b4 = -y4 * F0390 + z5;
      p[7 * step] = odd(a4 + b1 + b3);
      p[5 * step] = odd(a5 + b2 + b4);
      p[3 * step] = odd(a6 + b2 + b3);
      p[step] = odd(a7 + b1 + b4);
    }
  }
}

// Gives the JPEG size category and value bits. A negative value is sent as v - 1 in its low size
// bits: -5 has size 3 and -6 ends in 010. The bits above size are still set here, and PutBits()
// masks them off. Zero gives size 0 and no value bits.
void MagnitudeCategory(int16_t v, int& size, uint32_t& bits) {
  int magnitude = v < 0 ? -v : v;
  size = 0;
  while (magnitude) {
    ++size;
    magnitude >>= 1;
  }
  bits = static_cast<uint32_t>(v >= 0 ? v : v - 1);
}

}  // namespace

// The entropy-coded bits of one restart interval on the vector path: up to 63 pending bits, whole
// 32-bit words written to the interval buffer at once (byte by byte, with stuffing, when one of
// their bytes is 0xFF). The buffer is large enough for any interval (see kIntervalBufferSize), so
// no write is checked.
struct JpegFastBits {
  uint64_t pending = 0;  // right-aligned
  int count = 0;         // below 32 between calls
  uint8_t* out;

  // n (at most 32) bits of value.
  void Put(uint32_t value, int n) {
    // The value is not masked, so it must have no bits set at or above n. With fewer than 32 bits
    // pending and at most 32 added, the bits still owed fit; older ones, already written, move up
    // and are cut off by the casts.
    pending = (pending << n) | value;
    count += n;
    if (count >= 32) {
      count -= 32;
      Word(static_cast<uint32_t>(pending >> count));
    }
  }
  void Word(uint32_t w) {
    // A byte 0xFF is a zero byte of ~w.
    const uint32_t inverse = ~w;
    // Classic zero-byte test, here on the inverse. For w = 0x12FF3456 the inverse is 0xED00CBA9
    // and the expression yields 0x00800000, so the word goes out byte by byte with a zero stuffed
    // after the 0xFF.
    if (((inverse - 0x01010101u) & ~inverse & 0x80808080u) == 0) {
      out[0] = static_cast<uint8_t>(w >> 24);
      out[1] = static_cast<uint8_t>(w >> 16);
      out[2] = static_cast<uint8_t>(w >> 8);
      out[3] = static_cast<uint8_t>(w);
      out += 4;
      return;
    }
    for (int shift = 24; shift >= 0; shift -= 8) Byte(static_cast<uint8_t>(w >> shift));
  }
  void Byte(uint8_t b) {
    *out++ = b;
    if (b == 0xFF) *out++ = 0x00;
  }
  // Pads the last byte with one bits and writes every pending byte.
  void Finish() {
    // With 13 bits pending, 13 & 7 is 5, so three one bits make it 16 and two bytes follow. If the
    // padding brings the count to 32, Put() writes the whole word and the loop finds nothing left.
    if (count & 7) Put((1u << (8 - (count & 7))) - 1, 8 - (count & 7));
    while (count >= 8) {
      count -= 8;
      Byte(static_cast<uint8_t>(pending >> count));
    }
  }
};

void InitJpegEncoder() { Tables(); }

// The code path is chosen once per encoder, so a picture is never coded partly by one path and
// partly by the other. Neither buffer is copied; both must outlive the encoder.
CJpegEncoder::CJpegEncoder(const uint8_t* yuv, int width, int height, uint8_t* output,
                           int capacity)
    : yuv_(yuv),
      width_(width),
      height_(height),
      output_(output),
      capacity_(capacity),
      vector_(kJpegHaveSse2 && ActiveJpegCodePath() != JpegCodePath::kPortable),
      avx2_(ActiveJpegCodePath() == JpegCodePath::kAvx2) {}

void CJpegEncoder::PutByte(uint8_t b) {
  // Room for two bytes is demanded even when one is needed, so that a 0xFF and its stuffed zero
  // are never split. On overflow the byte is dropped and the flag makes FlushInterval() fail
  // later.
  if (interval_bytes_ + 2 > kIntervalBufferSize) {
    overflow_ = true;
    return;
  }
  interval_[interval_bytes_++] = b;
  if (b == 0xFF) interval_[interval_bytes_++] = 0x00;
}

// Accepts n below 32, since the mask is built by a 32-bit shift. Whole bytes leave at once, so at
// most 7 bits remain in bit_acc_ between calls, and codes of up to 16 bits fit on top of them.
void CJpegEncoder::PutBits(uint32_t value, int n) {
  bit_acc_ = (bit_acc_ << n) | (value & ((1u << n) - 1));
  bit_pos_ += n;
  while (bit_pos_ >= 8) {
    bit_pos_ -= 8;
    PutByte(static_cast<uint8_t>(bit_acc_ >> bit_pos_));
  }
  bit_acc_ &= (1u << bit_pos_) - 1;
}

void CJpegEncoder::PadByte() {
  // PutBits() keeps only the low 8 - bit_pos_ bits of 0xFF, so the last byte is filled with ones,
  // as JPEG requires before a marker.
  if (bit_pos_) PutBits(0xFF, 8 - bit_pos_);
}

bool CJpegEncoder::Append(const uint8_t* bytes, int n) {
  // Compared as a subtraction because write_pos_ never exceeds capacity_, so the test cannot
  // overflow. Nothing is written on failure.
  if (n > capacity_ - write_pos_) {
    overflow_ = true;
    return false;
  }
  std::memcpy(output_ + write_pos_, bytes, n);
  write_pos_ += n;
  return true;
}

bool CJpegEncoder::FlushInterval() {
  // Padding comes first because it may emit one more byte, which can itself set overflow_; the
  // flag is tested only after that.
  PadByte();
  if (overflow_ || !Append(interval_, interval_bytes_)) return false;
  interval_bytes_ = 0;
  bit_acc_ = 0;
  bit_pos_ = 0;
  return true;
}

// Codes one block on the portable path. samples is overwritten by the transform, and blocks must
// arrive in scan order because the DC value is coded as a difference from the component's previous
// block.
void CJpegEncoder::EncodeBlock(int component, int32_t* samples) {
  const EncoderTables& t = Tables();
  const int table = component == 0 ? 0 : 1;
  const int32_t* divisors = t.divisors[table];
  const CodeTable& dc = t.codes[2 * table];
  const CodeTable& ac = t.codes[2 * table + 1];

  ForwardDct(samples);
  int16_t q[64];
  for (int i = 0; i < 64; ++i) {
    const int32_t x = samples[i];
    const int32_t d = divisors[i];
    // Rounds to nearest, halves away from zero, on the magnitude so that both signs behave alike.
    // With d = 80 and x = -120, a is 160, v is 2 and the result is -2. When a is below d the
    // quotient is zero and the division is skipped.
    const int32_t a = (x < 0 ? -x : x) + (d >> 1);
    const int32_t v = a >= d ? a / d : 0;
    q[i] = static_cast<int16_t>(x < 0 ? -v : v);
  }

  const int16_t diff = static_cast<int16_t>(q[0] - dc_pred_[component]);
  dc_pred_[component] = q[0];
  int size;
  uint32_t bits;
  MagnitudeCategory(diff, size, bits);
  PutBits(dc.code[size], dc.length[size]);
  if (size) PutBits(bits, size);

  // Finding the last non-zero coefficient first keeps the loop below from emitting 16-zero codes
  // for trailing zeros, which the end-of-block code covers.
  int last = 0;
  for (int k = 63; k > 0; --k) {
    if (q[kJpegNaturalOrder[k]]) {
      last = k;
      break;
    }
  }
  int run = 0;
  for (int k = 1; k <= last; ++k) {
    const int16_t v = q[kJpegNaturalOrder[k]];
    if (v == 0) {
      // An AC symbol has four bits for the run, so 16 zeros become the separate symbol 0xF0 and
      // counting restarts. At line's end run is at most 15.
      if (++run == 16) {
        PutBits(ac.code[0xF0], ac.length[0xF0]);
        run = 0;
      }
      continue;
    }
    MagnitudeCategory(v, size, bits);
    const int symbol = run * 16 + size;
    PutBits(ac.code[symbol], ac.length[symbol]);
    PutBits(bits, size);
    run = 0;
  }
  // A block whose coefficient 63 is non-zero is already complete, so an end-of-block code there
  // would be read as part of the next block.
  if (last < 63) PutBits(ac.code[0x00], ac.length[0x00]);
}

// The samples of macroblock (column, row), each minus 128: blocks Y top left, top right, bottom
// left, bottom right, then Cb and Cr from the top-left pixel of each 2 x 2 square. Pixels beyond
// the picture repeat its last column and row.
template <class Sample>
void CJpegEncoder::GatherMacroblock(int column, int row, Sample samples[6][64]) const {
  // The byte offsets of the macroblock's 16 columns and the starts of its 16 rows.
  const size_t rowBytes = static_cast<size_t>(width_) * 3;
  const int x0 = 16 * column, y0 = 16 * row;
  size_t columnAt[16];
  const uint8_t* rowAt[16];
  for (int i = 0; i < 16; ++i) {
    // Clamping happens once per row and column instead of per sample. In a picture 20 pixels wide,
    // column 1 covers x = 16 to 31, and every entry from i = 3 on is 19 * 3 = 57.
    columnAt[i] = static_cast<size_t>(x0 + i < width_ ? x0 + i : width_ - 1) * 3;
    rowAt[i] = yuv_ + static_cast<size_t>(y0 + i < height_ ? y0 + i : height_ - 1) * rowBytes;
  }
  for (int b = 0; b < 4; ++b) {
    const size_t* columns = columnAt + 8 * (b & 1);
    for (int j = 0; j < 8; ++j) {
      const uint8_t* line = rowAt[8 * (b >> 1) + j];
      for (int i = 0; i < 8; ++i) samples[b][j * 8 + i] = static_cast<Sample>(line[columns[i]] - 128);
    }
  }
  for (int c = 1; c <= 2; ++c)
    for (int j = 0; j < 8; ++j)
      for (int i = 0; i < 8; ++i)
        samples[3 + c][j * 8 + i] = static_cast<Sample>(rowAt[2 * j][columnAt[2 * i] + c] - 128);
}

void CJpegEncoder::EncodeMcu(int column, int row) {
  int32_t samples[6][64];
  GatherMacroblock(column, row, samples);
  for (int b = 0; b < 6; ++b) EncodeBlock(b < 4 ? 0 : b - 3, samples[b]);
}

// Codes the same symbols as EncodeBlock() from already quantised coefficients. nonzero has bit 8 *
// r + i set for a non-zero coefficient in row r, column i; it must agree with q, since zeros are
// skipped by this mask alone.
void CJpegEncoder::EncodeBlockFast(int component, const int16_t* q, uint64_t nonzero,
                                   JpegFastBits& bits) {
  const EncoderTables& t = Tables();
  const int table = component == 0 ? 0 : 1;
  const CodeTable& dc = t.codes[2 * table];
  const CodeTable& ac = t.codes[2 * table + 1];

  // The code of a symbol followed by the size value bits of v, as one piece of bits.
  auto put = [&bits](const CodeTable& codes, int symbolHigh, int v) {
    // Branch-free form of MagnitudeCategory(). For v = -5, sign is -1, magnitude 5, size 3, and
    // (-6) & 7 gives the bits 010. Zero is tested separately because __builtin_clz is undefined
    // for it.
    const int sign = v >> 31;
    const uint32_t magnitude = static_cast<uint32_t>((v ^ sign) - sign);
    const int size = magnitude ? 32 - __builtin_clz(magnitude) : 0;
    const int symbol = symbolHigh | size;
    const uint32_t valueBits = static_cast<uint32_t>(v + sign) & ((1u << size) - 1);
    bits.Put((static_cast<uint32_t>(codes.code[symbol]) << size) | valueBits,
             codes.length[symbol] + size);
  };
  // DC difference in 16-bit arithmetic, as the portable encoder computes it.
  const int16_t diff = static_cast<int16_t>(q[0] - dc_pred_[component]);
  dc_pred_[component] = q[0];
  put(dc, 0, diff);

  // The non-zero AC coefficients in zig-zag order: bit k for zig-zag position k.
  uint64_t zigzag = 0;
  for (int r = 0; r < 8; ++r) zigzag |= t.zigzag_bits[r][(nonzero >> (8 * r)) & 0xFF];
  // Position 0 is the DC coefficient, coded above, so it must not be met again as an AC value.
  zigzag &= ~uint64_t{1};
  int last = 0;
  while (zigzag) {
    const int k = __builtin_ctzll(zigzag);
    zigzag &= zigzag - 1;
    // The zeros between two non-zero positions: from last = 2 to k = 20 the run is 17, coded as
    // one 0xF0 symbol and then a run of 1.
    int run = k - last - 1;
    for (; run >= 16; run -= 16) bits.Put(ac.code[0xF0], ac.length[0xF0]);
    put(ac, run << 4, q[kJpegNaturalOrder[k]]);
    last = k;
  }
  if (last < 63) bits.Put(ac.code[0x00], ac.length[0x00]);
}

void CJpegEncoder::EncodeMcuFast(int column, int row, JpegFastBits& bits) {
#if CORVANE_JPEG_SSE2
  const EncoderTables& t = Tables();
  const size_t rowBytes = static_cast<size_t>(width_) * 3;
  const int x0 = 16 * column, y0 = 16 * row;
  const uint8_t* origin = yuv_ + static_cast<size_t>(y0) * rowBytes + static_cast<size_t>(x0) * 3;
  // Only a macroblock wholly within the picture may be read straight from yuv_; one that crosses
  // the right or bottom edge goes through GatherMacroblock(), which repeats the edge pixels.
  const bool inside = x0 + 16 <= width_ && y0 + 16 <= height_;
  alignas(32) int16_t quantised[6][64];
  uint64_t nonzero[6];
#if CORVANE_JPEG_AVX2
  if (avx2_ && inside) {
    TransformMacroblockAvx2(origin, rowBytes, t.divisors16[0], t.divisors16[1], quantised, nonzero);
  } else
#endif
  {
    // Blocks Y top left, top right, bottom left, bottom right, Cb, Cr, samples minus 128.
    alignas(32) int16_t samples[6][64];
    if (inside) {
      for (int b = 0; b < 4; ++b) {
        const uint8_t* p = origin + (8 * (b >> 1)) * rowBytes + 8 * (b & 1) * 3;
        for (int j = 0; j < 8; ++j, p += rowBytes)
          for (int i = 0; i < 8; ++i) samples[b][j * 8 + i] = static_cast<int16_t>(p[3 * i] - 128);
      }
      for (int c = 1; c <= 2; ++c) {
        const uint8_t* p = origin + c;
        // Chroma takes every second pixel of every second row, hence steps of 6 bytes and two
        // rows, matching GatherMacroblock().
        for (int j = 0; j < 8; ++j, p += 2 * rowBytes)
          for (int i = 0; i < 8; ++i)
            samples[3 + c][j * 8 + i] = static_cast<int16_t>(p[6 * i] - 128);
      }
    } else {
      GatherMacroblock(column, row, samples);
    }
#if CORVANE_JPEG_AVX2
    if (avx2_) {
      ForwardDctQuantizePairAvx2(samples[0], samples[1], t.divisors16[0], quantised[0],
                                 quantised[1], nonzero);
      ForwardDctQuantizePairAvx2(samples[2], samples[3], t.divisors16[0], quantised[2],
                                 quantised[3], nonzero + 2);
      ForwardDctQuantizePairAvx2(samples[4], samples[5], t.divisors16[1], quantised[4],
                                 quantised[5], nonzero + 4);
    } else
#endif
    {
      for (int b = 0; b < 6; ++b)
        nonzero[b] = ForwardDctQuantizeSse2(samples[b], t.divisors16[b < 4 ? 0 : 1], quantised[b]);
    }
  }
  for (int b = 0; b < 6; ++b) EncodeBlockFast(b < 4 ? 0 : b - 3, quantised[b], nonzero[b], bits);
#else
  // Only the vector path comes here.
  (void)column;
  (void)row;
  (void)bits;
#endif
}

// Ends an interval on whichever path is active; a null bits means the portable one. The vector
// path has already written into interval_ through its own pointer, so the byte count is recovered
// from that pointer.
bool CJpegEncoder::FinishInterval(JpegFastBits* bits) {
  if (!bits) return FlushInterval();
  bits->Finish();
  interval_bytes_ = static_cast<int>(bits->out - interval_);
  const bool ok = Append(interval_, interval_bytes_);
  interval_bytes_ = 0;
  *bits = JpegFastBits();
  // The reset above also clears out, which must point at the buffer again before the next Put().
  bits->out = interval_;
  return ok;
}

// Returns the number of bytes written, or 0 as soon as something does not fit. write_pos_ is not
// rewound here, so an encoder object serves one picture.
int CJpegEncoder::Encode() {
  uint8_t header[kJpegEncoderHeaderSize];
  std::memcpy(header, Tables().header, sizeof header);
  header[577] = static_cast<uint8_t>(height_ >> 8);
  header[578] = static_cast<uint8_t>(height_);
  header[579] = static_cast<uint8_t>(width_ >> 8);
  header[580] = static_cast<uint8_t>(width_);
  if (!Append(header, sizeof header)) return 0;

  const int columns = (width_ + 15) / 16;
  const int rows = (height_ + 15) / 16;
  const long total = static_cast<long>(columns) * rows;
  long counter = 0;
  int markerNumber = 0;
  JpegFastBits fast;
  fast.out = interval_;
  JpegFastBits* bits = vector_ ? &fast : nullptr;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      if (bits)
        EncodeMcuFast(c, r, *bits);
      else
        EncodeMcu(c, r);
      ++counter;
      // No restart marker follows the last macroblock. With three macroblocks there is one marker
      // after the second; with four there is still only one, and the final interval is finished
      // after the loops.
      if (counter % 2 == 0 && counter != total) {
        if (!FinishInterval(bits)) return 0;
        // A decoder resets its DC predictions at each restart marker, so the encoder must do the
        // same or every later block would be offset.
        dc_pred_[0] = dc_pred_[1] = dc_pred_[2] = 0;
        const uint8_t rst[] = {0xFF, static_cast<uint8_t>(0xD0 + markerNumber)};
        if (!Append(rst, 2)) return 0;
        // Restart markers cycle through 0xD0 to 0xD7.
        markerNumber = (markerNumber + 1) & 7;
      }
    }
  }
  if (!FinishInterval(bits)) return 0;
  const uint8_t eoi[] = {0xFF, 0xD9};
  if (!Append(eoi, 2)) return 0;
  return write_pos_;
}

int EncodeJpegFrame(const uint8_t* yuv, int /*unused*/, uint8_t* output, int width, int height,
                    int capacity) {
  // The sides are limited to 65535 because the frame header stores them in 16 bits. Bad arguments
  // return 0, the same result as an output buffer that is too small.
  if (!yuv || !output || width < 1 || height < 1 || width > 65535 || height > 65535 ||
      capacity < 0)
    return 0;
  InitJpegEncoder();
  CJpegEncoder encoder(yuv, width, height, output, capacity);
  return encoder.Encode();
}

}  // namespace corvane
