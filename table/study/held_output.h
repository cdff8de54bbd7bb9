// Standard output held back while the series is still being checked:
// what the run writes before then waits in a spool (spool.h: 1 MiB in
// memory, the rest in a temporary file, so that rows solved ahead of the
// check's end take bounded memory) and goes out only when release() lets
// it, after the preamble, which names the rows counted by the check. From
// then on every write goes straight through to standard output. A run
// whose check fails writes nothing.
#pragma once

#include <ostream>
#include <streambuf>
#include <string_view>

#include "table/series/spool.h"

namespace corvale {

class HeldOutput {
 public:
  explicit HeldOutput(std::ostream& out);
  HeldOutput(const HeldOutput&) = delete;
  HeldOutput& operator=(const HeldOutput&) = delete;

  // What the run writes to. A spool that cannot be written throws its
  // TableIoError out of the write.
  std::ostream& stream() { return stream_; }
  // Writes `first`, then what was held, to standard output, and lets
  // every write after go straight through. Throws TableIoError.
  void release(std::string_view first);
  bool is_held() const { return buffer_.is_held; }

 private:
  class Buffer final : public std::streambuf {
   public:
    explicit Buffer(std::ostream& out) : out_(out), held_("the table") {}
    bool is_held = true;
    Spool& held() { return held_; }

   protected:
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;
    int_type overflow(int_type byte) override;
    int sync() override;

   private:
    std::ostream& out_;
    Spool held_;
  };

  std::ostream& out_;
  Buffer buffer_;
  std::ostream stream_;
};

}  // namespace corvale
