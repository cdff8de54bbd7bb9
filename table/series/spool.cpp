/*
 * Bytes gather in a memory buffer that is written to a temporary file whenever it reaches the
 * limit; a spool that stays below it makes no file. Once a file exists, reads come from it alone
 * through a second buffer, so rewind must stand between the last append and the first read.
 */
#include "table/series/spool.h"

#include <cerrno>
#include <cstring>

#include "table/common/table_errors.h"

namespace corvale {
namespace {

// Bytes read back from the file at a time.
constexpr std::size_t spool_chunk_bytes = 1 << 16;

}  // namespace

Spool::~Spool() {
  if (file_) std::fclose(file_);
}

void Spool::failed(const char* doing) const {
  throw TableIoError(what_ + " cannot be kept in a temporary file (" + doing + "): " + std::strerror(errno));
}

void Spool::spill() {
  if (!file_) {
    // Cleared so that a failure that sets no errno is not reported with an earlier one's reason.
    errno = 0;
    file_ = std::tmpfile();
    if (!file_) failed("none could be made");
  }
  errno = 0;
  if (std::fwrite(memory_.data(), 1, memory_.size(), file_) != memory_.size()) failed("writing");
  memory_.clear();
}

void Spool::append(std::string_view bytes) {
  // Room for a full memory and one more field, so that the buffer never
  // doubles past it.
  if (memory_.capacity() < spool_memory_bytes) memory_.reserve(spool_memory_bytes + (1 << 17));
  memory_ += bytes;
  if (memory_.size() >= spool_memory_bytes) spill();
}

void Spool::append_field(std::string_view field) {
  append(field);
  append_byte('\0');
}

void Spool::append_byte(char byte) { append({&byte, 1}); }

void Spool::rewind() {
  if (file_) {
    // The tail still in memory must follow, since source() no longer looks there; on a repeated
    // rewind it is empty.
    spill();
    errno = 0;
    if (std::fflush(file_) != 0) failed("writing");
    if (std::fseek(file_, 0, SEEK_SET) != 0) failed("reading");
    read_.clear();
  }
  read_at_ = 0;
}

// Reads the next bytes of the file behind what is left to take; false at
// its end (or when nothing was spilled).
bool Spool::refill() {
  if (!file_) return false;
  // Moves the untaken bytes to the front: with 3 bytes left of an 8-byte value, the next chunk
  // lands at index 3 and the value is contiguous. Earlier views end here.
  read_.erase(0, read_at_);
  read_at_ = 0;
  const std::size_t kept = read_.size();
  read_.resize(kept + spool_chunk_bytes);
  errno = 0;
  const std::size_t size = std::fread(read_.data() + kept, 1, spool_chunk_bytes, file_);
  if (size == 0 && std::ferror(file_)) failed("reading");
  read_.resize(kept + size);
  return size > 0;
}

bool Spool::next_byte(char& byte) {
  if (read_at_ == source().size() && !refill()) return false;
  byte = source()[read_at_++];
  return true;
}

std::string_view Spool::next_bytes(std::size_t size) {
  while (source().size() - read_at_ < size && refill()) {
  }
  const std::string& bytes = source();
  const std::size_t taken = std::min(size, bytes.size() - read_at_);
  const std::string_view view(bytes.data() + read_at_, taken);
  read_at_ += taken;
  return view;
}

std::string_view Spool::next_field() {
  for (;;) {
    const std::string& bytes = source();
    const std::size_t end = bytes.find('\0', read_at_);
    if (end != std::string::npos) {
      const std::string_view field(bytes.data() + read_at_, end - read_at_);
      read_at_ = end + 1;
      return field;
    }
    if (!refill()) {
      // Bytes without a closing NUL form the last field; past the end the result is empty,
      // indistinguishable from an empty field.
      const std::string_view rest(bytes.data() + read_at_, bytes.size() - read_at_);
      read_at_ = bytes.size();
      return rest;
    }
  }
}

}  // namespace corvale
