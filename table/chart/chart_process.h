// The process a chart is drawn in. PLplot ends its process on a fatal
// error and writes messages on the standard streams; in a child of its own
// neither can touch the table, and what it said comes back as text.
//
// The child's standard input and output are /dev/null and its standard
// error is a pipe to the parent, which keeps at most 64 KiB of it. The
// child ends with _exit: no exit handler runs and no stdio buffer it shares
// with the parent is flushed twice. The child keeps the parent's signal
// actions.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace corvale {

struct ChildOutcome {
  bool is_ok;           // the child ran `work` and it returned 0
  int exit_code;        // the child's exit status; -1 when a signal ended it or it never started
  std::string message;  // what it wrote on its standard error, or why it could not start
};

// Runs `work` in a child process and waits for it; the child ends with
// what `work` returns, or 1 with the exception's text on its standard
// error when it throws.
ChildOutcome run_apart(const std::function<int()>& work);

// Writes all of `bytes` to `fd`, going on after an interruption; stops
// quietly at an error (the child's standard error has no other way out).
void write_all(int fd, std::string_view bytes);

// Why a child that drew or checked a chart failed: the last line of what
// PLplot said, without its banners, or when it said nothing else, how the
// child ended.
std::string failure_text(const ChildOutcome& outcome);

}  // namespace corvale
