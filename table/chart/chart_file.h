// The file a chart is written to while it is made: a new file beside its
// target, renamed onto the target once the chart is complete, so that the
// target holds either what it held before, byte for byte, or the whole
// chart; never a part of it, and never an empty file.
//
// The new file lies in the target's folder (a rename cannot cross file
// systems) under a hidden name made of the target's: ".NAME.XXXXXX". It is
// created with the permission bits of the file it will replace, or as a
// new file would be (0666 less the umask). A symbolic link as the target
// is followed, so that the chart replaces the file it names and the link
// stays; a link that leads to no file or into a loop is refused, never
// replaced itself. Before the rename
// the data is flushed to the disk, so that a crash right after it cannot
// leave an empty chart where the earlier one was; the folder is not
// flushed, so a crash may leave the earlier file, whole.
//
// While a new file exists, SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE
// remove it, then end the process by the same signal as its default
// action does; a signal that was ignored when the file was made stays
// ignored. The paths are kept in static buffers, so that the handler calls
// nothing but unlink, sigaction and raise. Once no new file is left the
// signals' earlier actions are restored. At most most_chart_files files
// exist at once in a process.
#pragma once

#include <string>

namespace corvale {

inline constexpr int most_chart_files = 4;

class ChartFile {
 public:
  // Creates the new file beside `target_path`. Throws std::system_error
  // when it cannot be made (the folder is missing or not writable, the
  // target is a folder or a symbolic link to no file (ENOENT) or into a
  // loop (ELOOP), or too many files are being made).
  explicit ChartFile(const std::string& target_path);
  // Removes the new file unless it was committed.
  ~ChartFile();
  ChartFile(const ChartFile&) = delete;
  ChartFile& operator=(const ChartFile&) = delete;

  int fd() const { return fd_; }  // the new file, open for writing; -1 once closed
  const std::string& new_path() const { return new_path_; }
  bool is_pending() const { return slot_ >= 0; }  // the new file exists, neither committed nor removed

  // Makes the new file the target: flushed to the disk, closed, renamed.
  // Throws std::system_error, having removed the new file, when a step
  // fails (a full disk or a failing device may only tell here).
  void commit();

  // Removes the new file; nothing when it is gone already.
  void discard() noexcept;

 private:
  std::string target_path_;
  std::string new_path_;
  int fd_ = -1;
  int slot_ = -1;  // its place in the signal handler's list; -1 when there is no new file
};

}  // namespace corvale
