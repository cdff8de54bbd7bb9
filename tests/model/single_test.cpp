/*
 * Checks what happens when an Extended value is assigned to a Single: it is either rounded to the
 * nearest single or refused with a Failure whose code names the reason. One table walks both ends
 * of the range, and each row expects either a bit pattern or a code.
 */
#include "model/single.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include "tests/test_support.h"

namespace corvale {
namespace {

using test::hex;

std::string hex_bits(unsigned bits) {
  // Copying the bytes is the defined way to read an integer as a float. The text shows both forms,
  // since the bits also tell apart values that print alike, such as NaNs.
  float f;
  std::memcpy(&f, &bits, sizeof f);
  char text[64];
  std::snprintf(text, sizeof text, "%a (0x%08x)", static_cast<double>(f), bits);
  return text;
}

// The edges of the single range as a store meets them: the largest finite
// single, the half-ulp point above it (from which rounding would give
// infinity), the infinities and NaN, and the subnormal end, where rounding
// to zero is no failure.
TEST(SingleStore, RangeEdgesStoreExactlyOrFailWithTheirCode) {
  // FLT_MAX is 0x1.fffffep127 and the spacing there is 2^104, so this point lies 2^103 above it.
  // It is a tie, and rounding to even would go up to 2^128, which a single cannot hold.
  constexpr Extended half_ulp_above_max = 0x1.ffffffp127L;
  constexpr Extended inf = std::numeric_limits<Extended>::infinity();
  const struct Case {
    const char* name;
    Extended value;
    std::optional<unsigned> stored_bits;  // none: the store fails
    int code;                             // FailureCode of a failing store
  } cases[] = {
      {"FLT_MAX", FLT_MAX, 0x7f7fffffu, 0},
      {"-FLT_MAX", -FLT_MAX, 0xff7fffffu, 0},
      {"largest extended below the half-ulp point", std::nextafter(half_ulp_above_max, Extended{0}), 0x7f7fffffu, 0},
      {"largest double below the half-ulp point", 0x1.fffffefffffffp127, 0x7f7fffffu, 0},
      {"its negative", -std::nextafter(half_ulp_above_max, Extended{0}), 0xff7fffffu, 0},
      {"half-ulp point above FLT_MAX", half_ulp_above_max, std::nullopt, failure_overflow},
      {"half-ulp point below -FLT_MAX", -half_ulp_above_max, std::nullopt, failure_overflow},
      {"twice FLT_MAX", 2 * Extended{FLT_MAX}, std::nullopt, failure_overflow},
      {"+inf", inf, std::nullopt, failure_division_by_zero},
      {"-inf", -inf, std::nullopt, failure_division_by_zero},
      {"NaN", std::numeric_limits<Extended>::quiet_NaN(), std::nullopt, failure_invalid_operation},
      {"negative NaN", -std::numeric_limits<Extended>::quiet_NaN(), std::nullopt, failure_invalid_operation},
      {"smallest subnormal", 0x1p-149L, 0x00000001u, 0},
      {"negative smallest subnormal", -0x1p-149L, 0x80000001u, 0},
      {"largest subnormal", 0x1.fffffcp-127L, 0x007fffffu, 0},
      {"just above half the smallest subnormal", 0x1.0000000000001p-150L, 0x00000001u, 0},
      {"half the smallest subnormal, a tie to even", 0x1p-150L, 0x00000000u, 0},
      {"double below half the smallest subnormal", 0x1.fffffffffffffp-151L, 0x00000000u, 0},
      {"its negative", -0x1.fffffffffffffp-151L, 0x80000000u, 0},
      {"-0", -Extended{0}, 0x80000000u, 0},
      {"+0", Extended{0}, 0x00000000u, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + hex(c.value));
    // A known start value lets the handler below see whether a failing store changed the target.
    Single s = 1.0f;
    try {
      s = c.value;
      // This asks whether bits are expected, not whether they are nonzero: the +0 row expects
      // 0x00000000 and still counts as a successful store.
      if (c.stored_bits) {
        // Bits are compared because == treats -0 and +0 as equal. The tie at 2^-150 lies midway
        // between 0 and 2^-149 and goes to the even 0, while the next larger double gives
        // 0x00000001.
        EXPECT_EQ(single_bits(s), *c.stored_bits) << hex_bits(single_bits(s)) << " stored, " << hex_bits(*c.stored_bits)
                                                  << " expected";
      } else {
        ADD_FAILURE() << "stored " << hex_bits(single_bits(s)) << ", expected failure " << c.code;
      }
    } catch (const Failure& f) {
      EXPECT_FALSE(c.stored_bits) << "failed with " << f.code << " (" << f.where << ")";
      EXPECT_EQ(f.code, c.code) << f.where;
      EXPECT_EQ(single_bits(s), single_bits(1.0f)) << "a failing store leaves the old value";
    }
  }
}

}  // namespace
}  // namespace corvale
