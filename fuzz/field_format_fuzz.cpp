// Fuzz target for the field formatter: any mask text and any single value.
// A mask is either rendered or rejected with FormatMaskError; a rendered
// field is never shorter than the mask's width and holds only the
// formatter's own characters after the prefix.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "services/field_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  float value;
  std::memcpy(&value, data, sizeof value);
  std::string_view mask(reinterpret_cast<const char*>(data + 4), size - 4);
  corvale::MaskField field;
  try {
    field = corvale::parse_mask(mask);
  } catch (const corvale::FormatMaskError&) {
    return 0;
  }
  std::string text = corvale::format_using(mask, value);
  if (text.compare(0, field.prefix.size(), field.prefix) != 0) std::abort();
  std::string_view rest = std::string_view(text).substr(field.prefix.size());
  if (static_cast<int>(rest.size()) < field.width) std::abort();
  for (char ch : rest)
    if (!std::strchr("0123456789.,-% ", ch)) std::abort();
  return 0;
}
