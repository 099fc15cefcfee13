// Helpers shared by the JPEG tests: fixture files, PPM reading, picture comparison.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace jpegtest {

using Bytes = std::vector<uint8_t>;

inline std::string FixturePath(const std::string& name) {
  return std::string(CORVANE_JPEG_FIXTURES) + "/" + name;
}

inline Bytes ReadFile(const std::string& path) {
  Bytes data;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
    std::fclose(f);
  }
  return data;
}

struct Picture {
  int width = 0;
  int height = 0;
  Bytes rgb;  // top row first
};

// Reads a binary PPM (P6, maxval 255) as written by djpeg.
inline bool ParsePpm(const Bytes& data, Picture& out) {
  size_t pos = 0;
  auto token = [&]() {
    std::string t;
    while (pos < data.size()) {
      const char c = static_cast<char>(data[pos]);
      if (c == '#') {
        while (pos < data.size() && data[pos] != '\n') ++pos;
      } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
        if (!t.empty()) break;
        ++pos;
      } else {
        t += c;
        ++pos;
      }
    }
    return t;
  };
  if (token() != "P6") return false;
  out.width = std::stoi(token());
  out.height = std::stoi(token());
  if (token() != "255") return false;
  ++pos;  // the single whitespace after maxval
  const size_t bytes = static_cast<size_t>(out.width) * out.height * 3;
  if (data.size() < pos + bytes) return false;
  out.rgb.assign(data.begin() + pos, data.begin() + pos + bytes);
  return true;
}

// Peak signal-to-noise ratio in dB over equally sized byte arrays.
inline double Psnr(const uint8_t* a, const uint8_t* b, size_t n) {
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    const double d = double(a[i]) - double(b[i]);
    sum += d * d;
  }
  if (sum == 0) return 99.0;
  return 10.0 * std::log10(255.0 * 255.0 * n / sum);
}

// A camera-like packed YUV picture (Y, Cb, Cr a pixel): gradients, a bright area, edges and noise.
inline Bytes CameraYuv(int width, int height, uint32_t seed) {
  Bytes yuv(static_cast<size_t>(width) * height * 3);
  uint32_t state = seed * 2654435761u + 1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      const int noise = static_cast<int>(state % 9) - 4;
      int luma = 50 + 150 * x / (width > 1 ? width - 1 : 1) + noise;
      if (x > width / 4 && x < width / 2 && y > height / 5 && y < height / 2) luma = 230 + noise;
      if ((x / 4 + y / 6) % 9 == 0 && y > height * 2 / 3) luma = 25;
      const int cb = 128 + 40 * y / (height > 1 ? height - 1 : 1) - 20;
      const int cr = 128 + 30 * x / (width > 1 ? width - 1 : 1) - 15;
      uint8_t* p = &yuv[(static_cast<size_t>(y) * width + x) * 3];
      p[0] = static_cast<uint8_t>(luma < 0 ? 0 : luma > 255 ? 255 : luma);
      p[1] = static_cast<uint8_t>(cb);
      p[2] = static_cast<uint8_t>(cr);
    }
  }
  return yuv;
}

}  // namespace jpegtest
