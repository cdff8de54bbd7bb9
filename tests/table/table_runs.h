// The corvale-table command run in-process for the table tests: its exit
// status and output, and CSV output read back as named fields; and the
// series files the runs read.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "table/study/table_run.h"

namespace corvale::test {

struct RunResult {
  int status;
  std::string out;
  std::string err;
};

// A series file written for a test; removed at the end. Named by the
// process too: the tests run side by side, each in a process of its own.
class SeriesFile {
 public:
  explicit SeriesFile(const std::string& text)
      : path_(::testing::TempDir() + "corvale_series_" + std::to_string(::getpid()) + "_" + std::to_string(++count_) +
              ".csv") {
    std::ofstream(path_, std::ios::binary) << text;
  }
  ~SeriesFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  static inline int count_ = 0;
  std::string path_;
};

inline RunResult run_table_command(std::vector<std::string_view> args) {
  std::ostringstream out, err;
  int status = run_table(args, out, err);
  return {status, out.str(), err.str()};
}

// Whether a terminal shows `text` as it is: no byte below 0x20, no DEL,
// and UTF-8 characters whole, none of them a C1 control (U+0080-U+009F).
inline bool is_quiet_text(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7f) return false;
    if (byte < 0x80) continue;
    const std::size_t length = byte >= 0xf8 ? 0 : byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : byte >= 0xc2 ? 2 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) return false;
    if (byte == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0) return false;
    i += length - 1;
  }
  return true;
}

inline std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// A CSV table as rows of named fields (the header row first). Fields are
// split at every comma: the tables read back hold no quoted field.
struct CsvTable {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;

  const std::string& field(std::size_t row, std::string_view name) const {
    for (std::size_t i = 0; i < header.size(); ++i)
      if (header[i] == name) return rows.at(row).at(i);
    throw std::out_of_range(std::string(name));
  }
  float number(std::size_t row, std::string_view name) const { return std::strtof(field(row, name).c_str(), nullptr); }
  double real(std::size_t row, std::string_view name) const { return std::strtod(field(row, name).c_str(), nullptr); }
};

// CSV text as a table: the first line the header, every other line a row.
inline CsvTable csv_of(const std::string& text) {
  std::vector<std::string> lines = split(text, '\n');
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  CsvTable table;
  if (lines.empty()) return table;
  table.header = split(lines[0], ',');
  for (std::size_t i = 1; i < lines.size(); ++i) table.rows.push_back(split(lines[i], ','));
  return table;
}

// Runs the command with --csv added; it must succeed.
inline CsvTable run_csv(std::vector<std::string_view> args) {
  args.push_back("--csv");
  RunResult r = run_table_command(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.ends_with('\n'));  // every line ends
  CsvTable table = csv_of(r.out);
  for (const std::vector<std::string>& row : table.rows) EXPECT_EQ(row.size(), table.header.size());
  return table;
}

}  // namespace corvale::test
