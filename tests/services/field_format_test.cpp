/*
 * Checks the formatting of a single through a numeric mask, from the finished field down to its
 * parts. format_using lays a value out by the mask, parse_mask turns the mask into a MaskField,
 * and to_decimal_digits gives the value's sign, exponent and 18 digits. Tables of masks and values
 * fix the layout, the fields that come out wider than their mask, the rejected masks and the
 * digits themselves.
 */
#include "services/field_format.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include "tests/test_support.h"

namespace corvale {
namespace {

using test::hex;

// The length is checked apart from the text because it shows the widening: it equals the mask's
// width for a value that fits and exceeds it for a field marked with %.
struct FieldCase {
  const char* mask;
  float value;  // the single nearest the decimal written
  const char* result;
  std::size_t length;
};

// Every field of the main screen's masks at its edges: rounding on the exact
// binary value, sign place, grouping, blank fill, overflow widening.
constexpr FieldCase main_screen_cases[] = {
    {"#.###", 1.0f, "1.000", 5},
    {"#.###", 0.999f, "0.999", 5},
    {"#.###", 1.001f, "1.001", 5},
    {"#.###", 0.25f, "0.250", 5},
    {"#.###", 1.05f, "1.050", 5},
    {"###,###", 311000, "311,000", 7},
    {"###,###", 314110, "314,110", 7},
    {"###,###", 9876.4f, "  9,876", 7},
    {"###,###", 1000123, "%1,000,123", 10},
    {"###,###", 999999.5f, "%1,000,000", 10},
    {"###.#", 48.0f, " 48.0", 5},
    {"###.#", 29.0f, " 29.0", 5},
    {"###.#", 100.0f, "100.0", 5},
    {"###.#", 48.25f, " 48.3", 5},
    {"###.#", 48.35f, " 48.3", 5},
    {"#.##", 0.95f, "0.95", 4},
    {"#.##", 0.00001f, "0.00", 4},
    {"#.##", 0.125f, "0.13", 4},
    {"#.##", 1.0f, "1.00", 4},
    {"#####,.##", 654.80493f, "   654.80", 9},
    {"#####,.##", 9936.7305f, " 9,936.73", 9},
    {"#####,.##", 0.0f, "     0.00", 9},
    {"#####,.##", 10234.567f, "10,234.57", 9},
    {"#####,.##", 123456.7f, "%123,456.70", 11},
    {"########,", 7560083, "7,560,083", 9},
    {"########,", 7560090.5f, "7,560,091", 9},
    {"########,", 12345678, "%12,345,678", 11},
    {"##.##", 1.52717f, " 1.53", 5},
    {"##.##", 3.81f, " 3.81", 5},
    {"##.##", 28.03468f, "28.03", 5},
    {"##.##", 99.996f, "%100.00", 7},
    {"##.##", -1.5f, "-1.50", 5},
    {"##.##", -12.5f, "%-12.50", 7},
    {"###.##", 76.03468f, " 76.03", 6},
    {"###.##", 27.64805f, " 27.65", 6},
    {"###.##", -0.004f, " -0.00", 6},
    {"##.#", 1.5f, " 1.5", 4},
    {"##.#", 0.05f, " 0.1", 4},
    {"##.#", 12.34f, "12.3", 4},
    {"#######,", 321319.78f, " 321,320", 8},
    {"#######,", 1234567, "%1,234,567", 10},
    {"$######,", 848627.19f, "$848,627", 8},
    {"$######,", 0.0f, "$      0", 8},
    {"$######,", 1000000, "$%1,000,000", 11},
    {"$#######,", 848627.19f, "$ 848,627", 9},
    {"$#######,", 0.0f, "$       0", 9},
    {"$#######,", -0.0f, "$       0", 9},
    {"$#######,", -2592, "$  -2,592", 9},
    {"$#######,", -0.0791f, "$      -0", 9},
    {"$#######,", -0.6f, "$      -1", 9},
    {"$#######,", -849295.4f, "$-849,295", 9},
    {"$#######,", -1234567, "$%-1,234,567", 12},
    // Judged on the exact binary value: 2.675 is 2.67499995...
    {"#.##", 2.675f, "2.67", 4},
    {"##.##", 2.675f, " 2.67", 5},
    // A gain a few hundredths below zero keeps its sign; a zero of either
    // sign shows as 0.
    {"$#######,", -0.08f, "$      -0", 9},
    {"$#######,", -0.0625f, "$      -0", 9},
    {"$######,", -0.0f, "$      0", 8},
    {"#.##", -0.0f, "0.00", 4},
    {"##.##", -0.0f, " 0.00", 5},
    // No integer position left beside the sign: no leading 0.
    {"#.##", -0.004f, "-.00", 4},
    {"#.###", -0.5f, "-.500", 5},
    {"#.##", -1.5f, "%-1.50", 6},
    // A carry that fits, and one that needs a new group.
    {"#####,.##", 9999.996f, "10,000.00", 9},
    {"#######,", 999999.5f, "%1,000,000", 10},
};

// Halves round away from zero, but on the exact binary value: 48.25 is a true half and gives 48.3,
// while 48.35f lies just below its half and also gives 48.3. Rounding comes before the fit is
// judged, so 999999.5 in ###,### becomes 1,000,000, which needs nine characters where seven exist,
// and the result is %1,000,000. A minus sign uses up an integer position, which is why -1.5 fits
// ##.## and -12.5 does not.
TEST(FormatUsing, MainScreenMasksGiveTheirFields) {
  for (const FieldCase& c : main_screen_cases) {
    SCOPED_TRACE(std::string(c.mask) + " with " + hex(c.value));
    std::string out = format_using(c.mask, c.value);
    EXPECT_EQ(out, c.result);
    EXPECT_EQ(out.size(), c.length);
  }
}

// Masks the program does not use but the grammar allows.
TEST(FormatUsing, OtherMasksFollowTheSameLayout) {
  // Where the comma stands in the mask does not matter: #,## still groups 1234 by thousands and
  // overflows only because it has four positions for five characters. Text before the first digit
  // position is copied to the front, and a dollar sign stays there ahead of the sign and the
  // digits.
  const FieldCase cases[] = {
      {".##", 0.5f, ".50", 3},
      {".##", 0.0f, ".00", 3},
      {".##", 1.5f, "%1.50", 5},
      {".##", -0.5f, "%-.50", 5},  // the sign itself has no position
      {"#", 0.5f, "1", 1},
      {"#", 0.49f, "0", 1},
      {"#", -0.3f, "%-0", 3},  // no fraction follows, so the 0 stays
      {"#", -3, "%-3", 3},
      {"#.", 7.25f, "7.", 2},
      {"#,###", 1234, "1,234", 5},
      {"#,##", 1234, "%1,234", 6},
      {"Total ###", 42, "Total  42", 9},
      {"$##,###,###.##", -1234567.5f, "$-1,234,567.50", 14},
      {"##.#################", 0.1f, " 0.10000000149011612", 20},
      // Beyond d18 the digits are zeros of the 18-digit form.
      {"##.##", 1e17f, "%99999998430674944.00", 21},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(std::string(c.mask) + " with " + hex(c.value));
    std::string out = format_using(c.mask, c.value);
    EXPECT_EQ(out, c.result);
    EXPECT_EQ(out.size(), c.length);
  }
}

// Values the 18-digit form cannot lay out give a field of overflow marks of
// the mask's width, never a crash or a run of invented digits.
TEST(FormatUsing, NonFiniteAndHugeValuesGiveMarkedField) {
  const float inf = std::numeric_limits<float>::infinity();
  // The limit is 10^17. The single written 1e17f is really 99,999,998,430,674,944 and is still
  // laid out in full by the test above. The next single is 8,589,934,592 higher, passes the limit
  // and gives only marks. A dollar sign stays in front, so $#######, yields it and eight marks.
  const FieldCase cases[] = {
      {"##.##", inf, "%%%%%", 5},
      {"##.##", -inf, "%%%%%", 5},
      {"$#######,", std::numeric_limits<float>::quiet_NaN(), "$%%%%%%%%", 9},
      {"$#######,", 1e30f, "$%%%%%%%%", 9},
      {"$#######,", -3.4e38f, "$%%%%%%%%", 9},
      {"##.##", std::nextafter(1e17f, inf), "%%%%%", 5},  // first single of 10^17 or more
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(std::string(c.mask) + " with " + hex(c.value));
    EXPECT_EQ(format_using(c.mask, c.value), c.result);
  }
}

TEST(ParseMask, MainScreenMasksGiveTheirFields) {
  struct MaskCase {
    const char* mask;
    MaskField field;
    std::size_t length;  // of a fitting result
  };
  // A comma counts as an integer position, also when it stands last or right before the point:
  // ###,### has seven and #####,.## has six. The width adds the point and the fraction but leaves
  // out the prefix, so $######, has width 7 and a result of 8 characters.
  const MaskCase cases[] = {
      {"#.###", {"", 1, 3, true, false, 5}, 5},
      {"###,###", {"", 7, 0, false, true, 7}, 7},
      {"###.#", {"", 3, 1, true, false, 5}, 5},
      {"#.##", {"", 1, 2, true, false, 4}, 4},
      {"#####,.##", {"", 6, 2, true, true, 9}, 9},
      {"########,", {"", 9, 0, false, true, 9}, 9},
      {"##.##", {"", 2, 2, true, false, 5}, 5},
      {"###.##", {"", 3, 2, true, false, 6}, 6},
      {"##.#", {"", 2, 1, true, false, 4}, 4},
      {"#######,", {"", 8, 0, false, true, 8}, 8},
      {"$######,", {"$", 7, 0, false, true, 7}, 8},
      {"$#######,", {"$", 8, 0, false, true, 8}, 9},
  };
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(c.mask);
    MaskField f = parse_mask(c.mask);
    EXPECT_EQ(f.prefix, c.field.prefix);
    EXPECT_EQ(f.int_positions, c.field.int_positions);
    EXPECT_EQ(f.frac_positions, c.field.frac_positions);
    EXPECT_EQ(f.has_point, c.field.has_point);
    EXPECT_EQ(f.grouping, c.field.grouping);
    EXPECT_EQ(f.width, c.field.width);
    // The value 1 fits all of these masks, so the result is exactly as long as the mask.
    EXPECT_EQ(format_using(c.mask, 1).size(), c.length);
  }
}

TEST(ParseMask, UnknownFeaturesAreRejectedNamingTheMask) {
  struct RejectCase {
    // This is a std::string because the last two masks are built to a length, one fraction
    // position and one character past their limits.
    std::string mask;
    const char* reason;
  };
  const RejectCase cases[] = {
      {"", "empty mask"},
      {"$", "no digit position"},
      {".", "no digit position"},
      {",", "comma before the first digit position"},
      {",###", "comma before the first digit position"},
      {"$$####", "floating currency sign"},
      {"**###", "asterisk fill"},
      {"##*", "asterisk fill"},
      {"+##.#", "sign position"},
      {"##.#-", "sign position"},
      {"-##", "sign position"},
      {"##.##^^^^", "exponent field"},
      {"&", "string field"},
      {"!", "string field"},
      {"\\  \\", "string field"},
      {"_##", "escape character"},
      {"##.## MW", "text after the field"},
      {"##$", "text after the field"},
      {"#.#.#", "second decimal point"},
      {"..#", "second decimal point"},
      {"#.#,#", "comma after the decimal point"},
      {"\t##", "unprintable character"},
      {"#." + std::string(18, '#'), "more than 17 fraction positions"},
      {std::string(81, '#'), "longer than 80 characters"},
  };
  for (const RejectCase& c : cases) {
    SCOPED_TRACE(c.mask);
    try {
      // The mask goes through format_using, which shows that a bad mask is refused there too and
      // not only when it is parsed directly.
      format_using(c.mask, 1.0f);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      // Callers may catch either type: the error must arrive as std::invalid_argument and still be
      // a FormatMaskError underneath.
      EXPECT_NE(dynamic_cast<const FormatMaskError*>(&e), nullptr);
      // The mask must stand in the message unchanged between quotes, so a tab or a backslash is
      // not escaped and the empty mask shows as two quotes.
      EXPECT_THAT(e.what(), ::testing::HasSubstr("\"" + c.mask + "\""));
      EXPECT_THAT(e.what(), ::testing::HasSubstr(c.reason));
    }
  }
}

// The array parameter fixes the literal's length at compile time: a string with one digit too many
// or too few does not compile. The extra element is the terminating null, which the loop leaves
// out.
DecimalDigits digits_of(bool negative, int exponent, const char (&d)[decimal_digit_count + 1]) {
  DecimalDigits r;
  r.negative = negative;
  r.exponent = exponent;
  for (int i = 0; i < decimal_digit_count; ++i) r.digits[i] = d[i];
  return r;
}

TEST(ToDecimalDigits, ExactBinaryValueRoundsToEighteenDigitsTiesToEven) {
  struct DigitsCase {
    float value;
    DecimalDigits expected;
  };
  // The value is 0.digits times 10 to the exponent: 9936.73 has exponent 4, and 0.0791 has -1,
  // being 0.791 * 10^-1. Zero has exponent 1 and loses its sign, so -0.0f is not negative here. Of
  // the two ties, the first keeps its even last digit 2 and the second rounds its odd 7 up to 8.
  const DigitsCase cases[] = {
      {9936.7305f, digits_of(false, 4, "993673046875000000")},
      {0.95f, digits_of(false, 0, "949999988079071045")},
      {-0.0791f, digits_of(true, -1, "790999978780746460")},
      {0.0f, digits_of(false, 1, "000000000000000000")},
      {-0.0f, digits_of(false, 1, "000000000000000000")},
      // 15.25879669189453125 and 15.25881195068359375: a tie at the 19th digit.
      {0x1.e8481p+3f, digits_of(false, 2, "152587966918945312")},
      {0x1.e8483p+3f, digits_of(false, 2, "152588119506835938")},
      {1e-10f, digits_of(false, -9, "100000001335143196")},
      // The exponent stops at -18; the digits stay.
      {std::numeric_limits<float>::denorm_min(), digits_of(false, -18, "140129846432481707")},
      {-std::numeric_limits<float>::max(), digits_of(true, 39, "340282346638528860")},
  };
  for (const DigitsCase& c : cases) {
    SCOPED_TRACE(hex(c.value));
    DecimalDigits d = to_decimal_digits(c.value);
    EXPECT_EQ(d.negative, c.expected.negative);
    EXPECT_EQ(d.exponent, c.expected.exponent);
    // Comparing strings makes a mismatch print both digit rows in readable form.
    EXPECT_EQ(std::string(d.digits.begin(), d.digits.end()),
              std::string(c.expected.digits.begin(), c.expected.digits.end()));
  }
  // NaN has no digits, so this function throws where format_using returns a field of marks for the
  // same value.
  EXPECT_THROW(to_decimal_digits(std::numeric_limits<float>::quiet_NaN()), std::domain_error);
}

// A magnitude far below the last fraction position rounds to zero even in
// the widest mask, whatever the digits of the form.
TEST(FormatUsing, TinyMagnitudeInWidestFractionIsZero) {
  // With the exponent held at -18, the form of 9e-30 reads as 0.9 * 10^-18. That is still under
  // half a unit of the 17th fraction position, so every digit shown is zero.
  std::string mask = "#." + std::string(max_frac_positions, '#');
  EXPECT_EQ(format_using(mask, 9e-30f), "0." + std::string(max_frac_positions, '0'));
  // The value is not zero, so its sign stays. It takes the mask's only integer position, and the
  // leading 0 gives way to it.
  EXPECT_EQ(format_using(mask, -9e-30f), "-." + std::string(max_frac_positions, '0'));
}

}  // namespace
}  // namespace corvale
