// The record of a training session: a series file, a row for each span of
// constant inputs, that the study tool (`corvale-table --series FILE`)
// studies as the session was flown and that `corvale --scenario FILE`
// replays.
//
// Columns: `label` (the scenario row's label and the time into that row,
// "2026-08-26T14:00 +0:35:00", or the time into the session alone without
// a scenario), every operator input in the order of operator_inputs(),
// and `hours`. Inputs are written as the shortest decimals that read back
// as the same singles, hours as the shortest that read back as the same
// double, so the series reader reads back exactly what was flown. The
// label is always quoted.
//
// The file is created exclusively: an existing file, or a symbolic link
// in its place, is refused, never overwritten. Each row is written with
// one system call as its span ends, so a run that is killed or loses its
// terminal leaves every finished span behind.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace corvale {

// A record that cannot be created or written: "PATH: cannot be created:
// reason".
struct RecordError {
  std::string message;
};

class SessionRecord {
 public:
  // Creates `path` and writes the header. Throws RecordError.
  explicit SessionRecord(std::string path);
  ~SessionRecord();
  SessionRecord(const SessionRecord&) = delete;
  SessionRecord& operator=(const SessionRecord&) = delete;

  // Writes one span: its label, one value per operator input, its hours.
  // A failed write is kept, not thrown: the session goes on and the
  // failure is reported once the terminal is restored.
  void write_span(std::string_view label, std::span<const float> inputs, double hours);

  // The first failed write's message, or empty.
  const std::string& failure() const { return failure_; }

 private:
  void write_line(const std::string& line);

  std::string path_;
  int fd_ = -1;
  std::string failure_;
};

// One row as the record writes it, line end included.
std::string record_line(std::string_view label, std::span<const float> inputs, double hours);

// The header line, line end included.
std::string record_header();

}  // namespace corvale
