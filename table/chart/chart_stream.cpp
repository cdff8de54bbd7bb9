#include "table/chart/chart_stream.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace corvale {
namespace {

// A stream's bytes written to a file descriptor, with the first error
// kept.
struct FileSink {
  int fd;
  int error;            // errno of the first failed write; 0 while none failed
  std::size_t written;  // bytes written, bytes
};

ssize_t write_to_sink(void* cookie, const char* bytes, std::size_t size) {
  FileSink& sink = *static_cast<FileSink*>(cookie);
  if (sink.error != 0) return -1;
  for (std::size_t done = 0; done < size;) {
    ssize_t n = ::write(sink.fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      sink.error = n < 0 ? errno : ENOSPC;
      return -1;
    }
    done += static_cast<std::size_t>(n);
    sink.written += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(size);
}

}  // namespace

void write_through_stream(int fd, const std::function<void(std::FILE*)>& write) {
  ::signal(SIGXFSZ, SIG_IGN);
  FileSink sink{fd, 0, 0};
  cookie_io_functions_t io{nullptr, write_to_sink, nullptr, nullptr};
  std::FILE* file = ::fopencookie(&sink, "w", io);
  if (!file) throw std::runtime_error(std::strerror(errno));
  write(file);
  if (sink.error != 0) throw std::runtime_error(std::strerror(sink.error));
  if (sink.written == 0) throw std::runtime_error("PLplot wrote nothing");
}

}  // namespace corvale
