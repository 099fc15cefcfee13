// Time-weighted comparison of two decoders over rows of a benchmark: the time each takes to decode
// every row's pictures once, so that a row weighs by its time and small pictures do not lift the
// result as a mean of per-row ratios would.
#pragma once

namespace jpegbench {

struct TimeTotals {
  double ours = 0, turbo = 0, worst = 0;
  int rows = 0;

  // One row: its megapixels and both decoders' speeds in megapixels per second.
  void Add(double megapixels, double oursRate, double turboRate) {
    ours += megapixels / oursRate;
    turbo += megapixels / turboRate;
    const double ratio = oursRate / turboRate;
    worst = rows == 0 || ratio < worst ? ratio : worst;
    ++rows;
  }
  // libjpeg-turbo's total time over ours: above 1 when ours is faster.
  double Ratio() const { return ours > 0 ? turbo / ours : 0; }
};

}  // namespace jpegbench
