#include "corvane/media/JpegDecoder.h"

#include <cstring>
#include <new>

#include "corvane/media/JpegCodePath.h"
#include "corvane/media/JpegIdct.h"
#include "corvane/media/JpegSpares.h"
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

// What one decode leaves for the next: records, tables and planes, each kept in the slot it was
// used in.
struct JpegDecoderSpares {
  std::unique_ptr<JpegComponent> components[4];
  size_t plane_capacity[4] = {};
  std::unique_ptr<uint32_t[]> quant_tables[4];
  std::unique_ptr<JpegHuffmanSpec> dc_specs[4], ac_specs[4];
  std::unique_ptr<JpegHuffmanTable> dc_tables[4], ac_tables[4];
  bool huffman_built[2][4] = {};  // [AC][slot]: the table was built from its DHT bytes
  std::unique_ptr<JpegScanInfo> scan;
};

namespace {

// One working set per decoder running at the same time.
JpegSparePool<JpegDecoderSpares, 8> g_decoderSpares;

// Fills an empty slot from its spare, or with a new object; false when that cannot be allocated.
template <class T>
bool Provide(std::unique_ptr<T>& slot, std::unique_ptr<T>& spare) {
  if (!slot) slot = std::move(spare);
  if (!slot) slot.reset(new (std::nothrow) T);
  return slot != nullptr;
}

bool Provide(std::unique_ptr<uint32_t[]>& slot, std::unique_ptr<uint32_t[]>& spare) {
  if (!slot) slot = std::move(spare);
  if (!slot) slot.reset(new (std::nothrow) uint32_t[64]);
  return slot != nullptr;
}

}  // namespace

CJpegDecoder::CJpegDecoder(CJpegBitStream* bitStream)
    : range_limit(BuildRangeLimitTable()),
      stream(bitStream),
      path_(static_cast<int>(ActiveJpegCodePath())),
      spares_(nullptr) {
  TakeSpares();
}

void CJpegDecoder::TakeSpares() {
  spares_ = g_decoderSpares.Take([](const JpegDecoderSpares&) { return true; });
  if (!spares_) spares_ = new (std::nothrow) JpegDecoderSpares;
  if (spares_)
    for (int i = 0; i < 4; ++i) plane_capacity_[i] = spares_->plane_capacity[i];
}

CJpegDecoder::~CJpegDecoder() { Release(); }

void CJpegDecoder::Release() {
  // Everything goes to the spares for the next decode (freed when there are none).
  JpegDecoderSpares* keep = spares_;
  spares_ = nullptr;
  for (int i = 0; i < 4; ++i) {
    if (keep) {
      if (components[i]) {
        keep->components[i] = std::move(components[i]);
        keep->plane_capacity[i] = plane_capacity_[i];
      }
      if (quant_tables[i]) keep->quant_tables[i] = std::move(quant_tables[i]);
      for (int ac = 0; ac < 2; ++ac) {
        std::unique_ptr<JpegHuffmanSpec>& spec = ac ? ac_specs[i] : dc_specs[i];
        std::unique_ptr<JpegHuffmanTable>& table = ac ? ac_tables[i] : dc_tables[i];
        if (spec && table) {
          (ac ? keep->ac_specs : keep->dc_specs)[i] = std::move(spec);
          (ac ? keep->ac_tables : keep->dc_tables)[i] = std::move(table);
          keep->huffman_built[ac][i] = huffman_built_[ac][i];
        }
        huffman_built_[ac][i] = false;
      }
    }
    components[i].reset();
    plane_capacity_[i] = 0;
    quant_tables[i].reset();
    dc_specs[i].reset();
    ac_specs[i].reset();
    dc_tables[i].reset();
    ac_tables[i].reset();
  }
  if (keep && scan) keep->scan = std::move(scan);
  scan.reset();
  g_decoderSpares.Give(keep);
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
  if (!spares_) TakeSpares();  // after a Release
  if (!spares_) return false;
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
    if (!Provide(components[i], spares_->components[i])) return false;
    JpegComponent& c = *components[i];
    // A record from the spares keeps only its plane.
    std::unique_ptr<uint8_t[]> plane = std::move(c.plane);
    c = JpegComponent();
    c.plane = std::move(plane);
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
    // A plane from the spares is used when it is large enough. Its content is stale until the
    // first scan overwrites it (see DecodeScan).
    const size_t bytes = static_cast<size_t>(c.Wd) * c.Ht;
    if (!c.plane || plane_capacity_[i] < bytes) {
      c.plane.reset(new (std::nothrow) uint8_t[bytes]);
      plane_capacity_[i] = c.plane ? bytes : 0;
    }
    if (!c.plane) return false;
  }
  planes_written_ = false;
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
    JpegHuffmanSpec incoming;
    incoming.bytes[0] = static_cast<uint8_t>(s.GetBits(8));
    remaining -= 1;
    int total = 0;
    for (int l = 1; l <= 16; ++l) {
      incoming.bytes[l] = static_cast<uint8_t>(s.GetBits(8));
      total += incoming.bytes[l];
    }
    remaining -= 16;
    // The symbols must lie inside the segment.
    if (total > 256 || total > remaining) return 0;
    for (int i = 0; i < total; ++i) {
      const uint32_t v = s.GetBits(8);
      if (v == 0xFF) return 0;
      incoming.bytes[17 + i] = static_cast<uint8_t>(v);
    }
    remaining -= total;
    if (!InstallHuffmanTable(incoming.bytes, 17 + total)) return 0;
    ++tables;
  }
  return tables;
}

bool CJpegDecoder::InstallHuffmanTable(const uint8_t* bytes, int length) {
  const int slot = bytes[0] & 1;  // identifiers 2 and 3 land in slots 0 and 1
  const int ac = (bytes[0] & 0x10) ? 1 : 0;
  std::unique_ptr<JpegHuffmanSpec>& spec = ac ? ac_specs[slot] : dc_specs[slot];
  std::unique_ptr<JpegHuffmanTable>& table = ac ? ac_tables[slot] : dc_tables[slot];
  bool& built = huffman_built_[ac][slot];
  if (!spec || !table) {
    // Only a whole pair from the spares can hold a table built from its DHT bytes.
    std::unique_ptr<JpegHuffmanSpec>& spareSpec = (ac ? spares_->ac_specs : spares_->dc_specs)[slot];
    std::unique_ptr<JpegHuffmanTable>& spareTable =
        (ac ? spares_->ac_tables : spares_->dc_tables)[slot];
    bool& spareBuilt = spares_->huffman_built[ac][slot];
    built = !spec && !table && spareSpec && spareTable && spareBuilt;
    spareBuilt = false;
    if (!Provide(spec, spareSpec) || !Provide(table, spareTable)) return false;
  }
  // Pictures of one camera carry the same tables: the table built for these bytes is kept.
  if (built && std::memcmp(spec->bytes, bytes, length) == 0) return true;
  std::memcpy(spec->bytes, bytes, length);
  built = BuildDecodeTable(*spec, *table);
  return built;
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
    if (!Provide(table, spares_->quant_tables[precisionId & 15])) return 0;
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
      if (!Provide(table, spares_->quant_tables[body[0] & 3])) return false;
      for (int k = 0; k < 64; ++k) {
        if (body[1 + k] == 0) return false;
        table[kJpegNaturalOrder[k]] = body[1 + k];
      }
    } else {
      const int slot = body[0] & 1;
      const bool ac = (body[0] & 0x10) != 0;
      if ((ac ? ac_specs : dc_specs)[slot] && (ac ? ac_tables : dc_tables)[slot]) continue;
      const int symbols = length - 2 - 17;
      for (int i = 0; i < symbols; ++i)
        if (body[17 + i] == 0xFF) return false;
      if (!InstallHuffmanTable(body, 17 + symbols)) return false;
    }
  }
  return true;
}

bool CJpegDecoder::ReadScanHeader() {
  CJpegBitStream& s = *stream;
  if (!Provide(scan, spares_->scan)) return false;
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
  // Codes longer than the look-up table's bits, found length by length (T.81 F.16); for any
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

// The entropy-coded bits of a scan, kept in registers while its blocks are decoded: left-aligned
// (the oldest buffered bit is bit 63), count of them valid. Taken from and handed back to the bit
// stream, which keeps them right-aligned, around restarts and at the end of the scan.
struct JpegScanBits {
  uint64_t bits = 0;
  int count = 0;

  void Load(const CJpegBitStream& s) {
    count = s.bit_count;
    bits = count ? s.bit_buffer << (64 - count) : 0;
  }
  void Store(CJpegBitStream& s) const {
    s.bit_buffer = count ? bits >> (64 - count) : 0;
    s.bit_count = count;
  }
  // Buffers more than 56 bits, exactly as CJpegBitStream::FillEntropy does: whole bytes until more
  // than 56 bits are held. Eight plain bytes of the refill buffer are taken as one word; a 0xFF
  // among them (stuffing or a marker), a met marker or the end of the refill buffer go through the
  // stream's byte-wise fill.
  void Fill(CJpegBitStream& s) {
    if (const uint8_t* p = s.marker ? nullptr : s.NextWord()) {
      uint64_t word = 0;
      for (int i = 0; i < 8; ++i) word = (word << 8) | p[i];
      const int bytes = (64 - count) >> 3;
      const uint64_t taken = ~uint64_t{0} << (64 - 8 * bytes);
      // A byte 0xFF is a zero byte of ~word; (x - 0x01..) & ~x & 0x80.. flags every zero byte of x.
      const uint64_t inverse = ~word;
      if (((inverse - 0x0101010101010101u) & ~inverse & 0x8080808080808080u & taken) == 0) {
        bits |= (word & taken) >> count;
        count += 8 * bytes;
        s.SkipBytes(bytes);
        return;
      }
    }
    Store(s);
    s.FillEntropy();
    Load(s);
  }
  // The top n (1..16) bits, removed.
  int Take(int n) {
    const int v = static_cast<int>(bits >> (64 - n));
    bits <<= n;
    count -= n;
    return v;
  }
};

namespace {

// The top n bits as a signed coefficient (EXTEND of T.81), removed; n is 1..16.
inline int TakeSigned(JpegScanBits& b, int n) { return Extend(b.Take(n), n); }

// Zig-zag position to natural position for the fast decoding loop, which stores each coefficient
// at position k - 1 after moving k: positions 64.. (a run past the block's end, or the zero value
// of an end of block, which moves k by 64) land on 63 as in kJpegNaturalOrder.
struct PaddedNaturalOrder {
  uint8_t at[128];
  PaddedNaturalOrder() {
    for (int k = 0; k < 128; ++k) at[k] = kJpegNaturalOrder[k < 64 ? k : 63];
  }
};
const PaddedNaturalOrder kNatural;

}  // namespace

constexpr int kPortablePath = static_cast<int>(JpegCodePath::kPortable);
constexpr int kSse2Path = static_cast<int>(JpegCodePath::kSse2);
constexpr int kAvx2Path = static_cast<int>(JpegCodePath::kAvx2);

// Blocks waiting for the AVX2 inverse DCT, which takes them two at a time.
struct JpegBlockQueue {
  alignas(32) int16_t coefficients[2][64];
#if CORVANE_JPEG_AVX2
  JpegIdctJob jobs[2];
#endif
  int count = 0;

  // Transforms a block left alone at the end of a scan.
  void Flush(const uint8_t* limit) {
#if CORVANE_JPEG_AVX2
    if (count) IdctBlockSse2(*jobs[0].q16, jobs[0].quant, jobs[0].coefficients, limit,
                             jobs[0].out, jobs[0].stride);
#endif
    (void)limit;
    count = 0;
  }
};

template <int kPath>
CORVANE_JPEG_INLINE void CJpegDecoder::DecodeBlock(JpegComponent& comp, uint8_t* out,
                                                   JpegScanBits& b, JpegBlockQueue& queue) {
  constexpr bool kVector = kPath != kPortablePath;
  CJpegBitStream& s = *stream;
  // A code and its value bits take at most 16 + 15 bits.
  auto ensure = [&]() {
    if (b.count < 32) b.Fill(s);
  };
  auto consume = [&](int n) {
    b.bits <<= n;
    b.count -= n;
  };
  auto decodeSlow = [&](const JpegHuffmanTable& t) {
    const int entry = t.lookup[b.bits >> (64 - kHuffLookupBits)];
    if (entry) {
      consume(entry >> 8);
      return entry & 0xFF;
    }
    int used = 0;
    const int symbol = DecodeHuffmanSlow(t, static_cast<uint32_t>(b.bits >> 48), used);
    consume(used);
    return symbol;
  };

  alignas(32) int16_t local[64];
  int16_t* coef = kPath == kAvx2Path ? queue.coefficients[queue.count] : local;
  for (int i = 0; i < 64; i += 8) std::memset(coef + i, 0, 16);
  ensure();
  const JpegHuffmanTable& dc = *dc_tables[comp.dc_tbl];
  if (const int32_t fast = dc.fast[b.bits >> (64 - kHuffLookupBits)]) {
    consume(fast & 0xFF);
    comp.dc_pred += fast >> 16;
  } else if (const int size = decodeSlow(dc) & 15) {
    comp.dc_pred += TakeSigned(b, size);
  }
  coef[0] = static_cast<int16_t>(comp.dc_pred);

  const JpegHuffmanTable& ac = *ac_tables[comp.ac_tbl];
  int32_t anyAc = 0;  // non-zero once an AC coefficient is not zero
  int occupied = 0;   // natural positions of the AC coefficients, OR-ed (portable transform)
  for (int k = 1; k < 64;) {
    ensure();
    const int32_t fast = ac.fast[b.bits >> (64 - kHuffLookupBits)];
    if (fast) {
      consume(fast & 0xFF);
      k += (fast >> 8) & 0x7F;
      const int at = kNatural.at[k - 1];
      coef[at] = static_cast<int16_t>(fast >> 16);
      anyAc |= fast >> 16;
      if (!kVector && (fast >> 16)) occupied |= at;
      continue;
    }
    const int t = decodeSlow(ac);
    const int run = t >> 4;
    const int size = t & 15;
    if (size) {
      k += run;
      const int value = TakeSigned(b, size);
      coef[kJpegNaturalOrder[k]] = static_cast<int16_t>(value);
      if (!kVector) occupied |= kJpegNaturalOrder[k];
      anyAc = 1;
      k += 1;
    } else {
      if (run < 15) break;
      k += 16;
    }
  }

  const uint32_t* quant = quant_tables[comp.Q_tbl].get();
  if (!anyAc) {
    // Only the DC term: the inverse DCT gives one value for all 64 samples (its column and row
    // shortcuts), so fill it directly. A waiting block for the same place (a scan that names a
    // component twice) is written first, as the blocks come.
#if CORVANE_JPEG_AVX2
    if (kPath == kAvx2Path && queue.count && queue.jobs[0].out == out) queue.Flush(range_limit);
#endif
    const int64_t dcValue = int64_t{coef[0]} * quant[0] * 4;
    const uint8_t v = range_limit[128 + ((dcValue + 16) >> 5 & 0x3FF)];
    for (int row = 0; row < 8; ++row, out += comp.samp_per_line) std::memset(out, v, 8);
    return;
  }
#if CORVANE_JPEG_AVX2
  if (kPath == kAvx2Path) {
    queue.jobs[queue.count] = {&quant16_[comp.Q_tbl], quant, coef, out, comp.samp_per_line};
    if (++queue.count == 2) {
      IdctBlockPairAvx2(queue.jobs[0], queue.jobs[1], range_limit);
      queue.count = 0;
    }
    return;
  }
#endif
#if CORVANE_JPEG_SSE2
  if (kVector) {
    IdctBlockSse2(quant16_[comp.Q_tbl], quant, coef, range_limit, out, comp.samp_per_line);
    return;
  }
#endif
  (void)queue;
  IdctBlock(quant, coef, range_limit, out, comp.samp_per_line, occupied);
}

CJpegDecoder::ScanResult CJpegDecoder::DecodeScan() {
  CJpegBitStream& s = *stream;
  if (!ReadScanHeader()) return ScanResult::kScanFailed;
  // A scan that names a table the picture never defined cannot be decoded at all.
  if (!ScanTablesDefined()) return ScanResult::kFrameFailed;
  if (!planes_written_) {
    // Planes from the spares hold an earlier picture. A first scan that interleaves every
    // component writes every byte of every plane; any other first scan may leave parts unwritten,
    // which must read as zeros.
    bool covered[4] = {false, false, false, false};
    for (int i = 0; i < scan->comps_in_scan; ++i) covered[scan->comp_index[i]] = true;
    const bool everyPlane = scan->comps_in_scan > 1 && covered[0] && covered[1] && covered[2];
    for (int i = 0; i < num_components && !everyPlane; ++i) {
      JpegComponent& c = *components[i];
      std::memset(c.plane.get(), 0, static_cast<size_t>(c.Wd) * c.Ht);
    }
    planes_written_ = true;
  }
  for (int i = 0; i < scan->comps_in_scan; ++i) components[scan->comp_index[i]]->dc_pred = 0;
  s.ClearMarker();
  s.header_mode = 0;
  byte_error = 0;
  if (path_ != kPortablePath) {
    for (int i = 0; i < scan->comps_in_scan; ++i) {
      const int t = components[scan->comp_index[i]]->Q_tbl;
      MakeJpegQuant16(quant_tables[t].get(), quant16_[t]);
    }
  }
#if CORVANE_JPEG_AVX2
  if (path_ == kAvx2Path) return DecodeScanBlocks<kAvx2Path>();
#endif
#if CORVANE_JPEG_SSE2
  if (path_ != kPortablePath) return DecodeScanBlocks<kSse2Path>();
#endif
  return DecodeScanBlocks<kPortablePath>();
}

template <int kPath>
CJpegDecoder::ScanResult CJpegDecoder::DecodeScanBlocks() {
  CJpegBitStream& s = *stream;
  JpegScanBits b;
  b.Load(s);
  JpegBlockQueue queue;
  // The bits go back to the stream wherever it is used directly.
  auto restart = [&]() {
    b.Store(s);
    const bool ok = ProcessRestart();
    b.Load(s);
    return ok;
  };
  // Every decoded block reaches its plane, also when the scan fails.
  auto finish = [&](ScanResult r) {
    queue.Flush(range_limit);
    b.Store(s);
    return r;
  };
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
          if (!restart()) return finish(ScanResult::kScanFailed);
          sinceRestart = 0;
        }
        DecodeBlock<kPath>(c, c.plane.get() + row * 8 * c.samp_per_line + col * 8, b, queue);
        if (byte_error) return finish(ScanResult::kScanFailed);
        ++sinceRestart;
      }
    }
    return finish(ScanResult::kDecoded);
  }

  for (int row = 0; row < mcu_rows; ++row) {
    for (int col = 0; col < mcu_cols; ++col) {
      if (restart_interval && sinceRestart == restart_interval) {
        if (!restart()) return finish(ScanResult::kScanFailed);
        sinceRestart = 0;
      }
      for (int i = 0; i < scan->comps_in_scan; ++i) {
        JpegComponent& c = *components[scan->comp_index[i]];
        for (int v = 0; v < c.v_samp; ++v) {
          uint8_t* line = c.plane.get() + (c.v_samp * row * 8 + v * 8) * c.samp_per_line;
          for (int h = 0; h < c.h_samp; ++h)
            DecodeBlock<kPath>(c, line + (c.h_samp * col + h) * 8, b, queue);
        }
      }
      if (byte_error) return finish(ScanResult::kScanFailed);
      ++sinceRestart;
    }
  }
  return finish(ScanResult::kDecoded);
}

void CJpegDecoder::CompactPlanes() {
  CompactPlane(components[0]->plane.get(), org_width, org_height, components[0]->Wd);
  const int chromaRows = chroma_format == CHROMA_420 ? org_height / 2 : org_height;
  for (int i = 1; i < 3; ++i)
    CompactPlane(components[i]->plane.get(), org_width / 2, chromaRows, components[i]->Wd);
}

}  // namespace corvane
