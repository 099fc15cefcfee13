// Baseline JPEG decoder for the camera's pictures: 8-bit samples, three components, luma sampled
// 2x2 (CHROMA_420) or 2x1 (CHROMA_422) against chroma, sides up to 1024. Decode() fills one plane
// per component; afterwards each plane holds exactly the rows the colour converter reads.
#pragma once

#include <cstdint>
#include <memory>

#include "corvane/media/JpegBitStream.h"
#include "corvane/media/JpegHuffmanTable.h"
#include "corvane/media/JpegSimd.h"

namespace corvane {

enum JpegChromaFormat { CHROMA_UNKOWN = 0, CHROMA_420 = 1, CHROMA_422 = 2 };

struct JpegComponent {
  int32_t id = 0;
  int32_t h_samp = 0;
  int32_t v_samp = 0;
  int32_t Q_tbl = 0;
  int32_t dc_tbl = 0;
  int32_t ac_tbl = 0;
  int32_t Wd_in_blk = 0;
  int32_t Ht_in_blk = 0;
  int32_t Wd = 0;
  int32_t Ht = 0;
  int32_t samp_per_line = 0;
  int32_t dc_pred = 0;
  std::unique_ptr<uint8_t[]> plane;
};

struct JpegScanBits;
struct JpegBlockQueue;
struct JpegDecoderSpares;

struct JpegScanInfo {
  int32_t comps_in_scan = 0;
  int32_t comp_index[4] = {0, 0, 0, 0};
  int32_t Ss = 0, Se = 0, Ah = 0, Al = 0;
};

class CJpegDecoder {
 public:
  // Upper bound on decoded scans per picture (a sequential picture has at most one per
  // component); further scans are ignored so that a tiny hostile frame cannot make the decoder
  // repeat full-size scans without end.
  static constexpr int kMaxScans = 4;

  explicit CJpegDecoder(CJpegBitStream* stream);
  ~CJpegDecoder();
  CJpegDecoder(const CJpegDecoder&) = delete;
  CJpegDecoder& operator=(const CJpegDecoder&) = delete;

  bool Decode();
  // Releases all tables, records and planes.
  void Release();

  uint8_t byte_error = 0;
  int32_t org_height = 0;
  int32_t org_width = 0;
  int32_t data_precision = 0;
  int32_t height = 0;
  int32_t width = 0;
  int32_t num_components = 0;
  std::unique_ptr<JpegComponent> components[4];
  std::unique_ptr<uint32_t[]> quant_tables[4];
  std::unique_ptr<JpegHuffmanSpec> dc_specs[4];
  std::unique_ptr<JpegHuffmanSpec> ac_specs[4];
  std::unique_ptr<JpegHuffmanTable> dc_tables[4];
  std::unique_ptr<JpegHuffmanTable> ac_tables[4];
  int32_t restart_interval = 0;
  int32_t max_h_samp = 0;
  int32_t max_v_samp = 0;
  int32_t mcu_rows = 0;
  int32_t mcu_cols = 0;
  std::unique_ptr<JpegScanInfo> scan;
  const uint8_t* range_limit;
  CJpegBitStream* stream;
  int32_t chroma_format = CHROMA_UNKOWN;

 private:
  enum class ScanResult { kDecoded, kScanFailed, kFrameFailed };

  // Takes the records, tables and planes that earlier decodes left (or an empty set).
  void TakeSpares();
  uint8_t NextMarker();
  bool ReadFrameHeader();
  int ReadSegment(uint8_t marker);
  int ReadHuffmanSegment();
  // Installs a Huffman table from its DHT bytes (class/identifier, 16 counts, the symbols);
  // false for impossible codes.
  bool InstallHuffmanTable(const uint8_t* bytes, int length);
  int ReadQuantSegment();
  bool LoadDefaultTables();
  bool ReadScanHeader();
  bool ScanTablesDefined() const;
  ScanResult DecodeScan();
  template <int kPath>
  ScanResult DecodeScanBlocks();
  bool ProcessRestart();
  int DecodeHuffmanSlow(const JpegHuffmanTable& table, uint32_t bits16, int& used);
  template <int kPath>
  void DecodeBlock(JpegComponent& comp, uint8_t* out, JpegScanBits& bits, JpegBlockQueue& queue);
  void CompactPlanes();

  int32_t org_height_frame_ = 0;  // the frame header's own sides, before rounding
  int32_t org_width_frame_ = 0;
  int path_ = 0;  // the JpegCodePath of the inverse DCT
  JpegDecoderSpares* spares_ = nullptr;  // taken from the previous decodes, given back by Release
  size_t plane_capacity_[4] = {0, 0, 0, 0};
  bool planes_written_ = false;  // every plane has been cleared or fully decoded
  bool huffman_built_[2][4] = {};  // [AC][slot]: the table was built from its DHT bytes
  JpegQuant16 quant16_[4];  // quant_tables in the vector transform's form, made per scan
};

}  // namespace corvane
