#pragma once

// The study tool's two errors, which every part may throw: a request or a
// file the user gave that cannot be used, and input or output that failed.

#include <stdexcept>

namespace corvale {

// Bad arguments; the message is one line, without the program's name.
class TableUsageError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// A file or stream the table needs could not be read or written; the
// message is one line, without the program's name.
class TableIoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace corvale
