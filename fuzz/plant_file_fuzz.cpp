// Fuzz target for the plant file reader: any bytes as a plant file.
//
// Reading gives a plant or one PlantFileError, never anything else. A
// fault's message begins with the file's name and a place within the
// input: a line no later than the input's last, counted afresh here. A
// plant holds only numbers each of its keys allows, and written out again
// as a file it reads back as the same plant, bit for bit.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "services/plant_file.h"

namespace {

constexpr std::string_view file_name = "fuzz.toml";

void check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "plant_file_fuzz: %s\n", what);
  std::abort();
}

// The line of a fault's "fuzz.toml:LINE:COLUMN: " prefix; 0 without one
// (a fault of the whole plant with no key given names the file alone).
long fault_line(const std::string& message) {
  check(message.starts_with(std::string(file_name) + ":"), "a fault names the file first");
  const char* at = message.c_str() + file_name.size() + 1;
  if (*at == ' ') return 0;
  char* end = nullptr;
  const long line = std::strtol(at, &end, 10);
  check(end != at && *end == ':', "a fault's place is LINE:COLUMN");
  return line;
}

bool same_numbers(const corvale::PlantData& a, const corvale::PlantData& b) {
  for (const corvale::PlantKey& key : corvale::plant_keys()) {
    const double x = key.get(a), y = key.get(b);
    if (std::memcmp(&x, &y, sizeof x) != 0) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  long lines = 1;
  for (char c : text) lines += c == '\n';
  corvale::PlantData plant;
  try {
    plant = corvale::parse_plant(text, file_name);
  } catch (const corvale::PlantFileError& e) {
    check(fault_line(e.what()) <= lines, "a fault's line lies within the input");
    return 0;
  }
  const std::string written = corvale::plant_file_text(plant);
  corvale::PlantData again;
  try {
    again = corvale::parse_plant(written, file_name);
  } catch (const corvale::PlantFileError& e) {
    std::fprintf(stderr, "plant_file_fuzz: %s\n", e.what());
    check(false, "a plant written out reads back");
  }
  check(same_numbers(plant, again), "a plant written out reads back as the same plant");
  return 0;
}
