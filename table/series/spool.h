// A spool: bytes kept for a later pass over them, in memory up to
// spool_memory_bytes, beyond that in a temporary file, so that what a
// pass leaves for the next costs bounded memory however long it is. Bytes
// are appended, then read back in order from the first, as many times as
// wanted; nothing is appended once reading has begun.
//
// The text table keeps its lines here until its widths are known, a
// series its checked rows between the pass that checks them and the one
// that solves them, and a run the table it prints while its series is
// still being checked.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace corvale {

// Bytes a spool keeps in memory before they go to its temporary file.
constexpr std::size_t spool_memory_bytes = std::size_t{1} << 20;

class Spool {
 public:
  // `what` names the spool's contents in messages ("the table").
  explicit Spool(std::string_view what) : what_(what) {}
  ~Spool();
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  // Appends bytes; a field is its bytes and a NUL end. Throws TableIoError
  // when the temporary file cannot be written.
  void append(std::string_view bytes);
  void append_field(std::string_view field);
  void append_byte(char byte);
  template <class T>
  void append_value(const T& value) {
    append({reinterpret_cast<const char*>(&value), sizeof value});
  }

  // Starts reading (again) from the first byte. Throws TableIoError.
  void rewind();
  // The next byte; false at the end.
  bool next_byte(char& byte);
  // The next `size` bytes, valid until the next read; shorter at the end.
  std::string_view next_bytes(std::size_t size);
  // The next field (up to its NUL end), valid until the next read. No field
  // may hold a NUL byte.
  std::string_view next_field();
  template <class T>
  bool next_value(T& value) {
    const std::string_view bytes = next_bytes(sizeof value);
    if (bytes.size() != sizeof value) return false;
    std::memcpy(&value, bytes.data(), sizeof value);
    return true;
  }

 private:
  void spill();
  bool refill();
  // What is read from: the bytes in memory, when nothing went to the file.
  const std::string& source() const { return file_ ? read_ : memory_; }
  [[noreturn]] void failed(const char* doing) const;

  std::string what_;
  std::string memory_;         // bytes appended and not yet in the file
  std::FILE* file_ = nullptr;  // the bytes beyond memory, once spilled
  std::string read_;           // bytes read back from the file and not yet taken
  std::size_t read_at_ = 0;    // next byte of read_, or of memory_ when nothing was spilled
};

}  // namespace corvale
