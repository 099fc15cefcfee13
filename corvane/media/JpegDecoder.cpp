#include "corvane/media/JpegDecoder.h"

#include <cstring>
#include <new>

#include "corvane/media/JpegIdct.h"
#include "corvane/media/JpegTables.h"

namespace corvane {

namespace {

constexpr uint8_t kSOF0 = 0xC0, kDHT = 0xC4, kSOI = 0xD8, kEOI = 0xD9, kSOS = 0xDA, kDQT = 0xDB,
                  kDRI = 0xDD, kCOM = 0xFE, kRST0 = 0xD0, kRST7 = 0xD7;

inline int Extend(int r, int s) { return r < (1 << (s - 1)) ? r - ((1 << s) - 1) : r; }

inline int RoundUp(int v, int multiple) { return (v + multiple - 1) / multiple * multiple; }

void CompactPlane(uint8_t* plane, int imageWidth, int rows, int paddedWidth) {
  if (imageWidth == paddedWidth) return;
  for (int row = 1; row < rows; ++row)
    std::memmove(plane + row * imageWidth, plane + row * paddedWidth, imageWidth);
}

}  // namespace

CJpegDecoder::CJpegDecoder(CJpegBitStream* bitStream)
    : range_limit(BuildRangeLimitTable()), stream(bitStream) {}

CJpegDecoder::~CJpegDecoder() { Release(); }

void CJpegDecoder::Release() {
  for (int i = 0; i < 4; ++i) {
    components[i].reset();
    quant_tables[i].reset();
    dc_specs[i].reset();
    ac_specs[i].reset();
    dc_tables[i].reset();
    ac_tables[i].reset();
  }
  scan.reset();
}

uint8_t CJpegDecoder::NextMarker() {
  CJpegBitStream& s = *stream;
  s.ClearMarker();
  s.AlignToByte();
  s.header_mode = 1;
  for (;;) {
    uint32_t v;
    do {
      if (s.Exhausted()) return 0;
      v = s.GetBits(8);
    } while (v != 0xFF);
    do {
      if (s.Exhausted()) return 0;
      v = s.GetBits(8);
    } while (v == 0xFF);
    if (v != 0) {
      s.marker = static_cast<uint8_t>(v);
      return s.marker;
    }
  }
}

bool CJpegDecoder::Decode() {
  CJpegBitStream& s = *stream;
  s.AlignToByte();
  s.header_mode = 1;
  s.bit_count = 0;
  if (s.marker != kSOI) {
    for (;;) {
      const uint8_t m = NextMarker();
      if (m == 0) return false;
      if (m == kSOI) break;
    }
  }

  bool haveFrame = false;
  for (bool inHeaders = true; inHeaders;) {
    const uint8_t m = NextMarker();
    switch (m) {
      case 0:
      case kEOI:
        return false;
      case kSOF0:
        if (haveFrame || !ReadFrameHeader()) return false;
        haveFrame = true;
        break;
      case kDHT:
      case kDQT:
        if (ReadSegment(m) == 0) return false;
        break;
      case kSOS:
        s.marker = kSOS;
        inHeaders = false;
        break;
      default:
        ReadSegment(m);
        break;
    }
  }
  if (!haveFrame) return false;
  // The picture's own tables stay; the built-in ones fill in only the slots it left empty.
  if (!LoadDefaultTables()) return false;

  int scans = 0;
  for (;;) {
    uint8_t m = s.marker;
    if (m != kSOS && m != kEOI) m = NextMarker();
    if (m == kEOI) break;
    if (m != kSOS) return false;
    if (scans == kMaxScans) break;
    s.AlignToByte();
    s.header_mode = 1;
    s.bit_count = 0;
    const ScanResult r = DecodeScan();
    if (r == ScanResult::kFrameFailed) return false;
    // A later scan that fails ends the picture with what was decoded so far.
    if (r == ScanResult::kScanFailed) break;
    ++scans;
  }
  if (scans == 0) return false;
  CompactPlanes();
  return true;
}

bool CJpegDecoder::ReadFrameHeader() {
  CJpegBitStream& s = *stream;
  const int lf = static_cast<int>(s.GetBits(16));
  const int precision = static_cast<int>(s.GetBits(8));
  const int y = static_cast<int>(s.GetBits(16));
  const int x = static_cast<int>(s.GetBits(16));
  const int nf = static_cast<int>(s.GetBits(8));
  org_height = (y + 1) & ~1;
  org_width = (x + 1) & ~1;
  if (y < 1 || y > 1024 || x < 1 || x > 1024 || precision != 8 || nf > 4 || lf != 8 + 3 * nf)
    return false;
  data_precision = precision;
  org_height_frame_ = y;
  org_width_frame_ = x;
  height = y;
  width = x;
  num_components = nf;
  max_h_samp = max_v_samp = 0;
  for (int i = 0; i < nf; ++i) {
    components[i].reset(new (std::nothrow) JpegComponent);
    if (!components[i]) return false;
    JpegComponent& c = *components[i];
    c.id = static_cast<int32_t>(s.GetBits(8));
    const uint32_t sampling = s.GetBits(8);
    c.h_samp = static_cast<int32_t>(sampling >> 4);
    c.v_samp = static_cast<int32_t>(sampling & 15);
    c.Q_tbl = static_cast<int32_t>(s.GetBits(8) & 3);
    if (c.h_samp == 0 || c.v_samp == 0) return false;
    if (c.h_samp > max_h_samp) max_h_samp = c.h_samp;
    if (c.v_samp > max_v_samp) max_v_samp = c.v_samp;
  }

  chroma_format = CHROMA_UNKOWN;
  if (nf == 3 && components[1]->h_samp == 1 && components[1]->v_samp == 1 &&
      components[2]->h_samp == 1 && components[2]->v_samp == 1 && components[0]->h_samp == 2) {
    if (components[0]->v_samp == 2) chroma_format = CHROMA_420;
    if (components[0]->v_samp == 1) chroma_format = CHROMA_422;
  }
  if (chroma_format == CHROMA_UNKOWN) return false;

  const int paddedHeight = RoundUp(y, 8 * max_v_samp);
  const int paddedWidth = RoundUp(x, 8 * max_h_samp);
  mcu_rows = paddedHeight / (8 * max_v_samp);
  mcu_cols = paddedWidth / (8 * max_h_samp);
  for (int i = 0; i < nf; ++i) {
    JpegComponent& c = *components[i];
    c.Ht = (c.v_samp * paddedHeight + max_v_samp - 1) / max_v_samp;
    c.Wd = (c.h_samp * paddedWidth + max_h_samp - 1) / max_h_samp;
    c.Ht_in_blk = (c.Ht + 7) / 8;
    c.Wd_in_blk = (c.Wd + 7) / 8;
    c.samp_per_line = c.h_samp * mcu_cols * 8;
    // Zeroed, so that a picture whose data runs short never shows stale memory.
    c.plane.reset(new (std::nothrow) uint8_t[static_cast<size_t>(c.Wd) * c.Ht]());
    if (!c.plane) return false;
  }
  height = paddedHeight;
  width = paddedWidth;
  return true;
}

int CJpegDecoder::ReadSegment(uint8_t marker) {
  CJpegBitStream& s = *stream;
  if (marker == kDHT) return ReadHuffmanSegment();
  if (marker == kDQT) return ReadQuantSegment();
  if (marker == kDRI) {
    s.GetBits(16);
    restart_interval = static_cast<int32_t>(s.GetBits(16));
    return 1;
  }
  if (marker == kCOM || (marker >= 0xE0 && marker <= 0xEF)) {
    const int length = static_cast<int>(s.GetBits(16));
    for (int i = 2; i < length; ++i) s.GetBits(8);
    return 1;
  }
  return 0;
}

int CJpegDecoder::ReadHuffmanSegment() {
  CJpegBitStream& s = *stream;
  int remaining = static_cast<int>(s.GetBits(16)) - 2;
  if (remaining <= 17) return 0;
  int tables = 0;
  while (remaining > 17) {
    const uint32_t classId = s.GetBits(8);
    remaining -= 1;
    const int slot = static_cast<int>(classId & 1);
    std::unique_ptr<JpegHuffmanSpec>& spec = (classId & 0x10) ? ac_specs[slot] : dc_specs[slot];
    std::unique_ptr<JpegHuffmanTable>& table = (classId & 0x10) ? ac_tables[slot] : dc_tables[slot];
    if (!spec) spec.reset(new (std::nothrow) JpegHuffmanSpec);
    if (!table) table.reset(new (std::nothrow) JpegHuffmanTable);
    if (!spec || !table) return 0;
    spec->bytes[0] = static_cast<uint8_t>(classId);
    int total = 0;
    for (int l = 1; l <= 16; ++l) {
      spec->bytes[l] = static_cast<uint8_t>(s.GetBits(8));
      total += spec->bytes[l];
    }
    remaining -= 16;
    // The symbols must lie inside the segment.
    if (total > 256 || total > remaining) return 0;
    for (int i = 0; i < total; ++i) {
      const uint32_t v = s.GetBits(8);
      if (v == 0xFF) return 0;
      spec->bytes[17 + i] = static_cast<uint8_t>(v);
    }
    remaining -= total;
    if (!BuildDecodeTable(*spec, *table)) return 0;
    ++tables;
  }
  return tables;
}

int CJpegDecoder::ReadQuantSegment() {
  CJpegBitStream& s = *stream;
  const int length = static_cast<int>(s.GetBits(16)) - 2;
  if (length != 65 && length != 130) return 0;
  const int n = length / 65;
  for (int t = 0; t < n; ++t) {
    const uint32_t precisionId = s.GetBits(8);
    if ((precisionId >> 4) != 0 || (precisionId & 15) >= 4) return 0;
    std::unique_ptr<uint32_t[]>& table = quant_tables[precisionId & 15];
    if (!table) table.reset(new (std::nothrow) uint32_t[64]);
    if (!table) return 0;
    for (int k = 0; k < 64; ++k) {
      const uint32_t v = s.GetBits(8);
      if (v == 0) return 0;
      table[kJpegNaturalOrder[k]] = v;
    }
  }
  return n;
}

bool CJpegDecoder::LoadDefaultTables() {
  const uint8_t* p = BuiltInTableSegments();
  const uint8_t* end = p + kBuiltInTablesSize;
  while (p < end) {
    const uint8_t marker = p[1];
    const int length = (p[2] << 8) | p[3];
    const uint8_t* body = p + 4;
    p += 2 + length;
    if (marker == kDQT) {
      if (length != 67 || body[0] >= 16) return false;
      std::unique_ptr<uint32_t[]>& table = quant_tables[body[0] & 3];
      if (table) continue;
      table.reset(new (std::nothrow) uint32_t[64]);
      if (!table) return false;
      for (int k = 0; k < 64; ++k) {
        if (body[1 + k] == 0) return false;
        table[kJpegNaturalOrder[k]] = body[1 + k];
      }
    } else {
      const int slot = body[0] & 1;
      const bool ac = (body[0] & 0x10) != 0;
      std::unique_ptr<JpegHuffmanSpec>& spec = ac ? ac_specs[slot] : dc_specs[slot];
      std::unique_ptr<JpegHuffmanTable>& table = ac ? ac_tables[slot] : dc_tables[slot];
      if (spec && table) continue;
      spec.reset(new (std::nothrow) JpegHuffmanSpec);
      table.reset(new (std::nothrow) JpegHuffmanTable);
      if (!spec || !table) return false;
      const int symbols = length - 2 - 17;
      spec->bytes[0] = body[0];
      std::memcpy(spec->bytes + 1, body + 1, 16 + symbols);
      for (int i = 0; i < symbols; ++i)
        if (body[17 + i] == 0xFF) return false;
      if (!BuildDecodeTable(*spec, *table)) return false;
    }
  }
  return true;
}

bool CJpegDecoder::ReadScanHeader() {
  CJpegBitStream& s = *stream;
  if (!scan) scan.reset(new (std::nothrow) JpegScanInfo);
  if (!scan) return false;
  const int ls = static_cast<int>(s.GetBits(16));
  const int ns = static_cast<int>(s.GetBits(8));
  // A scan must name at least one component.
  if (ns < 1 || ns > 4 || ls != 6 + 2 * ns) return false;
  bool badSelector = false;
  for (int i = 0; i < ns; ++i) {
    const int32_t selector = static_cast<int32_t>(s.GetBits(8));
    const uint32_t tables = s.GetBits(8);
    int index = -1;
    for (int c = 0; c < num_components && index < 0; ++c)
      if (components[c]->id == selector) index = c;
    if (index < 0) return false;
    JpegComponent& comp = *components[index];
    comp.dc_tbl = static_cast<int32_t>(tables >> 4);
    comp.ac_tbl = static_cast<int32_t>(tables & 15);
    if (comp.dc_tbl >= 4 || comp.ac_tbl >= 4) badSelector = true;
    scan->comp_index[i] = index;
  }
  scan->comps_in_scan = ns;
  scan->Ss = static_cast<int32_t>(s.GetBits(8));
  scan->Se = static_cast<int32_t>(s.GetBits(8));
  const uint32_t approx = s.GetBits(8);
  scan->Ah = static_cast<int32_t>(approx >> 4);
  scan->Al = static_cast<int32_t>(approx & 15);
  return !badSelector;
}

bool CJpegDecoder::ScanTablesDefined() const {
  for (int i = 0; i < scan->comps_in_scan; ++i) {
    const JpegComponent& c = *components[scan->comp_index[i]];
    if (!dc_tables[c.dc_tbl] || !ac_tables[c.ac_tbl] || !quant_tables[c.Q_tbl]) return false;
  }
  return true;
}

bool CJpegDecoder::ProcessRestart() {
  CJpegBitStream& s = *stream;
  uint8_t m;
  if (s.marker) {
    // Everything still buffered is the padding of the finished interval (and zeros after it).
    m = s.marker;
    s.bit_count = 0;
  } else {
    m = NextMarker();
  }
  if (m < kRST0 || m > kRST7) return false;
  for (int i = 0; i < scan->comps_in_scan; ++i) components[scan->comp_index[i]]->dc_pred = 0;
  s.ClearMarker();
  s.header_mode = 0;
  return true;
}

int CJpegDecoder::DecodeHuffmanSlow(const JpegHuffmanTable& table, uint32_t bits16, int& used) {
  // Codes longer than the look-up table's 9 bits, found length by length (T.81 F.16); for any
  // code this gives the same symbol as the look-up table.
  for (int l = 1; l <= 16; ++l) {
    const int32_t code = static_cast<int32_t>(bits16 >> (16 - l));
    if (code <= table.largest[l]) {
      used = l;
      return table.spec->bytes[17 + table.offset[l] + code];
    }
  }
  used = 16;
  byte_error = 1;
  return 0;
}

void CJpegDecoder::DecodeBlock(JpegComponent& comp, uint8_t* out) {
  // The bit buffer is kept in locals for the whole block and handed back at its end.
  CJpegBitStream& s = *stream;
  uint64_t buf = s.bit_buffer;
  int cnt = s.bit_count;
  // 32 buffered bits cover one Huffman code (16) and its value bits (15).
  auto ensure = [&]() {
    if (cnt < 32) {
      s.bit_buffer = buf;
      s.bit_count = cnt;
      s.FillEntropy();
      buf = s.bit_buffer;
      cnt = s.bit_count;
    }
  };
  auto decode = [&](const JpegHuffmanTable& t) {
    const int entry = t.lookup[(buf >> (cnt - kHuffLookupBits)) & ((1 << kHuffLookupBits) - 1)];
    if (entry) {
      cnt -= entry >> 8;
      return entry & 0xFF;
    }
    int used = 0;
    const int symbol = DecodeHuffmanSlow(t, static_cast<uint32_t>(buf >> (cnt - 16)) & 0xFFFF, used);
    cnt -= used;
    return symbol;
  };
  auto take = [&](int n) {
    cnt -= n;
    return static_cast<int>((buf >> cnt) & ((1u << n) - 1));
  };

  int16_t coef[64];
  std::memset(coef, 0, sizeof coef);
  ensure();
  int size = decode(*dc_tables[comp.dc_tbl]) & 15;
  if (size) comp.dc_pred += Extend(take(size), size);
  coef[0] = static_cast<int16_t>(comp.dc_pred);

  const JpegHuffmanTable& ac = *ac_tables[comp.ac_tbl];
  bool anyAc = false;
  int occupied = 0;  // natural positions of the AC coefficients, OR-ed
  for (int k = 1; k < 64; ++k) {
    ensure();
    const int32_t fast = ac.fast_ac[(buf >> (cnt - kHuffLookupBits)) & ((1 << kHuffLookupBits) - 1)];
    if (fast) {
      cnt -= fast & 0xFF;
      k += (fast >> 8) & 15;
      coef[kJpegNaturalOrder[k]] = static_cast<int16_t>(fast >> 16);
      occupied |= kJpegNaturalOrder[k];
      anyAc = true;
      continue;
    }
    const int t = decode(ac);
    const int run = t >> 4;
    size = t & 15;
    if (size) {
      k += run;
      coef[kJpegNaturalOrder[k]] = static_cast<int16_t>(Extend(take(size), size));
      occupied |= kJpegNaturalOrder[k];
      anyAc = true;
    } else {
      if (run < 15) break;
      k += 15;
    }
  }
  s.bit_buffer = buf;
  s.bit_count = cnt;

  const uint32_t* quant = quant_tables[comp.Q_tbl].get();
  if (!anyAc) {
    // Only the DC term: the inverse DCT gives one value for all 64 samples (its column and row
    // shortcuts), so fill it directly.
    const int64_t dc = int64_t{coef[0]} * quant[0] * 4;
    const uint8_t v = range_limit[128 + ((dc + 16) >> 5 & 0x3FF)];
    for (int row = 0; row < 8; ++row, out += comp.samp_per_line) std::memset(out, v, 8);
    return;
  }
  IdctBlock(quant, coef, range_limit, out, comp.samp_per_line, occupied);
}

CJpegDecoder::ScanResult CJpegDecoder::DecodeScan() {
  CJpegBitStream& s = *stream;
  if (!ReadScanHeader()) return ScanResult::kScanFailed;
  // A scan that names a table the picture never defined cannot be decoded at all.
  if (!ScanTablesDefined()) return ScanResult::kFrameFailed;
  for (int i = 0; i < scan->comps_in_scan; ++i) components[scan->comp_index[i]]->dc_pred = 0;
  s.ClearMarker();
  s.header_mode = 0;
  byte_error = 0;
  int sinceRestart = 0;

  if (scan->comps_in_scan == 1) {
    // A non-interleaved scan covers only the blocks of the component's own size, one block per
    // restart unit.
    JpegComponent& c = *components[scan->comp_index[0]];
    const int compWidth = (org_width_frame_ * c.h_samp + max_h_samp - 1) / max_h_samp;
    const int compHeight = (org_height_frame_ * c.v_samp + max_v_samp - 1) / max_v_samp;
    const int blockCols = (compWidth + 7) / 8;
    const int blockRows = (compHeight + 7) / 8;
    for (int row = 0; row < blockRows; ++row) {
      for (int col = 0; col < blockCols; ++col) {
        if (restart_interval && sinceRestart == restart_interval) {
          if (!ProcessRestart()) return ScanResult::kScanFailed;
          sinceRestart = 0;
        }
        DecodeBlock(c, c.plane.get() + row * 8 * c.samp_per_line + col * 8);
        if (byte_error) return ScanResult::kScanFailed;
        ++sinceRestart;
      }
    }
    return ScanResult::kDecoded;
  }

  for (int row = 0; row < mcu_rows; ++row) {
    for (int col = 0; col < mcu_cols; ++col) {
      if (restart_interval && sinceRestart == restart_interval) {
        if (!ProcessRestart()) return ScanResult::kScanFailed;
        sinceRestart = 0;
      }
      for (int i = 0; i < scan->comps_in_scan; ++i) {
        JpegComponent& c = *components[scan->comp_index[i]];
        for (int v = 0; v < c.v_samp; ++v) {
          uint8_t* line = c.plane.get() + (c.v_samp * row * 8 + v * 8) * c.samp_per_line;
          for (int h = 0; h < c.h_samp; ++h) DecodeBlock(c, line + (c.h_samp * col + h) * 8);
        }
      }
      if (byte_error) return ScanResult::kScanFailed;
      ++sinceRestart;
    }
  }
  return ScanResult::kDecoded;
}

void CJpegDecoder::CompactPlanes() {
  CompactPlane(components[0]->plane.get(), org_width, org_height, components[0]->Wd);
  const int chromaRows = chroma_format == CHROMA_420 ? org_height / 2 : org_height;
  for (int i = 1; i < 3; ++i)
    CompactPlane(components[i]->plane.get(), org_width / 2, chromaRows, components[i]->Wd);
}

}  // namespace corvane
