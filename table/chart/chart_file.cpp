#include "table/chart/chart_file.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <system_error>

namespace corvale {
namespace {

// ---------------------------------------------------------------------------
// The signal handler's list of new files

constexpr int removing_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
constexpr std::size_t removing_signal_count = std::size(removing_signals);

// One new file the handler removes. Its path is written before is_set is
// set, and is_set cleared before the path changes again.
struct PendingFile {
  volatile std::sig_atomic_t is_set;
  char path[PATH_MAX];
};
PendingFile pending_files[most_chart_files];

// The list changes under this lock; the handler only reads it.
std::mutex pending_lock;
int pending_count = 0;  // entries of pending_files that are set
struct sigaction earlier_actions[removing_signal_count];
bool is_handled[removing_signal_count];  // our handler is installed for the signal

extern "C" void remove_pending_files(int signal_number) {
  for (const PendingFile& f : pending_files)
    if (f.is_set) ::unlink(f.path);
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(signal_number, &default_action, nullptr);
  // The signal is blocked while its handler runs, so this one waits and
  // ends the process as soon as the handler returns.
  ::raise(signal_number);
}

sigset_t removing_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : removing_signals) sigaddset(&set, signal_number);
  return set;
}

// The removing signals held back in this thread while a file and its
// entry change together, so that the handler never removes a file that a
// rename has just made the target.
class SignalHold {
 public:
  SignalHold() {
    sigset_t set = removing_set();
    ::pthread_sigmask(SIG_BLOCK, &set, &earlier_);
  }
  ~SignalHold() { ::pthread_sigmask(SIG_SETMASK, &earlier_, nullptr); }
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;

 private:
  sigset_t earlier_;
};

void install_handler() {
  struct sigaction ours {};
  ours.sa_handler = remove_pending_files;
  ours.sa_mask = removing_set();
  for (std::size_t i = 0; i < removing_signal_count; ++i) {
    ::sigaction(removing_signals[i], nullptr, &earlier_actions[i]);
    bool is_ignored = !(earlier_actions[i].sa_flags & SA_SIGINFO) && earlier_actions[i].sa_handler == SIG_IGN;
    is_handled[i] = !is_ignored;
    if (is_handled[i]) ::sigaction(removing_signals[i], &ours, nullptr);
  }
}

void restore_earlier_actions() {
  for (std::size_t i = 0; i < removing_signal_count; ++i)
    if (is_handled[i]) ::sigaction(removing_signals[i], &earlier_actions[i], nullptr);
}

// A free entry, or -1. Under pending_lock.
int free_entry() {
  for (int i = 0; i < most_chart_files; ++i)
    if (!pending_files[i].is_set) return i;
  return -1;
}

// Marks entry `slot`, whose path is written, as a file to remove. Under
// pending_lock, with the signals held.
void set_entry(int slot) {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  pending_files[slot].is_set = 1;
  if (pending_count++ == 0) install_handler();
}

// Frees entry `slot`. With the signals held.
void clear_entry(int slot) {
  std::lock_guard<std::mutex> lock(pending_lock);
  pending_files[slot].is_set = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (--pending_count == 0) restore_earlier_actions();
}

// ---------------------------------------------------------------------------
// Names

[[noreturn]] void fail(int error, const std::string& what) {
  throw std::system_error(error, std::generic_category(), what);
}

// `path`, or the file its symbolic links lead to. Throws for a link that
// leads to no file or into a loop: renamed onto, the link itself would be
// replaced.
std::string followed_target(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) fail(errno, path);
  std::string followed = resolved;
  std::free(resolved);
  return followed;
}

// Six letters and digits that differ from call to call and process to
// process; the exclusive creation that follows settles any clash.
std::string random_letters() {
  static std::atomic<unsigned long long> calls{0};
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  auto ticks = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  unsigned long long bits = ticks ^ (static_cast<unsigned long long>(::getpid()) << 40) ^
                            ((calls.fetch_add(1) + 1) * 0x9E3779B97F4A7C15ull);
  // A splitmix step spreads the nearby seeds of one process apart.
  bits = (bits ^ bits >> 30) * 0xBF58476D1CE4E5B9ull;
  bits = (bits ^ bits >> 27) * 0x94D049BB133111EBull;
  bits ^= bits >> 31;
  std::string letters;
  for (int i = 0; i < 6; ++i, bits /= alphabet.size()) letters += alphabet[bits % alphabet.size()];
  return letters;
}

// Room for ".NAME.XXXXXX" in a file name of at most 255 bytes.
constexpr std::size_t most_name_bytes_kept = 200;

// A hidden name beside `target`: its folder, then ".NAME.XXXXXX".
std::string new_name_beside(const std::string& target) {
  std::size_t slash = target.rfind('/');
  std::size_t name_at = slash == std::string::npos ? 0 : slash + 1;
  std::string name = target.substr(name_at, most_name_bytes_kept);
  return target.substr(0, name_at) + "." + name + "." + random_letters();
}

// The permission bits the new file takes: the target's when it exists.
// Throws for a target that is a folder.
mode_t target_mode(const std::string& target, bool& exists) {
  struct stat info;
  exists = ::stat(target.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) fail(EISDIR, target);
  return exists ? info.st_mode & 0777 : 0;
}

constexpr int most_name_attempts = 100;

}  // namespace

ChartFile::ChartFile(const std::string& target_path) : target_path_(followed_target(target_path)) {
  if (target_path_.empty() || target_path_.back() == '/') fail(EISDIR, target_path_);
  bool has_target = false;
  mode_t mode = target_mode(target_path_, has_target);
  {
    SignalHold hold;
    std::lock_guard<std::mutex> lock(pending_lock);
    int slot = free_entry();
    if (slot < 0) fail(EBUSY, "too many charts at once");
    for (int attempt = 0; fd_ < 0; ++attempt) {
      new_path_ = new_name_beside(target_path_);
      if (new_path_.size() >= sizeof pending_files[slot].path) fail(ENAMETOOLONG, target_path_);
      fd_ = ::open(new_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ < 0 && (errno != EEXIST || attempt + 1 == most_name_attempts)) fail(errno, target_path_);
    }
    std::memcpy(pending_files[slot].path, new_path_.c_str(), new_path_.size() + 1);
    set_entry(slot);
    slot_ = slot;
  }
  if (has_target && ::fchmod(fd_, mode) != 0) {
    int error = errno;
    discard();
    fail(error, new_path_);
  }
}

ChartFile::~ChartFile() { discard(); }

void ChartFile::commit() {
  if (!is_pending()) fail(ENOENT, new_path_);
  if (::fsync(fd_) != 0) {
    int error = errno;
    discard();
    fail(error, new_path_);
  }
  // A failed close is not retried: the descriptor is gone either way.
  const int closing = fd_;
  fd_ = -1;
  if (::close(closing) != 0) {
    int error = errno;
    discard();
    fail(error, new_path_);
  }
  SignalHold hold;
  if (::rename(new_path_.c_str(), target_path_.c_str()) != 0) {
    int error = errno;
    ::unlink(new_path_.c_str());
    clear_entry(slot_);
    slot_ = -1;
    fail(error, target_path_);
  }
  clear_entry(slot_);
  slot_ = -1;
}

void ChartFile::discard() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (slot_ < 0) return;
  SignalHold hold;
  ::unlink(new_path_.c_str());
  clear_entry(slot_);
  slot_ = -1;
}

}  // namespace corvale
