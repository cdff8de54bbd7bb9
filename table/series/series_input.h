// A series file read once, its checked rows kept in a spool (in memory
// while small, then in a temporary file) and read back from there as many
// times as the study needs: once to check every point before anything is
// printed, once to solve them. Memory does not grow with the file, and the
// rows solved are the rows checked even if the file changes meanwhile.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "table/series/series_builder.h"
#include "table/series/series_reader.h"
#include "table/series/spool.h"

namespace corvale {

// A series given not as a file but as columns in memory: its fields, handed
// to the builder in the order a file would give them (the header's names,
// then each row's fields), checked by the same rules.
using SeriesFeed = std::function<void(SeriesBuilder& builder)>;

class SeriesInput {
 public:
  // The rows `feed` gives, named `name` in messages.
  SeriesInput(std::string name, const SeriesOptions& options, SeriesFeed feed);
  // Opens `path` ("-": standard input, named series_stdin_name). A file that
  // cannot be opened is a SeriesError "PATH: reason" with line and column 0.
  SeriesInput(const std::string& path, const SeriesOptions& options);
  ~SeriesInput();
  SeriesInput(const SeriesInput&) = delete;
  SeriesInput& operator=(const SeriesInput&) = delete;

  // The first pass: every row read, checked, kept and handed to `sink`
  // (may be null). Throws SeriesError; TableIoError when the rows cannot be
  // kept.
  Series check(SeriesSink* sink);
  // The same pass with nothing kept: each checked row only handed to
  // `sink`, for a run that solves the rows as they come (and reads them no
  // second time: rewind and next have none to give). Throws SeriesError.
  Series check_through(SeriesSink& sink);

  // The checked rows again, in order, as many times as wanted: rewind,
  // then next until it returns false. A row's views stay valid until the
  // next call. Throws TableIoError when the spool cannot be read.
  void rewind();
  bool next(SeriesRow& row);
  const Series& series() const { return series_; }

  // Every checked row again, in order, to `sink`.
  void replay(SeriesSink& sink);

 private:
  class Keeper;
  Series read_rows(SeriesSink& keeper);

  std::string file_name_;
  SeriesOptions options_;
  SeriesFeed feed_;            // the fields of a series in memory; empty for a file
  std::FILE* file_ = nullptr;  // the file as opened
  bool is_owned_ = false;      // file_ is ours to close (not standard input)
  Series series_;              // as the check found it
  Spool rows_;                 // the checked rows
  bool has_kept_rows_ = true;  // rows_ holds every checked row (not after check_through)
  std::size_t rows_left_ = 0;  // rows not yet read back since the rewind
  std::string label_;          // the row read back last
  std::vector<float> values_;
  std::vector<long> columns_;
  std::vector<float> targets_;
};

}  // namespace corvale
