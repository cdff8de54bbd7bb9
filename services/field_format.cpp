#include "services/field_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace corvale {
namespace {

// Mask characters of features this formatter does not provide.
struct UnsupportedChar {
  char ch;
  const char* feature;
};

constexpr UnsupportedChar unsupported_chars[] = {
    {'*', "asterisk fill"},      {'+', "sign position"},    {'-', "sign position"},
    {'^', "exponent field"},     {'!', "string field"},     {'&', "string field"},
    {'\\', "string field"},      {'_', "escape character"},
};

[[noreturn]] void reject(std::string_view mask, const char* reason) {
  std::string message = "format mask \"";
  message.append(mask);
  message += "\": ";
  message += reason;
  throw FormatMaskError(message);
}

const char* unsupported_feature(char ch) {
  for (const UnsupportedChar& u : unsupported_chars)
    if (u.ch == ch) return u.feature;
  return nullptr;
}

bool is_printable(char ch) { return ch >= ' ' && ch <= '~'; }

// Checks the literal prefix, which ends at the first "#" or point.
void check_prefix(std::string_view mask, std::string_view prefix) {
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char ch = prefix[i];
    if (const char* feature = unsupported_feature(ch)) reject(mask, feature);
    if (ch == '$' && i + 1 < prefix.size() && prefix[i + 1] == '$') reject(mask, "floating currency sign ($$)");
    if (ch == ',') reject(mask, "comma before the first digit position");
    if (!is_printable(ch)) reject(mask, "unprintable character");
  }
}

// Digit k (1-based) of the 18-digit form; zero outside d1 to d18.
char digit_at(const DecimalDigits& d, int k) {
  return k >= 1 && k <= decimal_digit_count ? d.digits[k - 1] : '0';
}

// Digits of the number rounded to the mask's fraction positions.
struct RoundedNumber {
  // A carry slot, then at most 19 kept digits (exponent + frac <= 19, frac <= 17).
  std::array<char, 24> digits;  // integer digits, then fraction digits, from `first`
  int first = 1;                // index of the leading digit in `digits`
  int int_count = 0;            // integer digits; 0 when the integer part is zero
};

// Keeps the integer digits and frac fraction digits and rounds half away
// from zero on the first dropped digit only: the 18-digit form is the value,
// so no later digit may change a result. Needs exponent + frac <= 19.
RoundedNumber round_to_places(const DecimalDigits& d, int frac) {
  RoundedNumber r;
  // A zero integer part (a zero, or a magnitude below 1) has no integer digits.
  r.int_count = d.exponent > 0 && d.digits[0] != '0' ? d.exponent : 0;
  int kept = r.int_count + frac;
  int from = d.exponent - r.int_count + 1;  // form index of the first kept digit
  r.digits[0] = '0';                        // room for a carry out of the leftmost digit
  for (int j = 0; j < kept; ++j) r.digits[j + 1] = digit_at(d, from + j);
  if (digit_at(d, from + kept) < '5') return r;
  int j = kept;
  for (; j >= 1 && r.digits[j] == '9'; --j) r.digits[j] = '0';
  if (j >= 1) {
    ++r.digits[j];
  } else {
    r.digits[0] = '1';
    r.first = 0;
    ++r.int_count;
  }
  return r;
}

// Characters the integer part takes: digits and commas, a lone 0 for a zero
// integer part, or nothing when no integer position is left and fraction
// digits follow (-.50). Without fraction digits a zero still needs its 0.
int integer_length(const MaskField& f, const RoundedNumber& r, int usable) {
  int n = r.int_count;
  if (n == 0) return usable <= 0 && f.frac_positions > 0 ? 0 : 1;
  return f.grouping ? n + (n - 1) / 3 : n;
}

std::string overflow_marks(const MaskField& f) {
  std::string out = f.prefix;
  out.append(static_cast<std::size_t>(f.width), '%');
  return out;
}

}  // namespace

MaskField parse_mask(std::string_view mask) {
  if (mask.empty()) reject(mask, "empty mask");
  if (mask.size() > static_cast<std::size_t>(max_mask_length)) reject(mask, "longer than 80 characters");
  std::size_t start = std::min(mask.find_first_of("#."), mask.size());
  check_prefix(mask, mask.substr(0, start));
  MaskField f;
  f.prefix = std::string(mask.substr(0, start));
  int digit_positions = 0;
  for (char ch : mask.substr(start)) {
    if (ch == '#') {
      ++digit_positions;
      ++(f.has_point ? f.frac_positions : f.int_positions);
    } else if (ch == '.') {
      if (f.has_point) reject(mask, "second decimal point");
      f.has_point = true;
    } else if (ch == ',') {
      if (f.has_point) reject(mask, "comma after the decimal point");
      ++f.int_positions;
      f.grouping = true;
    } else if (const char* feature = unsupported_feature(ch)) {
      reject(mask, feature);
    } else {
      reject(mask, "text after the field");
    }
  }
  if (digit_positions == 0) reject(mask, "no digit position");
  if (f.frac_positions > max_frac_positions) reject(mask, "more than 17 fraction positions");
  f.width = f.int_positions + f.frac_positions + (f.has_point ? 1 : 0);
  return f;
}

DecimalDigits to_decimal_digits(float value) {
  if (!std::isfinite(value)) throw std::domain_error("to_decimal_digits: value is not finite");
  DecimalDigits d;
  d.digits.fill('0');
  if (value == 0.0f) return d;
  d.negative = std::signbit(value);
  // Widening to double is exact, and the conversion rounds the exact binary
  // value correctly: "d.ddddddddddddddddde+XX".
  char text[32];
  double magnitude = std::fabs(static_cast<double>(value));
  char* end = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific,
                            decimal_digit_count - 1)
                  .ptr;
  d.digits[0] = text[0];
  std::copy(text + 2, text + 1 + decimal_digit_count, d.digits.begin() + 1);
  const char* exp_text = text + 2 + decimal_digit_count;  // behind the 'e'
  int power = 0;
  std::from_chars(exp_text + 1, end, power);
  if (*exp_text == '-') power = -power;
  d.exponent = std::max(power + 1, -18);
  return d;
}

std::string render_field(const MaskField& f, float value) {
  if (!std::isfinite(value)) return overflow_marks(f);
  DecimalDigits d = to_decimal_digits(value);
  // Beyond this the kept digits would run past the 18-digit form.
  if (d.exponent + f.frac_positions > 19) return overflow_marks(f);
  RoundedNumber r = round_to_places(d, f.frac_positions);

  // The minus sign takes one integer position; the field widens by exactly
  // what the integer part lacks, and then has no leading blanks.
  int sign = d.negative ? 1 : 0;
  int usable = f.int_positions - sign;
  int int_length = integer_length(f, r, usable);
  bool is_overflow = int_length > usable;
  int field_length = sign + std::max(usable, int_length) + (f.has_point ? 1 : 0) + f.frac_positions;
  std::size_t prefix_length = f.prefix.size() + (is_overflow ? 1 : 0);

  std::string out(prefix_length + static_cast<std::size_t>(field_length), ' ');
  std::copy(f.prefix.begin(), f.prefix.end(), out.begin());
  if (is_overflow) out[f.prefix.size()] = '%';
  std::size_t pos = out.size();
  const char* digit = r.digits.data() + r.first + r.int_count + f.frac_positions;
  for (int i = 0; i < f.frac_positions; ++i) out[--pos] = *--digit;
  if (f.has_point) out[--pos] = '.';
  if (r.int_count == 0 && int_length == 1) out[--pos] = '0';
  for (int i = 0; i < r.int_count; ++i) {
    if (f.grouping && i > 0 && i % 3 == 0) out[--pos] = ',';
    out[--pos] = *--digit;
  }
  // The sign is the value's own: a negative value that rounds to zero shows -0.
  if (d.negative) out[--pos] = '-';
  return out;
}

std::string format_using(std::string_view mask, float value) { return render_field(parse_mask(mask), value); }

}  // namespace corvale
