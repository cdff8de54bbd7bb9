/*
 * Formats spans as comma-separated lines and writes them to a descriptor held from construction to
 * destruction. A failure during construction throws; a later one is kept in `failure_`, and every
 * write after it is dropped.
 */
#include "simulator/session_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "model/figures.h"
#include "table/common/decimal_text.h"
#include "table/series/series_builder.h"

namespace corvale {

namespace {

constexpr std::string_view label_header = "label";
static_assert(label_header == series_label_names[0]);

std::string quoted(std::string_view text) {
  std::string q = "\"";
  for (char c : text) {
    // A quote inside the label is doubled, so a"b is written as "a""b" and does not end the field
    // early.
    if (c == '"') q += '"';
    q += c;
  }
  q += '"';
  return q;
}

}  // namespace

std::string record_header() {
  std::string line(label_header);
  for (const OperatorInput& input : operator_inputs()) {
    line += ',';
    line += input.name;
  }
  line += ',';
  line += series_hours_column;
  line += '\n';
  return line;
}

std::string record_line(std::string_view label, std::span<const float> inputs, double hours) {
  std::string line = quoted(label);
  for (float value : inputs) {
    line += ',';
    line += shortest_single(value);
  }
  line += ',';
  line += shortest_decimal(hours);
  line += '\n';
  return line;
}

SessionRecord::SessionRecord(std::string path) : path_(std::move(path)) {
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd_ < 0) throw RecordError{path_ + ": cannot be created: " + std::strerror(errno)};
  write_line(record_header());
  // The destructor does not run for an object whose constructor throws, so the descriptor has to
  // be closed here.
  if (!failure_.empty()) {
    ::close(fd_);
    fd_ = -1;
    throw RecordError{failure_};
  }
}

SessionRecord::~SessionRecord() {
  if (fd_ >= 0) ::close(fd_);
}

void SessionRecord::write_span(std::string_view label, std::span<const float> inputs, double hours) {
  write_line(record_line(label, inputs, hours));
}

void SessionRecord::write_line(const std::string& line) {
  // The failed write may have left part of a line, and another row would be joined to it.
  if (!failure_.empty()) return;
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, so EIO supplies the reason.
      failure_ = path_ + ": cannot be written: " + std::strerror(n < 0 ? errno : EIO);
      return;
    }
    // A write may take only part of the line; the loop goes on from the first byte not yet taken.
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace corvale
