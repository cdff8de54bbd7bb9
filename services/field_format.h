// Numeric fields: one single-precision value rendered by a mask such as
// "#####,.##" into a text field of fixed width.
//
// A mask is an optional literal prefix (the "$" of the money fields), then
// the field: "#" digit positions, at most one decimal point "." and, before
// the point, thousands commas ","; each comma turns grouping on and counts as
// one more integer position. Widths and positions are counted in characters.
//
// The value is taken at its exact binary value, brought to an 18-digit
// decimal form, rounded to the mask's fraction positions half away from zero
// on the first dropped digit, and laid out from the right: fraction, point,
// integer part (grouped in threes), the minus sign of the value, blank fill.
// A number that does not fit gets a "%" marker after the prefix and a field
// widened by exactly what it needs.
//
// Pure: no state, no settings, no output. It deliberately knows no floating
// currency sign, asterisk fill, sign positions, exponent or string fields,
// and no text after the field: such masks raise `FormatMaskError`.
#pragma once

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

namespace corvale {

// A mask the formatter does not understand; the message names the mask.
class FormatMaskError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Longest mask accepted: no field is wider than a screen row.
constexpr int max_mask_length = 80;  // characters

// Most fraction positions a mask may have: the 18-digit form then always
// holds the first dropped digit, down to the smallest magnitudes.
constexpr int max_frac_positions = 17;

// Significant digits of the decimal form.
constexpr int decimal_digit_count = 18;

// The parsed mask.
struct MaskField {
  std::string prefix;      // literal text before the first digit position
  int int_positions = 0;   // "#" before the point plus commas, characters
  int frac_positions = 0;  // "#" after the point, characters
  bool has_point = false;  // the mask has a decimal point
  bool grouping = false;   // a comma occurs: thousands are separated
  int width = 0;           // field width when the number fits, characters

  bool operator==(const MaskField&) const = default;
};

// A finite value as 0.d1d2...d18 x 10^exponent.
struct DecimalDigits {
  bool negative = false;                          // sign bit; a zero of either sign is positive
  int exponent = 1;                               // E: digits before the point, at least -18
  std::array<char, decimal_digit_count> digits{};  // d1 to d18, characters '0' to '9'

  bool operator==(const DecimalDigits&) const = default;
};

// Parses a mask; throws FormatMaskError for a mask outside the grammar above
// (empty, no digit position, a second point, a comma after the point, $$,
// *, +, -, ^, string or escape characters, text after the field, more than
// max_frac_positions fraction positions, longer than max_mask_length).
MaskField parse_mask(std::string_view mask);

// The exact binary value of a finite single rounded to 18 significant digits
// (to nearest, ties to even). Zero of either sign: all digits 0, exponent 1,
// not negative. An exponent below -18 is set to -18. Throws
// std::domain_error for a NaN or an infinity.
DecimalDigits to_decimal_digits(float value);

// Renders a value by a parsed mask: prefix, "%" if the number did not fit,
// then the field. A non-finite value, or a magnitude of
// 10^(19 - frac_positions) or more, gives the prefix and `width` "%" marks.
std::string render_field(const MaskField& field, float value);

// parse_mask, then render_field.
std::string format_using(std::string_view mask, float value);

}  // namespace corvale
