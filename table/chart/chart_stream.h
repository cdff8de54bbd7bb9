// The stream a chart is written through: a stdio stream onto a file
// descriptor, handed to PLplot, which writes a chart to a FILE* and closes
// it itself. The stream keeps its own record of the first failed write and
// of the bytes that went through, so that a failure is known after PLplot
// has closed it.
//
// Meant for the drawing process only (table/chart/chart_process.h): it ignores
// SIGXFSZ for the rest of the process, so that a file-size limit is a
// write that fails (EFBIG) rather than a signal that ends the process. It
// neither opens, flushes to the disk nor closes the file descriptor.
#pragma once

#include <cstdio>
#include <functional>

namespace corvale {

// Runs `write` with a stream onto `fd`. Throws std::runtime_error with the
// reason when the stream cannot be made, a write failed or nothing was
// written.
void write_through_stream(int fd, const std::function<void(std::FILE*)>& write);

}  // namespace corvale
