/*
 * Reads a series once, from a file in chunks or from a feed of fields in memory, and passes its
 * checked rows to a sink. In a keeping pass each row is also written to the spool, from which
 * later passes read it back without touching the source again. The spool holds no field counts, so
 * reading back takes them from the series the check returned and must follow the order of writing
 * exactly. The calls therefore go check, rewind, then next until it returns false.
 */
#include "table/series/series_input.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

namespace corvale {
namespace {

// Bytes read from a file at a time.
constexpr std::size_t read_chunk_bytes = 65536;

}  // namespace

SeriesInput::SeriesInput(const std::string& path, const SeriesOptions& options)
    : file_name_(series_file_name(path)), options_(options), rows_("the series' rows") {
  if (path == standard_stream_path) {
    file_ = stdin;
    return;
  }
  // C does not require fopen to set errno, so a value left by an earlier call could otherwise be
  // given as the reason.
  errno = 0;
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) throw SeriesError(path, 0, 0, 0, std::string("cannot be opened: ") + std::strerror(errno));
  is_owned_ = true;
}

SeriesInput::SeriesInput(std::string name, const SeriesOptions& options, SeriesFeed feed)
    : file_name_(std::move(name)), options_(options), feed_(std::move(feed)), rows_("the series' rows") {}

SeriesInput::~SeriesInput() {
  if (is_owned_) std::fclose(file_);
}

// Keeps each checked row in the spool, then hands it on. A row is its
// label and NUL, then its values, their columns, its targets, its hours
// and its line.
class SeriesInput::Keeper final : public SeriesSink {
 public:
  Keeper(Spool& rows, SeriesSink* next) : rows_(rows), next_(next) {}
  void take_header(const Series& header) override {
    if (next_) next_->take_header(header);
  }
  void take_row(const Series& series, const SeriesRow& row) override {
    rows_.append_field(row.label);
    rows_.append({reinterpret_cast<const char*>(row.values.data()), row.values.size_bytes()});
    for (long column : row.value_columns) rows_.append_value(static_cast<std::int32_t>(column));
    if (!row.targets.empty()) rows_.append({reinterpret_cast<const char*>(row.targets.data()), row.targets.size_bytes()});
    rows_.append_value(row.hours);
    rows_.append_value(static_cast<std::int64_t>(row.line));
    // Comes after the appends, so a row that cannot be kept never reaches the next sink.
    if (next_) next_->take_row(series, row);
  }

 private:
  Spool& rows_;
  SeriesSink* next_;
};

Series SeriesInput::check(SeriesSink* sink) {
  Keeper keeper(rows_, sink);
  // Assigned only when the whole pass succeeds: after a fault in a first check, row_count is still
  // 0 and rewind offers no rows.
  series_ = read_rows(keeper);
  return series_;
}

Series SeriesInput::check_through(SeriesSink& sink) {
  // Makes rewind set rows_left_ to 0 whatever row_count says: after 500 rows passed through, next
  // returns false at once.
  has_kept_rows_ = false;
  series_ = read_rows(sink);
  return series_;
}

// Every row read and checked, each handed to `keeper`.
Series SeriesInput::read_rows(SeriesSink& keeper) {
  if (feed_) {
    SeriesBuilder builder(file_name_, options_, &keeper);
    feed_(builder);
    const SeriesPlace end{};
    if (!builder.is_header_done()) builder.fail(end, "the series has no columns");
    if (builder.series().row_count == 0) builder.fail(end, "the series has columns but no rows");
    return builder.series();
  }
  SeriesReader reader(file_name_, options_, &keeper);
  std::unique_ptr<char[]> chunk(new char[read_chunk_bytes]);
  for (;;) {
    const std::size_t size = std::fread(chunk.get(), 1, read_chunk_bytes, file_);
    if (size > 0) reader.feed({chunk.get(), size});
    // A short read means the end or an error. A file of 70000 bytes gives 65536, then 4464 and
    // stops; one of exactly 65536 needs a second read, of 0 bytes. What was read is fed first, so
    // a fault in it is reported before the read error.
    if (size < read_chunk_bytes) {
      if (std::ferror(file_)) reader.fail_where_reading_stopped(std::string("cannot be read: ") + std::strerror(errno));
      if (std::feof(file_)) break;
    }
  }
  return reader.finish();
}

void SeriesInput::rewind() {
  rows_.rewind();
  rows_left_ = has_kept_rows_ ? series_.row_count : 0;
  label_.clear();
  // These sizes tell next how many bytes to take: 3 inputs make 12 bytes of values.
  values_.assign(series_.inputs.size(), 0);
  columns_.assign(series_.inputs.size(), 0);
  targets_.assign(series_.targets.size(), 0);
}

bool SeriesInput::next(SeriesRow& row) {
  if (rows_left_ == 0) return false;
  --rows_left_;
  label_.assign(rows_.next_field());
  const std::string_view value_bytes = rows_.next_bytes(values_.size() * sizeof(float));
  // Copied because the bytes follow a label of any length and need not be aligned for float.
  std::memcpy(values_.data(), value_bytes.data(), value_bytes.size());
  for (long& column : columns_) {
    std::int32_t kept = 0;
    rows_.next_value(kept);
    column = kept;
  }
  const std::string_view target_bytes = rows_.next_bytes(targets_.size() * sizeof(float));
  // An empty vector's data may be null, which memcpy does not allow even for 0 bytes.
  if (!targets_.empty()) std::memcpy(targets_.data(), target_bytes.data(), target_bytes.size());
  double hours = 1;
  std::int64_t line = 0;
  rows_.next_value(hours);
  // The line is a row's last item. Running out here throws, since returning false would look like
  // the normal end of the series.
  if (!rows_.next_value(line)) throw TableIoError(file_name_ + ": its kept rows end early");
  row = SeriesRow{label_, values_, columns_, hours, static_cast<long>(line), targets_};
  return true;
}

// Does not call take_header, so a sink that needs the header must have had it from the check.
void SeriesInput::replay(SeriesSink& sink) {
  rewind();
  SeriesRow row;
  while (next(row)) sink.take_row(series_, row);
}

}  // namespace corvale
