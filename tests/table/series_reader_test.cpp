/*
 * Checks how delimited text becomes a series: header, labels, hours, input values, and the place
 * and wording of each fault. Text goes through read_series_text, SeriesReader or SeriesInput, and
 * the rows come back through the Collected sink, whose copies the tests compare exactly. The first
 * part works on text in memory through read_text and fault_of, one helper for input that must be
 * read and one for input that must be refused. The later part reads files and a pipe through
 * SeriesInput, where check must run before replay, since the second pass gives back what the first
 * one kept.
 */
#include "table/series/series_input.h"
#include "table/series/series_reader.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace corvale {
namespace {

using namespace std::string_literals;

// Gives a number for failure messages. Nine significant digits are enough to tell two singles
// apart, and %a adds the exact bits, which also covers doubles that differ beyond the ninth digit.
std::string hex(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.9g (%a)", value, value);
  return text;
}

// A row as the reader hands it over, kept.
struct ReadRow {
  std::string label;
  std::vector<float> values;
  std::vector<long> columns;
  double hours;
  long line;
  // Compares member by member, the floating-point ones exactly, so a value rounded differently or
  // a field found one column off makes two rows unequal.
  bool operator==(const ReadRow&) const = default;
};

// The rows of a series, collected.
struct Collected final : SeriesSink {
  std::vector<ReadRow> rows;
  // Counts the calls rather than noting that one happened, so that read_text can also catch a
  // header announced twice.
  int headers = 0;
  void take_header(const Series&) override { ++headers; }
  // Copies the label, values and columns out of the row, because the tests look at them after the
  // reader that handed them over has finished or is gone.
  void take_row(const Series&, const SeriesRow& r) override {
    rows.push_back({std::string(r.label), {r.values.begin(), r.values.end()},
                    {r.value_columns.begin(), r.value_columns.end()}, r.hours, r.line});
  }
};

// The series itself carries the header's facts and the totals; the rows reach the sink alone, so
// the two are kept side by side here.
struct ReadSeries {
  Series series;
  std::vector<ReadRow> rows;
};

// Reads text that must be free of faults; a SeriesError is not caught and fails the calling test.
// Two rules are checked for each text read this way: the sink gets exactly one header, and the row
// count of the series is the number of rows handed over.
ReadSeries read_text(std::string_view text, std::string_view name = "f", const SeriesOptions& options = {}) {
  Collected rows;
  Series series = read_series_text(text, name, options, &rows);
  EXPECT_EQ(rows.headers, 1);
  EXPECT_EQ(rows.rows.size(), series.row_count);
  return {series, rows.rows};
}

// Lists the names in the order the series holds its inputs, which is also the order of each row's
// values and need not be that of the file's columns.
std::vector<std::string_view> input_names(const Series& series) {
  std::vector<std::string_view> names;
  for (const OperatorInput* input : series.inputs) names.push_back(input->name);
  return names;
}

// The fault of reading `text`, which must have one.
SeriesError fault_of(std::string_view text, const SeriesOptions& options = {}) {
  // No sink is passed, so the fault has to come from the reading itself and cannot depend on
  // someone taking the rows.
  try {
    read_series_text(text, "year.csv", options);
  } catch (const SeriesError& e) {
    return e;
  }
  ADD_FAILURE() << "no fault";
  return SeriesError("", 0, 0, 0, "");
}

// Lines and columns count from 1, and a fault in a field is placed where that field begins: in
// "time,intake_temp_f,cleanlines" the first two names and their commas take 19 columns, so the
// third name is at 20. A missing field is placed just past the end of its line, as column 3 after
// "48", and a stray byte such as a NUL or a quote at the byte itself.
TEST(SeriesReader, EachFaultIsNamedAtItsLineAndColumn) {
  struct Case {
    const char* name;
    std::string text;
    long line, column;
    // A part is enough: some messages go on, for instance with a list of the columns, and such a
    // case does not pin the rest of the wording.
    const char* reason_part;
  };
  // Longer than 65536 bytes on a single line, so the line limit is what stops it, at column 65537,
  // the first byte past the limit.
  const std::string long_label(70000, 'x');
  // Used twice in one quoted field with a line end between. Each line stays near 40,000 bytes,
  // below the line limit, while the field grows to 80,001, so the field limit is tested apart from
  // the line limit.
  const std::string half_label(40000, 'x');
  const Case cases[] = {
      {"unknown column", "time,intake_temp_f,cleanlines\n2026,48,0.9\n", 1, 20,
       "cleanlines: no such column; did you mean cleanliness?"},
      {"label column not first", "intake_temp_f,time\n48,noon\n", 1, 15,
       "time: no such column; a label column must be the first"},
      {"empty column name", "intake_temp_f,\n48,\n", 1, 15, "a column with no name: no such column"},
      {"repeated input", "intake_temp_f,cleanliness,intake_temp_f\n48,0.9,48\n", 1, 27,
       "column 'intake_temp_f' appears twice"},
      {"repeated hours", "hours,intake_temp_f,hours\n1,48,1\n", 1, 21, "column 'hours' appears twice"},
      {"thousands separator", "circ_gpm\n\"311,000\"\n", 2, 1, "'311,000' is not a number for circ_gpm"},
      {"word", "intake_temp_f\nwarm\n", 2, 1, "'warm' is not a number for intake_temp_f"},
      {"decimal comma", "time,intake_temp_f\nnoon,\"48,5\"\n", 2, 6,
       "'48,5' is not a number for intake_temp_f (numbers are read with a decimal point, not a decimal comma)"},
      {"hexadecimal", "intake_temp_f\n0x30\n", 2, 1, "'0x30' is not a number"},
      {"two signs", "intake_temp_f\n+-48\n", 2, 1, "'+-48' is not a number"},
      {"empty field", "intake_temp_f,cleanliness\n48,\n", 2, 4, "an empty field where cleanliness needs a number"},
      {"blank field", "intake_temp_f,cleanliness\n48, \t\n", 2, 4, "an empty field where cleanliness"},
      {"NaN", "intake_temp_f\nnan\n", 2, 1, "'nan' is not a finite number for intake_temp_f"},
      {"infinity", "time,circ_gpm\nnoon,inf\n", 2, 6, "'inf' is not a finite number for circ_gpm"},
      {"beyond the single range", "circ_gpm\n1e39\n", 2, 1, "'1e39' is beyond the range of a single"},
      {"above the key limit", "intake_temp_f\n48\n100.5\n", 3, 1,
       "intake_temp_f '100.5' is outside its limits: it must be from 29 to 100"},
      {"below the key limit", "power_level\n0.2\n", 2, 1, "it must be from 0.25 to 1.05"},
      {"flow not above 0", "circ_gpm\n0\n", 2, 1, "it must be above 0"},
      {"recirculation 0", "recirc_frac\n0\n", 2, 1, "it must be above 0, up to 1"},
      // The price, which no key sets, is checked as every input is.
      {"price 0", "time,price_per_mwh\nnoon,0\n", 2, 6, "price_per_mwh '0' is outside its limits: it must be above 0"},
      {"price negative", "price_per_mwh,intake_temp_f\n-1,48\n", 2, 1,
       "price_per_mwh '-1' is outside its limits: it must be above 0"},
      {"price NaN", "intake_temp_f,price_per_mwh\n48,nan\n", 2, 4, "'nan' is not a finite number for price_per_mwh"},
      {"price infinity", "intake_temp_f,price_per_mwh\n48,inf\n", 2, 4, "'inf' is not a finite number for price_per_mwh"},
      {"price beyond the single range", "price_per_mwh\n54\n1e39\n", 3, 1,
       "'1e39' is beyond the range of a single for price_per_mwh"},
      {"price empty", "price_per_mwh,hours\n,2\n", 2, 1, "an empty field where price_per_mwh needs a number"},
      {"hours 0", "intake_temp_f,hours\n48,0\n", 2, 4, "hours '0' is not above 0"},
      {"hours negative", "intake_temp_f,hours\n48,-1\n", 2, 4, "hours '-1' is not above 0"},
      {"hours -0", "intake_temp_f,hours\n48,-0\n", 2, 4, "hours '-0' is not above 0"},
      {"hours not a number", "hours,intake_temp_f\none,48\n", 2, 1, "'one' is not a number for hours"},
      {"hours NaN", "hours,intake_temp_f\nNaN,48\n", 2, 1, "'NaN' is not a finite number for hours"},
      {"hours beyond the double range", "hours,circ_gpm\n1e309,1\n", 2, 1, "is beyond the range of a double"},
      {"hours beyond every total", "intake_temp_f,hours\n48,1e306\n", 2, 4,
       "hours '1e306' takes the series' hours above 1e+269, beyond what its totals can hold"},
      {"hours that add up beyond every total", "intake_temp_f,hours\n48,6e268\n48,6e268\n", 3, 4,
       "hours '6e268' takes the series' hours above 1e+269"},
      {"too many fields", "intake_temp_f\n48\n48,49\n", 3, 4, "more fields than the 1 of the header"},
      {"trailing comma", "time,intake_temp_f\nnoon,48,\n", 2, 9, "more fields than the 2 of the header"},
      {"too few fields", "intake_temp_f,cleanliness\n48\n", 2, 3, "1 field where the header has 2"},
      {"too few fields, no line end", "time,intake_temp_f,cleanliness\nnoon,48", 2, 8, "2 fields where the header has 3"},
      {"empty file", "", 1, 1, "the file is empty"},
      {"byte-order mark alone", "\xEF\xBB\xBF", 1, 1, "the file is empty"},
      {"blank lines only", "\n\r\n", 3, 1, "the file holds only blank lines"},
      {"header alone", "time,intake_temp_f\n", 2, 1, "the file has a header but no rows"},
      {"header alone, no line end", "intake_temp_f", 1, 14, "the file has a header but no rows"},
      {"NUL byte", "intake_temp_f\n4\0"s "8\n", 2, 2, "a NUL byte"},
      {"NUL byte in quotes", "time,intake_temp_f\n\"no\0on\",48\n"s, 2, 4, "a NUL byte"},
      {"line over 64 KiB", "time,intake_temp_f\n" + long_label + ",48\n", 2, 65537, "a line longer than 65536 bytes"},
      {"field over 64 KiB", "time,intake_temp_f\nnoon,48\n\"" + half_label + "\n" + half_label + "\",48\n", 3, 1,
       "a field longer than 65536 bytes"},
      {"quote in an unquoted field", "time,intake_temp_f\nab\"c,48\n", 2, 3, "a quote inside a field that does not begin"},
      {"space before a quote", "time,intake_temp_f\n \"ab\",48\n", 2, 2, "a quote inside a field that does not begin"},
      {"text after a closing quote", "time,intake_temp_f\n\"ab\"c,48\n", 2, 5, "a closing quote must be followed"},
      {"space after a closing quote", "time,intake_temp_f\n\"ab\" ,48\n", 2, 5, "a closing quote must be followed"},
      {"quote never closed", "time,intake_temp_f\nnoon,48\n\"ab,48\n", 3, 1, "a quoted field is not closed"},
      {"lone carriage return", "intake_temp_f\r48\n", 1, 14, "a carriage return not followed by a line feed"},
      {"carriage return ends the file", "intake_temp_f\n48\r", 2, 3, "a carriage return not followed"},
      {"carriage return on a blank line", "intake_temp_f\n48\n\r49\n", 3, 1, "a carriage return not followed"},
      {"first fault wins", "intake_temp_f\n48\n101\nwarm\n", 3, 1, "outside its limits"},
      // Headers that were once read as a label column, so that every row
      // was solved at the design point.
      {"misspelt first input", "intake_tmp_f,hours\n60,1\n70,1\n", 1, 1,
       "intake_tmp_f: no such column; did you mean intake_temp_f?"},
      {"hours in another case", "Hours,intake_temp_f\n2,60\n", 1, 1, "Hours: no such column; did you mean hours?"},
      {"input in another case", "Intake_Temp_F\n60\n", 1, 1, "Intake_Temp_F: no such column; did you mean intake_temp_f?"},
      {"misspelt label name", "tiem,intake_temp_f\nnoon,60\n", 1, 1, "tiem: no such column; did you mean time?"},
      {"unknown first column", "when,intake_temp_f\nnoon,60\n", 1, 1, "when: no such column (the columns are"},
      {"semicolons", "time;intake_temp_f\nnoon;60\n", 1, 1,
       "the header has no comma but ';': the file separates its fields by ';', which --delimiter ';' reads"},
      {"tabs", "time\tintake_temp_f\nnoon\t60\n", 1, 1,
       "the header has no comma but tabs: the file separates its fields by tabs, which --delimiter tab reads"},
      {"label and hours only", "date,hours\n2026-01-01,3\n", 1, 1, "the header names no input"},
      {"label only", "date\n2026-01-01\n", 1, 1, "the header names no input"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SeriesError e = fault_of(c.text);
    EXPECT_EQ(e.line, c.line);
    EXPECT_EQ(e.column, c.column);
    EXPECT_NE(e.reason.find(c.reason_part), std::string::npos) << e.reason;
    // The full message is put together from the parts, so the name, line, column and reason that a
    // user sees cannot drift from the members a caller reads.
    EXPECT_EQ(std::string(e.what()),
              "year.csv:" + std::to_string(c.line) + ":" + std::to_string(c.column) + ": " + e.reason);
    // If the message holds no line feed, find gives npos and substr returns the whole text, which
    // makes the two sides equal; with one, the right side is cut short and the check fails.
    EXPECT_EQ(e.what(), std::string(e.what()).substr(0, std::string(e.what()).find('\n'))) << "one line";
  }
}

TEST(SeriesReader, FaultOffsetIsTheBytesBeforeTheNamedPlace) {
  // The offset counts each byte from the start, the mark and carriage returns with them: 3 for the
  // mark, 20 for the header line, 9 for the noon line and 6 for "night," give 38. The column
  // starts anew on each line, so the quote after "night," is at 7.
  const std::string text = "\xEF\xBB\xBFtime,intake_temp_f\r\nnoon,48\r\nnight,\"cold\"\r\n";
  const SeriesError e = fault_of(text);
  EXPECT_EQ(e.line, 3);
  EXPECT_EQ(e.column, 7) << "the byte-order mark is no column";
  EXPECT_EQ(e.offset, text.find("\"cold\""));
}

// A field's bytes in a message as shown_text shows them: the message stays
// one line and a terminal shows it as it is, a field in any language as
// written.
TEST(SeriesReader, ControlBytesOfAFieldAreEscapedInTheMessage) {
  struct Case {
    std::string_view name;
    // The field is put into the file as it stands, so one holding a line end or carriage return
    // has to bring its own quotes. Literals are split after some hex escapes because an escape
    // takes in the hex digits that follow: \xb0 and F in one literal would be read as a single
    // escape. In the last case 39 digits and a two-byte character make 41 bytes; a cut at 40 would
    // halve the character, so it is left out whole.
    std::string field, shown;
  } cases[] = {
      {"line end", "\"4\n8\"", "4\\n8"},
      {"carriage return", "\"4\r8\"", "4\\r8"},
      {"escape", "4\x1b[2J8", "4\\x1b[2J8"},
      {"no UTF-8", "4\xff\xfe" "8", "4\\xff\\xfe8"},
      {"UTF-8", "48\xc2\xb0" "F", "48\xc2\xb0" "F"},
      {"UTF-8 cut after 40 bytes", std::string(39, '4') + "\xc2\xb0", std::string(39, '4') + "..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SeriesError e = fault_of("intake_temp_f\n" + c.field + "\n");
    EXPECT_EQ(e.reason, "'" + c.shown + "' is not a number for intake_temp_f");
  }
}

TEST(SeriesReader, LabelHoursAndInputsAreReadRowByRow) {
  const ReadSeries read = read_text(
      "time,intake_temp_f,hours,cleanliness\n"
      "2026-01-01T00:00,48.1,2,0.9\n"
      "2026-01-01T02:00,29,0.5,1\n\n"
      "2026-01-01T02:30,100,1e-3,0.4\n",
      "year.csv");
  const Series& s = read.series;
  ASSERT_TRUE(s.has_label);
  EXPECT_EQ(s.label_header, "time");
  // The hours column stands between these two in the file but is no input: it has no place among
  // the names, the values or the columns.
  EXPECT_EQ(input_names(s), (std::vector<std::string_view>{"intake_temp_f", "cleanliness"}));
  ASSERT_TRUE(s.has_hours);
  ASSERT_EQ(s.row_count, 3u);
  struct Expected {
    std::string_view label;
    float intake_temp_f, cleanliness;
    double hours;
  };
  const Expected rows[] = {{"2026-01-01T00:00", 48.1f, 0.9f, 2.0},
                           {"2026-01-01T02:00", 29.0f, 1.0f, 0.5},
                           {"2026-01-01T02:30", 100.0f, 0.4f, 1e-3}};
  for (std::size_t i = 0; i < s.row_count; ++i) {
    SCOPED_TRACE(testing::Message() << "row " << i);
    const ReadRow& row = read.rows[i];
    EXPECT_EQ(row.label, rows[i].label);
    ASSERT_EQ(row.values.size(), 2u);
    EXPECT_EQ(row.values[0], rows[i].intake_temp_f) << hex(row.values[0]);
    EXPECT_EQ(row.values[1], rows[i].cleanliness) << hex(row.values[1]);
    EXPECT_EQ(row.hours, rows[i].hours) << hex(row.hours);
  }
  // The comparison is exact, so the sum here is written in the order of the rows; added in another
  // order, doubles may round differently.
  EXPECT_EQ(s.total_hours, 2.0 + 0.5 + 1e-3);
  // Each row's line, and the column where each input's field begins there.
  EXPECT_EQ(read.rows[2].line, 5) << "the blank line counts";
  // The label takes 16 columns and its comma the 17th, so the first input begins at 18. In this
  // row "100," and "1e-3," take nine more, which puts cleanliness at 27; in the row before, "29,"
  // and "0.5," take seven, which puts it at 25.
  EXPECT_EQ(read.rows[2].columns, (std::vector<long>{18, 27}));
  EXPECT_EQ(read.rows[1].columns, (std::vector<long>{18, 25}));
}

TEST(SeriesReader, WithoutLabelOrHoursColumnRowsHaveNoLabelAndLastOneHour) {
  const ReadSeries read = read_text("hotwell_dev_f,vacuum_loss_inhg\n1.5,0\n3,0.25\n");
  const Series& s = read.series;
  EXPECT_FALSE(s.has_label);
  EXPECT_FALSE(s.has_hours);
  ASSERT_EQ(s.row_count, 2u);
  // Two rows at one hour each: without an hours column the total equals the row count.
  EXPECT_EQ(s.total_hours, 2.0);
  EXPECT_EQ(read.rows[1].label, "");
  EXPECT_EQ(read.rows[1].hours, 1.0);
  EXPECT_EQ(read.rows[1].values[1], 0.25f);
}

// A known label name is matched without regard to case or surrounding blanks, as "TimeStamp" and "
// case " show, while "hours" in first place stays the hours column and "Hour" is a label. The
// option takes any first column: "when" is a fault without it, and an input's own name given to it
// turns that column into labels, leaving one input of the two.
TEST(SeriesReader, FirstColumnIsALabelOnlyByItsNameOrByTheLabelOption) {
  struct Case {
    const char* text;
    const char* label_option;
    bool has_label;
    std::size_t inputs;
    bool has_hours;
  };
  const Case cases[] = {
      {"hours,intake_temp_f\n1,48\n", "", false, 1, true},
      {"intake_temp_f,hours\n48,1\n", "", false, 1, true},
      {"TimeStamp,intake_temp_f\n2026-01-01,48\n", "", true, 1, false},
      {"Hour,intake_temp_f\n1,48\n", "", true, 1, false},
      {" case ,intake_temp_f\nA,48\n", "", true, 1, false},
      {"when,intake_temp_f\nnoon,48\n", "when", true, 1, false},
      {"intake_temp_f,circ_gpm\n48,300000\n", "intake_temp_f", true, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SeriesOptions options;
    options.label_column = c.label_option;
    const Series s = read_text(c.text, "f", options).series;
    EXPECT_EQ(s.has_label, c.has_label);
    EXPECT_EQ(s.inputs.size(), c.inputs);
    EXPECT_EQ(s.has_hours, c.has_hours);
    EXPECT_EQ(s.row_count, 1u);
  }
}

// The name in the option wins over the known ones: "date" would be taken as a label by itself, yet
// it is refused here because the option asks for "time".
TEST(SeriesReader, LabelOptionMustNameTheFirstColumn) {
  SeriesOptions options;
  options.label_column = "time";
  const SeriesError e = fault_of("date,intake_temp_f\n2026-01-01,48\n", options);
  EXPECT_EQ(std::string(e.what()), "year.csv:1:1: --label time: the first column is 'date'");
}

TEST(SeriesReader, DelimiterOptionReadsOtherSeparatorsWithDecimalPoints) {
  SeriesOptions semicolon;
  semicolon.delimiter = ';';
  const ReadSeries read = read_text("time;intake_temp_f;hours\n\"1; 2\";48.5;2\n", "f", semicolon);
  // The separator inside the quotes belongs to the label. The quoted label takes six columns and
  // the separator the seventh, so the value begins at column 8.
  EXPECT_EQ(read.rows[0], (ReadRow{"1; 2", {48.5f}, {8}, 2.0, 2}));
  SeriesOptions tab;
  tab.delimiter = '\t';
  // The value is trimmed but its column is not moved: the field begins at 6, on the blank before
  // the number.
  EXPECT_EQ(read_text("time\tintake_temp_f\nnoon\t 48.5 \n", "f", tab).rows[0], (ReadRow{"noon", {48.5f}, {6}, 1.0, 2}));
  // With ';' as the separator the comma needs no quotes to land inside the field. It must still be
  // refused, not read as 48 or as two fields.
  const SeriesError e = fault_of("time;intake_temp_f\nnoon;48,5\n", semicolon);
  EXPECT_EQ(e.reason, "'48,5' is not a number for intake_temp_f (numbers are read with a decimal point, not a decimal comma)");
  EXPECT_EQ(e.column, 6);
}

TEST(SeriesReader, QuotedFieldsCarryCommasQuotesAndLineEnds) {
  SeriesOptions options;
  // The option is compared with the header name after unquoting, so it is given without the outer
  // quotes.
  options.label_column = "when, exactly";
  const ReadSeries read = read_text(
      "\"when, exactly\",\"intake_temp_f\"\n"
      "\"Jan 1, noon \"\"hot\"\"\",\"48\"\n"
      "\"two\r\nlines\",49\n"
      "\"\",50\n",
      "f", options);
  EXPECT_EQ(read.series.label_header, "when, exactly");
  ASSERT_EQ(read.series.row_count, 3u);
  EXPECT_EQ(read.rows[0].label, "Jan 1, noon \"hot\"");
  EXPECT_EQ(read.rows[0].values[0], 48.0f);
  EXPECT_EQ(read.rows[1].label, "two\r\nlines");
  // The line end inside the quotes is kept as the two bytes it was, not turned into a single line
  // feed.
  EXPECT_EQ(read.rows[2].label, "");
  // A line holding just an empty quoted label and a value is a row like the others; an empty label
  // is neither a fault nor a blank line.
  EXPECT_EQ(read.rows[2].values[0], 50.0f);
  EXPECT_EQ(read.rows[2].line, 5) << "the quoted line end is inside row 3, on line 3 and 4";
}

TEST(SeriesReader, LabelsAreKeptByteForByteAndNumbersAndNamesTrimmed) {
  const ReadSeries read = read_text(" time\t, intake_temp_f ,hours\n  Mär 1 \t, 48 ,\" 2\t\"\n");
  // Trimming serves to recognise the name "time"; the header text kept for output still has its
  // blanks.
  EXPECT_EQ(read.series.label_header, " time\t");
  ASSERT_EQ(read.series.row_count, 1u);
  EXPECT_EQ(read.rows[0].label, "  Mär 1 \t");
  EXPECT_EQ(read.rows[0].values[0], 48.0f);
  // The blanks were inside the quotes: quoting a number does not protect them from being trimmed.
  EXPECT_EQ(read.rows[0].hours, 2.0);
}

// The input circ_gpm is used because its one limit is to be above 0, which leaves room for very
// large and very small numbers. 16777217 is 2^24 + 1, halfway between two singles, and goes to the
// even one, 16777216. 1e-40 lies below the smallest normal single and is kept as a subnormal; it
// is neither rounded to 0, which the limit would refuse, nor reported as out of range.
TEST(SeriesReader, NumbersAreCLocaleDecimalsStoredAsTheNearestSingle) {
  struct Case {
    const char* text;
    float value;
  };
  const Case cases[] = {{"311000", 311000.0f}, {"3.11e5", 311000.0f}, {"1e5", 100000.0f}, {"+2.5E+4", 25000.0f},
                        {".5e6", 500000.0f},   {"7.", 7.0f},          {"0.1", 0.1f},      {"16777217", 16777216.0f},
                        {"1e-40", 1e-40f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const float value = read_text(std::string("circ_gpm\n") + c.text + "\n").rows[0].values[0];
    EXPECT_EQ(value, c.value) << hex(value);
  }
}

TEST(SeriesReader, LineEndsMayBeLfOrCrLfAndTheLastMayBeMissing) {
  const std::vector<std::string> texts = {
      "time,intake_temp_f\nnoon,48\nnight,40\n",
      "time,intake_temp_f\r\nnoon,48\r\nnight,40\r\n",
      "time,intake_temp_f\nnoon,48\nnight,40",
      "time,intake_temp_f\r\nnoon,48\nnight,40",
      "\xEF\xBB\xBFtime,intake_temp_f\n\nnoon,48\n\r\n\nnight,40\n\n",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const ReadSeries read = read_text(text);
    ASSERT_EQ(read.series.row_count, 2u);
    // Shows for the last text that the byte-order mark was dropped: left on the name, it would
    // keep the first column from being recognised as a label.
    EXPECT_EQ(read.series.label_header, "time");
    EXPECT_EQ(read.rows[0].label, "noon");
    EXPECT_EQ(read.rows[1].label, "night");
    EXPECT_EQ(read.rows[1].values[0], 40.0f);
  }
}

TEST(SeriesReader, ColumnOrderDoesNotChangeTheSeries) {
  const ReadSeries a = read_text("id,cleanliness,hours,power_level,intake_temp_f\nx,0.9,2,0.5,60\ny,0.8,3,1,70\n");
  const ReadSeries b = read_text("id,intake_temp_f,power_level,cleanliness,hours\nx,60,0.5,0.9,2\ny,70,1,0.8,3\n");
  // The same order comes out of both texts although neither header has it, so code that pairs
  // values with inputs must go by the series and not by the file.
  EXPECT_EQ(input_names(a.series), (std::vector<std::string_view>{"power_level", "intake_temp_f", "cleanliness"}));
  EXPECT_EQ(input_names(b.series), input_names(a.series));
  ASSERT_EQ(b.rows.size(), a.rows.size());
  for (std::size_t i = 0; i < a.rows.size(); ++i) {
    EXPECT_EQ(b.rows[i].label, a.rows[i].label);
    // The field columns are left out of the comparison because they do differ: power_level's 0.5
    // begins at column 9 in the first text and at column 6 in the second.
    EXPECT_EQ(b.rows[i].values, a.rows[i].values);
    EXPECT_EQ(b.rows[i].hours, a.rows[i].hours);
  }
}

TEST(SeriesReader, RowInputsSetOnlyTheGivenFieldsOfThePlant) {
  const ReadSeries read = read_text("recirc_frac,circ_gpm\n0.3,250000\n");
  const ReadRow& row = read.rows[0];
  PlantState plant{};
  plant.intake_temp_f = 48.0f;
  // A row carries values without names, so the series has to be passed along to say which input
  // each value sets. The temperature was set beforehand and is not in the header; it must come
  // through unchanged.
  set_series_inputs(plant, read.series, SeriesRow{row.label, row.values, row.columns, row.hours, row.line});
  EXPECT_EQ(plant.recirc_frac, Single(0.3f));
  EXPECT_EQ(plant.circ_gpm, Single(250000.0f));
  EXPECT_EQ(plant.intake_temp_f, Single(48.0f));
}

TEST(SeriesReader, PiecesFedAtAnySplitGiveTheWholeInputsSeries) {
  // Built so that splits fall inside whatever spans several bytes: the byte-order mark, a doubled
  // quote, a carriage return with its line feed, and a line end within quotes. The text ends
  // without a line end, so the last row can be known to be complete only when finish is called.
  const std::string text = "\xEF\xBB\xBF\"a,\"\"b\"\"\",intake_temp_f,hours\r\n\"x\r\ny\",48,2\r\nz,49,3";
  SeriesOptions options;
  options.label_column = "a,\"b\"";
  const ReadSeries whole = read_text(text, "f", options);
  ASSERT_EQ(whole.rows.size(), 2u);
  // Both ends are included, so the reader is also given an empty first piece and an empty second
  // one.
  for (std::size_t split = 0; split <= text.size(); ++split) {
    SCOPED_TRACE(testing::Message() << "split at " << split);
    Collected pieces;
    SeriesReader reader("f", options, &pieces);
    reader.feed(std::string_view(text).substr(0, split));
    reader.feed(std::string_view(text).substr(split));
    // Must come before the rows are compared: the last row is still open until finish closes it.
    EXPECT_EQ(reader.finish().label_header, whole.series.label_header);
    EXPECT_EQ(pieces.rows, whole.rows);
  }
}

class SeriesFile : public testing::Test {
 protected:
  // Named by the process: the tests of this file run side by side, each in
  // a process of its own.
  std::string path_ = testing::TempDir() + "series_reader_test_" + std::to_string(::getpid()) + ".csv";
  // The stream is a temporary, so the file is flushed and closed when the statement ends and can
  // be read at once. Writing again replaces the earlier content, and binary mode keeps line ends
  // as given.
  void write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  // Runs after a failed test too. The result is ignored because a test need not have written the
  // file.
  void TearDown() override { std::remove(path_.c_str()); }
};

// Every row of both passes over a file, as read.
struct TwoPasses {
  Series series;
  Collected first, second;
};

// Faults pass through to the caller. Each pass has a sink of its own, so the rows of one can be
// held against those of the other, and the copies outlive the input, which ends with this
// function.
TwoPasses read_twice(const std::string& path) {
  TwoPasses passes;
  SeriesInput input(path, {});
  passes.series = input.check(&passes.first);
  input.replay(passes.second);
  return passes;
}

TEST_F(SeriesFile, FileLargerThanTheSpoolsMemoryGivesItsTextsRowsInBothPasses) {
  // The temperatures run from 29.5 to 98.5, inside the limits of 29 to 100, so no row is refused.
  // The labels hold a comma and are therefore quoted, and their length changes from row to row by
  // 0 to 40 dots.
  std::string text = "time,intake_temp_f,hours\n";
  // Rows kept as more than the spool holds in memory, some labels long.
  for (int i = 0; i < 200000; ++i)
    text += "\"row, " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 41), '.') + "\"," +
            std::to_string(29 + i % 70) + ".5,0.25\n";
  write(text);
  const TwoPasses passes = read_twice(path_);
  const ReadSeries from_text = read_text(text, path_);
  ASSERT_EQ(passes.series.row_count, 200000u);
  EXPECT_EQ(passes.first.rows, from_text.rows);
  EXPECT_EQ(passes.second.rows, from_text.rows);
  // 199999 % 41 is 1, so the last label ends in a single dot. It is built here from the row
  // number, independently of both readings.
  EXPECT_EQ(passes.second.rows[199999].label, "row, 199999" + std::string(199999 % 41, '.'));
}

// A pipe cannot be read from the start again, so the second pass can succeed only from rows kept
// during the first.
TEST(SeriesInput, StandardInputFromAPipeGivesItsRowsInBothPasses) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  // Keeps the process's own standard input open under another descriptor, to be put back once the
  // pipe has been read.
  const int saved_stdin = ::dup(0);
  const std::string text = "intake_temp_f,hours\n48,2\n60,3\n";
  // Written before anyone reads, which does not block because these 30 bytes fit in the pipe's
  // buffer. Closing the write end afterwards matters: while it stays open, a reader waits for more
  // instead of seeing the end of the input.
  ASSERT_EQ(::write(pipe_ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(pipe_ends[1]);
  ::dup2(pipe_ends[0], 0);
  ::close(pipe_ends[0]);
  // The stream object keeps its end-of-file and error flags when the descriptor beneath it is
  // exchanged, so they are cleared here, and again after the old descriptor is back.
  std::clearerr(stdin);
  TwoPasses passes;
  {
    // The name "-" stands for standard input. The block ends the input's life before descriptor 0
    // is given back.
    SeriesInput input("-", {});
    passes.series = input.check(&passes.first);
    input.replay(passes.second);
  }
  ::dup2(saved_stdin, 0);
  ::close(saved_stdin);
  std::clearerr(stdin);
  ASSERT_EQ(passes.first.rows.size(), 2u);
  EXPECT_EQ(passes.second.rows, passes.first.rows);
  EXPECT_EQ(passes.second.rows[1], (ReadRow{"", {60.0f}, {1}, 3.0, 3}));
}

// The second pass reads the rows the first one checked, not the file:
// a file written over in between changes nothing.
TEST_F(SeriesFile, RowsSolvedAreTheRowsCheckedWhateverBecomesOfTheFile) {
  write("intake_temp_f\n48\n50\n");
  SeriesInput input(path_, {});
  Collected first, second;
  input.check(&first);
  write("intake_temp_f\n48\nwarm\n");
  input.replay(second);
  EXPECT_EQ(second.rows, first.rows);
  EXPECT_EQ(second.rows[1].values, std::vector<float>{50.0f});
}

TEST_F(SeriesFile, FaultsOfAFileNameIt) {
  write("intake_temp_f\n48\nwarm\n");
  // Reaching FAIL means that nothing was thrown; it ends the test there.
  try {
    read_twice(path_);
    FAIL() << "no fault";
  } catch (const SeriesError& e) {
    EXPECT_EQ(std::string(e.what()), path_ + ":3:1: 'warm' is not a number for intake_temp_f");
  }
}

TEST_F(SeriesFile, UnreadableFileIsAFaultNamingIt) {
  try {
    read_twice(path_ + ".missing");
    FAIL() << "no fault";
  } catch (const SeriesError& e) {
    // The file was never opened, so there is no place to name: line is 0 and the message goes from
    // the path straight to the reason.
    EXPECT_EQ(std::string(e.what()), path_ + ".missing: cannot be opened: No such file or directory");
    EXPECT_EQ(e.line, 0);
  }
  try {
    // A directory can be opened for reading but not read, which brings out the other failure: it
    // happens at the first byte and so is placed at 1:1.
    read_twice(testing::TempDir());
    FAIL() << "no fault";
  } catch (const SeriesError& e) {
    EXPECT_EQ(std::string(e.what()), testing::TempDir() + ":1:1: cannot be read: Is a directory");
  }
}

TEST(SeriesReader, FaultIsABadArgumentOfTheTable) {
  // EXPECT_THROW also accepts a class derived from the one named. The reader throws SeriesError,
  // so this holds only while that derives from TableUsageError, which lets a handler for bad
  // arguments catch faults of a series as well.
  EXPECT_THROW(read_series_text("", "f"), TableUsageError);
}

}  // namespace
}  // namespace corvale
