#include "table/series/series_scanner.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace corvale {
namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

}  // namespace

void SeriesScanner::take_mark(std::string_view& bytes, std::string_view& held) {
  held = {};
  // The mark is held back byte by byte: a file may begin with part of it.
  while (!is_past_start_ && !bytes.empty()) {
    if (bytes.front() != byte_order_mark[mark_bytes_seen_]) {
      is_past_start_ = true;
      held = byte_order_mark.substr(0, mark_bytes_seen_);
      return;
    }
    bytes.remove_prefix(1);
    if (++mark_bytes_seen_ == byte_order_mark.size()) {
      is_past_start_ = true;
      place_.offset = byte_order_mark.size();  // the column stays 1: no editor shows the mark
    }
  }
}

std::string SeriesScanner::fault_text(Fault fault) {
  if (fault == Fault::nul_byte) return std::string(nul_byte_text);
  return "a line longer than " + std::to_string(series_line_limit_bytes) + " bytes";
}

std::string_view SeriesScanner::held_at_end() {
  if (is_past_start_) return {};
  is_past_start_ = true;
  return byte_order_mark.substr(0, mark_bytes_seen_);
}

void SeriesScanner::fail_long_field() const {
  fail_(field_place_, "a field longer than " + std::to_string(series_field_limit_bytes) + " bytes");
  throw std::logic_error("a scan fault that did not end the scan");  // fail_ throws
}

void SeriesScanner::check_end() const {
  if (lone_cr_) fail_(*lone_cr_, lone_cr_text);
}

}  // namespace corvale
