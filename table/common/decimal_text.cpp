#include "table/common/decimal_text.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace corvale {

std::string shortest_decimal(double value) {
  char text[32];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return std::string(text, end);
}

std::string shortest_single(float value) {
  if (value == 0) return "0";
  // Fixed notation of a single needs at most 39 integer digits, or 45
  // fraction digits for the smallest subnormal.
  char text[64];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  return std::string(text, end);
}

std::string nine_digits(double value) {
  char text[32];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 9);
  return std::string(text, end);
}

std::string with_thousands_grouped(std::string_view number) {
  std::size_t sign = !number.empty() && number[0] == '-' ? 1 : 0;
  std::size_t integer_end = std::min(number.find('.'), number.size());
  std::size_t digits = integer_end - sign;
  std::string text(number.substr(0, sign));
  for (std::size_t i = 0; i < digits; ++i) {
    if (i > 0 && (digits - i) % 3 == 0) text += ',';
    text += number[sign + i];
  }
  text += number.substr(integer_end);
  return text;
}

std::string grouped_fixed(double value, int decimals) {
  char text[400];  // %.Nf of a finite double: at most 309 integer digits
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return with_thousands_grouped(text);
}

}  // namespace corvale
