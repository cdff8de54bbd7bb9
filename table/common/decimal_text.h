// Numbers as the study tool writes them outside the screen's masks: the
// shortest decimal that reads back as the same value, nine significant
// digits of a single, and thousands grouped by commas. One place for each
// form, so that a row, a message and a chart write a number alike.
#pragma once

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <system_error>

namespace corvale {

// The shortest decimal that reads back as the double `value` (C locale,
// an exponent where it is shorter): hours and totals in CSV.
std::string shortest_decimal(double value);

// The shortest decimal without an exponent that reads back as the single
// `value`: "0.6", "100000", "0.00001"; 0 for either zero. Inputs wherever
// they are written.
std::string shortest_single(float value);

// As printf's %.9g writes `value`: nine significant digits, which read a
// single back as itself. Figures in CSV (a single's own digits, as fast as
// they come), points in messages.
inline void append_nine_digits(std::string& text, float value) {
  char digits[32];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 9);
  text.append(digits, end);
}
inline std::string nine_digits(float value) {
  std::string text;
  append_nine_digits(text, value);
  return text;
}
std::string nine_digits(double value);

// A decimal number ("-1234567.89") with its thousands grouped by commas.
std::string with_thousands_grouped(std::string_view number);

// `value` with `decimals` fraction digits and its thousands grouped:
// "8,760.00".
std::string grouped_fixed(double value, int decimals);

// How a decimal number typed by a user is read, on the command line and in
// a series file alike: C-locale decimal (digits, point, exponent), an
// optional leading sign, nothing else; a float is the nearest single. The
// whole text must be the number, and the number must be finite.
enum class DecimalFault { none, empty, beyond_range, not_a_number };

template <class T>
DecimalFault read_decimal(std::string_view text, T& value) {
  if (text.empty()) return DecimalFault::empty;
  std::string_view digits = text;
  if (digits.size() > 1 && digits[0] == '+' && digits[1] != '-' && digits[1] != '+') digits.remove_prefix(1);
  const char* end = digits.data() + digits.size();
  auto [stop, ec] = std::from_chars(digits.data(), end, value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range && stop == end) return DecimalFault::beyond_range;
  if (ec != std::errc{} || stop != end || !std::isfinite(value)) return DecimalFault::not_a_number;
  return DecimalFault::none;
}

}  // namespace corvale
