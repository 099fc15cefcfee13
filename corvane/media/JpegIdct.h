// Integer inverse DCT (libjpeg's "islow" method) with dequantisation on the fly.
#pragma once

#include <cstdint>

namespace corvane {

// coefficients: 64 values in natural order; quant: 64 table values in natural order;
// limit: the range-limit table pointer (BuildRangeLimitTable). Writes 8 rows of 8 samples,
// stride bytes apart. All intermediate arithmetic is 64-bit, so no input can overflow it; for
// coefficients a real encoder produces the result equals the 32-bit method bit for bit.
//
// occupied: the natural positions of all non-zero coefficients OR-ed together. Its bit 5 clear
// says rows 4..7 are zero and its bit 2 clear says columns 4..7 are zero; the transform then
// skips those terms (same result, less work). The default makes no such claim.
constexpr int kIdctRightColumns = 0x04;
constexpr int kIdctLowerRows = 0x20;
void IdctBlock(const uint32_t* quant, const int16_t* coefficients, const uint8_t* limit,
               uint8_t* out, int stride, int occupied = kIdctRightColumns | kIdctLowerRows);

}  // namespace corvane
