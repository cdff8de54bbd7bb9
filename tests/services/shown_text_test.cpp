// Text from outside the program as a message or the text table shows it:
// one line, no byte a terminal acts on, every byte told, text in any
// language as written.
#include "services/shown_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/table/table_runs.h"

namespace corvale {
namespace {

using namespace std::string_literals;

TEST(ShownText, ControlsAndStrayBytesAreEscapedAndTextInAnyLanguageKept) {
  struct Case {
    std::string_view name;
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"printable ASCII", "intake_temp_f=48 'a' \"b\" \\ ~", "intake_temp_f=48 'a' \"b\" \\ ~"},
      {"tab, line feed, carriage return", "a\tb\nc\r\n", "a\\tb\\nc\\r\\n"},
      {"escape of a colour", "\x1b[31mred", "\\x1b[31mred"},
      {"NUL, bell, backspace, DEL", "\0\a\b\x7f"s, "\\x00\\x07\\x08\\x7f"},
      {"accented and other scripts", "Zürich, Ωμέγα, 東京, 🌊", "Zürich, Ωμέγα, 東京, 🌊"},
      {"C1 control CSI (U+009B) and NEL (U+0085)", "a\xc2\x9b" "b\xc2\x85", "a\\xc2\\x9bb\\xc2\\x85"},
      {"U+00A0, the first after the C1 controls", "\xc2\xa0", "\xc2\xa0"},
      {"lone continuation and lead bytes", "\x80 \xc3 \xff", "\\x80 \\xc3 \\xff"},
      {"lead byte cut at the end", "ab\xe6\x9d", "ab\\xe6\\x9d"},
      {"overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
      {"overlong three bytes", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
      {"surrogate U+D800", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"U+10FFFF itself", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
      {"a bad byte inside a character, then text", "\xe6\x9d" "A", "\\xe6\\x9dA"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string shown = shown_text(c.bytes);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(shown_text(shown), shown) << "shown again";
  }
}

// Any bytes at all: one quiet line, and the same when shown again.
TEST(ShownText, AnyBytesGiveOneQuietLineShownAgainUnchanged) {
  std::mt19937 bits(20270102);
  for (int i = 0; i < 2000; ++i) {
    std::string bytes(static_cast<std::size_t>(bits() % 40), '\0');
    for (char& c : bytes) c = static_cast<char>(bits() % 256);
    const std::string shown = shown_text(bytes);
    ASSERT_TRUE(test::is_quiet_text(shown)) << shown;
    ASSERT_EQ(shown_text(shown), shown);
  }
}

// A text cut for a message ends at a character, never inside one.
TEST(ShownText, TextCutForAMessageKeepsItsCharactersWhole) {
  struct Case {
    std::string bytes;
    std::size_t most_bytes;
    std::string shown;
  } cases[] = {
      {"abcdef", 6, "abcdef"},
      {"abcdefg", 6, "abcdef..."},
      {"abcd\xc3\xbc", 5, "abcd..."},                // ü cut after its first byte
      {"ab\xe6\x9d\xb1\xe4\xba\xac", 6, "ab\xe6\x9d\xb1..."},  // 東京 cut inside 京
      {"ab\x1b[31m", 3, "ab\\x1b..."},
      {"\x80\x80\x80\x80\x80\x80", 5, "\\x80\\x80..."},  // no character: at most three bytes back
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(shown_text(c.bytes, c.most_bytes), c.shown);
  }
}

TEST(ShownText, ColumnsAreCharactersNotBytes) {
  struct Case {
    std::string_view shown;
    std::size_t columns;
  } cases[] = {{"", 0}, {"abc", 3}, {"Zürich", 6}, {"\\x1b[31m", 8}, {"🌊", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(shown_columns(c.shown), c.columns);
  }
}

}  // namespace
}  // namespace corvale
