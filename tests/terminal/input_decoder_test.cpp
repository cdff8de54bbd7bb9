/*
 * Checks how the input decoder turns terminal bytes into key presses and replies. Most tests are
 * tables: check() runs each row through decode(), which feeds a new decoder at time 0 and then
 * moves the clock to the escape timeout, so that whatever was waiting is settled before the
 * comparison. The later tests drive a decoder by hand, because there the result depends on when
 * bytes arrive and where one read ends and the next begins. Time is a number passed in by the
 * test, so nothing here sleeps.
 */
#include "services/terminal/input_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "services/terminal/pc_keyboard.h"

namespace corvale {
namespace {

// Short names keep the tables readable. Shift is expected as the left Shift flag throughout, since
// the byte sequences do not tell the two Shift keys apart.
constexpr std::uint8_t S = key_flag::left_shift;
constexpr std::uint8_t C = key_flag::ctrl;
constexpr std::uint8_t A = key_flag::alt;
constexpr std::uint8_t caps = key_flag::caps_lock;
constexpr std::uint8_t num = key_flag::num_lock;

// Flags and character default to 0, so k(0x48) is a key without modifiers that produces no
// character.
KeyPress k(std::uint8_t scan_code, std::uint8_t flags = 0, std::uint8_t ch = 0) { return {scan_code, flags, ch}; }
// F11 and F12 are counted from scan::f11, apart from the first ten: f(12) is scan::f11 + 1.
std::uint8_t f(int n) { return n <= 10 ? scan::function_key(n) : static_cast<std::uint8_t>(scan::f11 + n - 11); }
TerminalInput reply(ReplyKind kind, int mode, int value) { return TerminalReply{kind, mode, value}; }

std::string describe(const std::vector<TerminalInput>& events) {
  std::string s;
  char buf[64];
  for (const TerminalInput& e : events) {
    // The variant holds either a key press or a reply. std::get below would throw if a third kind
    // were added without a branch here.
    if (const KeyPress* p = std::get_if<KeyPress>(&e)) {
      std::snprintf(buf, sizeof buf, "[key scan %02X flags %02X char %02X]", p->scan_code, p->flags, p->char_code);
    } else {
      const TerminalReply& r = std::get<TerminalReply>(e);
      std::snprintf(buf, sizeof buf, "[reply %d mode %d value %d]", static_cast<int>(r.kind), r.mode, r.value);
    }
    s += buf;
  }
  return s;
}

// All of `bytes` at once, then the time runs out.
std::vector<TerminalInput> decode(std::string_view bytes, KeyDialect dialect = KeyDialect::general) {
  InputDecoder d(dialect);
  std::vector<TerminalInput> out;
  // Both calls append to the same vector, so presses decoded at once come before those that only
  // the timeout settles.
  d.feed(bytes, 0, out);
  d.advance(InputDecoder::escape_timeout_ms, out);
  return out;
}

// Holds only a view of its bytes, so a row built from a std::string needs that string to outlive
// the row.
struct Case {
  const char* name;
  std::string_view bytes;
  std::vector<TerminalInput> expected;
};

void check(const Case& c, KeyDialect dialect = KeyDialect::general) {
  SCOPED_TRACE(c.name);
  std::vector<TerminalInput> got = decode(c.bytes, dialect);
  EXPECT_EQ(got, c.expected) << "got " << describe(got) << "\nwanted " << describe(c.expected);
}

TEST(InputDecoder, OrdinaryKeysAsThePcKeyboardTranslatesThem) {
  // A plain capital letter carries no sign of Shift, so it is expected as Caps Lock, while '!' can
  // only come from Shift and 1. The character is a single byte: e acute fits as 0xE9, and the euro
  // sign, which does not, becomes '?'. Line feed is Ctrl-J and must not be taken for Enter.
  const Case cases[] = {
      {"a", "a", {k(0x1E, 0, 'a')}},
      {"A, read as Caps Lock", "A", {k(0x1E, caps, 'A')}},
      {"1", "1", {k(0x02, 0, '1')}},
      {"!", "!", {k(0x02, S, '!')}},
      {"Enter", "\r", {k(0x1C, 0, 13)}},
      {"Backspace as DEL", "\x7f", {k(0x0E, 0, 8)}},
      {"Backspace as BS", "\x08", {k(0x0E, 0, 8)}},
      {"Tab", "\t", {k(0x0F, 0, 9)}},
      {"Space", " ", {k(0x39, 0, 32)}},
      {"Esc after the timeout", "\x1b", {k(0x01, 0, 27)}},
      {"Ctrl-C is Ctrl-Break", "\x03", {k(0x46, C, 0)}},
      {"Ctrl-A", "\x01", {k(0x1E, C, 1)}},
      {"Ctrl-J, line feed", "\n", {k(0x24, C, 10)}},
      {"e acute in UTF-8", "\xc3\xa9", {k(0, 0, 0xE9)}},
      {"euro sign in UTF-8", "\xe2\x82\xac", {k(0, 0, '?')}},
      {"several in order", "x\r1", {k(0x2D, 0, 'x'), k(0x1C, 0, 13), k(0x02, 0, '1')}},
  };
  for (const Case& c : cases) check(c);
}

TEST(InputDecoder, AltAsEscPrefixAndAsEighthBit) {
  // With the eighth bit, Alt adds 0x80 to the character: 'x' is 0x78 and arrives as 0xF8. 0xE3
  // could also begin a UTF-8 character, so it is held until the timeout, and 0xE8 until the 'q'
  // after it proves not to be a continuation byte. The literal for Alt-1 is in two pieces because
  // "\x1b1" would be read as one hexadecimal escape.
  const Case cases[] = {
      {"Alt-X", "\x1bx", {k(0x2D, A)}},
      {"Alt-X with Caps Lock", "\x1bX", {k(0x2D, A | caps)}},
      {"Alt-1", "\x1b" "1", {k(0x02, A)}},
      {"Alt-Shift-1", "\x1b!", {k(0x02, A | S)}},
      {"Ctrl-Alt-X", "\x1b\x18", {k(0x2D, A | C)}},
      {"Alt-Enter", "\x1b\r", {k(0x1C, A)}},
      {"Alt-Up", "\x1b\x1b[A", {k(0x48, A)}},
      {"Alt-Esc", "\x1b\x1b", {k(0x01, A)}},
      {"Alt-[ after the timeout", "\x1b[", {k(0x1A, A)}},
      {"Alt-Shift-O after the timeout", "\x1bO", {k(0x18, A | caps)}},
      {"eighth bit: Alt-X", "\xf8", {k(0x2D, A)}},
      {"eighth bit: Alt-1", "\xb1", {k(0x02, A)}},
      {"eighth bit: Alt-C, waiting as a UTF-8 lead byte", "\xe3", {k(0x2E, A)}},
      {"eighth bit: Alt-H before a key", "\xe8q", {k(0x23, A), k(0x10, 0, 'q')}},
  };
  for (const Case& c : cases) check(c);
}

TEST(InputDecoder, FunctionKeysInEveryDialect) {
  // The modifier parameter is one more than a sum of 1 for Shift, 2 for Alt and 4 for Ctrl, so 7
  // means 6, Alt and Ctrl. A number after a colon is the kind of event: 1 is a press, and 3 is a
  // release, which must yield nothing. The rxvt rows put the modifier in the final byte instead:
  // '^' for Ctrl, '$' for Shift, '@' for both.
  const Case cases[] = {
      {"xterm F1", "\x1bOP", {k(f(1))}},
      {"xterm F4", "\x1bOS", {k(f(4))}},
      {"xterm Shift-F4", "\x1b[1;2S", {k(f(4), S)}},
      {"xterm Ctrl-Alt-F1", "\x1b[1;7P", {k(f(1), A | C)}},
      {"xterm F5", "\x1b[15~", {k(f(5))}},
      {"xterm Ctrl-F10", "\x1b[21;5~", {k(f(10), C)}},
      {"xterm F11, Shift-F12", "\x1b[23~\x1b[24;2~", {k(f(11)), k(f(12), S)}},
      {"older xterm Ctrl-F1", "\x1bO5P", {k(f(1), C)}},
      {"older xterm Shift-F2", "\x1bO1;2Q", {k(f(2), S)}},
      {"Linux console F1, F5", "\x1b[[A\x1b[[E", {k(f(1)), k(f(5))}},
      {"VT220, rxvt F1, F4", "\x1b[11~\x1b[14~", {k(f(1)), k(f(4))}},
      {"rxvt Ctrl-F4", "\x1b[14^", {k(f(4), C)}},
      {"rxvt Shift-F4", "\x1b[14$", {k(f(4), S)}},
      {"rxvt Ctrl-Shift-F4", "\x1b[14@", {k(f(4), C | S)}},
      {"rxvt Shift-F3", "\x1b[25~", {k(f(3), S)}},
      {"rxvt Shift-F10", "\x1b[34~", {k(f(10), S)}},
      {"progressive protocol F3", "\x1b[13~", {k(f(3))}},
      {"progressive protocol Alt-F3 press", "\x1b[13;3:1~", {k(f(3), A)}},
      {"progressive protocol F3 release", "\x1b[13;1:3~", {}},
  };
  for (const Case& c : cases) check(c);
  // The same bytes name other keys on the Linux console: 25 is Shift-F1 here but Shift-F3 in the
  // table above, and 34 is Shift-F8 instead of Shift-F10. That is why the decoder has to be told
  // the dialect.
  const Case linux_cases[] = {
      {"Linux console Shift-F1", "\x1b[25~", {k(f(1), S)}},
      {"Linux console Shift-F4", "\x1b[29~", {k(f(4), S)}},
      {"Linux console Shift-F8", "\x1b[34~", {k(f(8), S)}},
  };
  for (const Case& c : linux_cases) check(c, KeyDialect::linux_console);
  EXPECT_EQ(dialect_for_term("linux"), KeyDialect::linux_console);
  EXPECT_EQ(dialect_for_term("xterm-256color"), KeyDialect::general);
}

TEST(InputDecoder, CursorAndEditingKeys) {
  // Letter case matters in the rxvt rows: 'A' is Up and 'a' is Shift-Up, while a lower-case letter
  // after Esc O means Ctrl. Of these keys only the keypad Enter carries a character.
  const Case cases[] = {
      {"Up", "\x1b[A", {k(scan::up)}},
      {"Down in application mode", "\x1bOB", {k(scan::down)}},
      {"Ctrl-Right", "\x1b[1;5C", {k(scan::right, C)}},
      {"Left", "\x1b[D", {k(scan::left)}},
      {"rxvt Shift-Up", "\x1b[a", {k(scan::up, S)}},
      {"rxvt Ctrl-Left", "\x1bOd", {k(scan::left, C)}},
      {"Home, Insert, Delete, End, PgUp, PgDn", "\x1b[H\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~",
       {k(0x47), k(0x52), k(0x53), k(0x4F), k(0x49), k(0x51)}},
      {"Shift-Tab", "\x1b[Z", {k(scan::tab, S)}},
      {"keypad Enter", "\x1bOM", {k(scan::enter, 0, 13)}},
  };
  for (const Case& c : cases) check(c);
}

TEST(InputDecoder, ModifyOtherKeysAndCsiU) {
  // Here the modifier sum also has 64 for Caps Lock and 128 for Num Lock: 67 is 1 + 64 + 2, Caps
  // Lock and Alt. Shift and Caps Lock together cancel out, so 66 with 'a' stays 'a'. The first
  // field may hold up to three codes split by colons: the key, its shifted character and the key
  // at that place on a standard layout. In 1074::100 the last, 'd', gives the scan code.
  const Case cases[] = {
      {"modifyOtherKeys Alt-X", "\x1b[27;3;120~", {k(0x2D, A)}},
      {"modifyOtherKeys Alt-X with Caps Lock", "\x1b[27;3;88~", {k(0x2D, A | caps)}},
      {"modifyOtherKeys Alt-Shift-1", "\x1b[27;4;33~", {k(0x02, A | S)}},
      {"modifyOtherKeys Ctrl-Alt-1", "\x1b[27;7;49~", {k(0x02, A | C)}},
      {"modifyOtherKeys Ctrl-C", "\x1b[27;5;99~", {k(0x46, C)}},
      {"modifyOtherKeys Shift-Enter", "\x1b[27;2;13~", {k(0x1C, S, 13)}},
      {"CSI u Alt-1", "\x1b[49;3u", {k(0x02, A)}},
      {"CSI u Alt-Shift-1", "\x1b[49;4u", {k(0x02, A | S)}},
      {"CSI u Ctrl-Alt-1", "\x1b[49;7u", {k(0x02, A | C)}},
      {"CSI u Alt-1 with Caps Lock", "\x1b[49;67u", {k(0x02, A | caps)}},
      {"CSI u Alt-1 with Num Lock", "\x1b[49;131u", {k(0x02, A | num)}},
      {"CSI u a", "\x1b[97u", {k(0x1E, 0, 'a')}},
      {"CSI u Shift-a", "\x1b[97;2u", {k(0x1E, S, 'A')}},
      {"CSI u a with Caps Lock", "\x1b[97;65u", {k(0x1E, caps, 'A')}},
      {"CSI u Shift-a with Caps Lock", "\x1b[97;66u", {k(0x1E, S | caps, 'a')}},
      {"CSI u Shift-1 with its shifted key", "\x1b[49:33;2u", {k(0x02, S, '!')}},
      {"CSI u Shift-1 without it", "\x1b[49;2u", {k(0x02, S, '!')}},
      {"CSI u Shift-2 on a layout whose shifted 2 is a quote", "\x1b[50:34;2u", {k(0x03, S, '"')}},
      {"CSI u Alt on the D key of a Cyrillic layout", "\x1b[1074::100;3u", {k(0x20, A)}},
      {"CSI u e acute", "\x1b[233u", {k(0, 0, 0xE9)}},
      {"CSI u Enter, Esc, Backspace", "\x1b[13u\x1b[27u\x1b[127u", {k(0x1C, 0, 13), k(0x01, 0, 27), k(0x0E, 0, 8)}},
      {"CSI u Shift-Tab", "\x1b[9;2u", {k(0x0F, S)}},
      {"CSI u Ctrl-C", "\x1b[99;5u", {k(0x46, C)}},
      {"Pause key is Ctrl-Break", "\x1b[57362u", {k(0x46, C)}},
      {"left Shift alone", "\x1b[57441;2u", {}},
      {"keypad 0 with Num Lock", "\x1b[57399;129u", {k(0x52, num, '0')}},
      {"keypad 1 without Num Lock", "\x1b[57400u", {k(0x4F)}},
      {"release of Alt-X", "\x1b[120;3:3u", {}},
  };
  for (const Case& c : cases) check(c);
}

TEST(InputDecoder, RepliesAreNeverKeys) {
  // The attribute numbers themselves are not kept, so that reply has mode and value 0. An Esc
  // before a reply has to come out as the Esc key, although an Esc before a cursor key sequence
  // means Alt: a reply is not typed, so it cannot carry Alt.
  const Case cases[] = {
      {"device attributes", "\x1b[?62;22c", {reply(ReplyKind::device_attributes, 0, 0)}},
      {"keyboard flags", "\x1b[?13u", {reply(ReplyKind::keyboard_flags, 0, 13)}},
      {"mode status", "\x1b[?2026;2$y", {reply(ReplyKind::mode_status, 2026, 2)}},
      {"secondary device attributes", "\x1b[>1;4000;0c", {}},
      {"the three start replies then a key",
       "\x1b[?2026;0$y\x1b[?0u\x1b[?1;2cx",
       {reply(ReplyKind::mode_status, 2026, 0), reply(ReplyKind::keyboard_flags, 0, 0),
        reply(ReplyKind::device_attributes, 0, 0), k(0x2D, 0, 'x')}},
      {"Esc typed just before a reply", "\x1b\x1b[?1;2c", {k(0x01, 0, 27), reply(ReplyKind::device_attributes, 0, 0)}},
  };
  for (const Case& c : cases) check(c);
}

TEST(InputDecoder, MalformedAndUnknownSequencesAreDroppedWhole) {
  // Kept in a named string because the row below only views it. At 205 bytes before the 'q' it is
  // far over the limit.
  std::string overlong = "\x1b[" + std::string(200, '1') + ";2Aq";
  // The trailing 'q' shows where dropping stops: the final byte goes with its sequence and the
  // next byte is a key again. An Esc or a control byte that cuts a sequence short is not part of
  // it and must still act.
  const Case cases[] = {
      {"cut short by the next sequence", "\x1b[1;\x1b[A", {k(scan::up)}},
      {"unknown final byte", "\x1b[5zq", {k(0x10, 0, 'q')}},
      {"unknown numbered key", "\x1b[99~q", {k(0x10, 0, 'q')}},
      {"unknown SS3 key", "\x1bOzq", {k(0x10, 0, 'q')}},
      {"overlong parameters, to their final byte", overlong, {k(0x10, 0, 'q')}},
      {"cut short by a control byte", "\x1b[1;2\rq", {k(0x1C, 0, 13), k(0x10, 0, 'q')}},
      {"unfinished at the timeout", "\x1b[1;5", {}},
      {"Linux console prefix then something else", "\x1b[[zq", {k(0x10, 0, 'q')}},
  };
  for (const Case& c : cases) check(c);
}

TEST(InputDecoder, EscWaitsForMoreBytesUntilItsTimeIsUp) {
  InputDecoder d;
  std::vector<TerminalInput> out;
  d.feed("\x1b", 100, out);
  EXPECT_TRUE(out.empty());
  ASSERT_TRUE(d.deadline_ms());
  EXPECT_EQ(*d.deadline_ms(), 100 + InputDecoder::escape_timeout_ms);
  // One millisecond before the deadline the Esc must still be waiting.
  d.advance(100 + InputDecoder::escape_timeout_ms - 1, out);
  EXPECT_TRUE(out.empty());
  // The x comes 20 ms after the Esc, which is in time only as long as the timeout is longer than
  // that.
  d.feed("x", 120, out);  // in time: Alt-X
  EXPECT_EQ(out, std::vector<TerminalInput>{k(0x2D, A)});
  EXPECT_FALSE(d.deadline_ms());

  out.clear();
  d.feed("\x1b", 200, out);
  // A byte that arrives exactly at the deadline is already late. feed() has to settle the waiting
  // Esc before it looks at the new byte, or this would become Alt-X.
  d.feed("x", 200 + InputDecoder::escape_timeout_ms, out);  // too late: Esc, then x
  EXPECT_EQ(out, (std::vector<TerminalInput>{k(0x01, 0, 27), k(0x2D, 0, 'x')}));

  out.clear();
  d.feed("\x1b[1", 300, out);  // a sequence split across reads
  d.feed("5~", 310, out);
  EXPECT_EQ(out, std::vector<TerminalInput>{k(f(5))});
}

TEST(InputDecoder, AnUnfinishedSequenceThatTimesOutLeavesTheNextKeyAlone) {
  InputDecoder d;
  std::vector<TerminalInput> out;
  d.feed("\x1b[1;", 0, out);
  d.advance(InputDecoder::escape_timeout_ms, out);
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(d.deadline_ms());
  // If the dropped sequence were still open, this 'a' would be taken as its final byte and lost.
  d.feed("a", InputDecoder::escape_timeout_ms + 1, out);
  EXPECT_EQ(out, std::vector<TerminalInput>{k(0x1E, 0, 'a')});
}

TEST(InputDecoder, AnOverlongSequenceIsDroppedAcrossReadsButNotPastItsTime) {
  InputDecoder d;
  std::vector<TerminalInput> out;
  d.feed("\x1b[" + std::string(100, '1'), 0, out);
  // Both reads belong to one sequence, so the 'A' ends it and only the 'q' is a key.
  d.feed(std::string(100, '2') + "Aq", 10, out);
  EXPECT_EQ(out, std::vector<TerminalInput>{k(0x10, 0, 'q')});
  out.clear();
  d.feed("\x1b[" + std::string(100, '1'), 100, out);
  // No final byte came before the timeout, so dropping must have stopped. Otherwise 'q', itself a
  // valid final byte, would be swallowed.
  d.feed("q", 100 + InputDecoder::escape_timeout_ms, out);
  EXPECT_EQ(out, std::vector<TerminalInput>{k(0x10, 0, 'q')});
}

// A sequence of 64 bytes is decoded, one of 65 is overlong; where a read
// ends, before, at or after the 64th byte, changes nothing, and the rest of
// an overlong sequence ends where a short one would, keeping the key after it.
TEST(InputDecoder, TheSixtyFourByteLimitHoldsWhereverAReadEnds) {
  // Leading zeros lengthen a sequence without changing its number: 2 bytes for Esc and '[', 59
  // zeros and "15~" make 64 bytes that still mean F5.
  auto zeros = [](std::size_t n) { return std::string(n, '0'); };
  const std::string csi = "\x1b[", ss3 = "\x1bO";
  const KeyPress q = k(0x10, 0, 'q');
  // Owns its bytes, unlike Case, since they are put together at run time.
  struct LimitCase {
    const char* name;
    std::string bytes;
    std::vector<TerminalInput> expected;
  };
  const LimitCase cases[] = {
      {"64 bytes ending in a final byte are a key", csi + zeros(59) + "15~q", {k(f(5)), q}},
      {"65 bytes are overlong", csi + zeros(60) + "15~q", {q}},
      {"rxvt '$' as the 64th byte ends a key", csi + zeros(59) + "14$q", {k(f(4), S), q}},
      {"rxvt '$' as the 65th byte ends an overlong sequence", csi + zeros(60) + "14$q", {q}},
      {"the key after that '$' is kept", csi + zeros(60) + "14$@", {k(0x03, S, '@')}},
      {"after a leader '$' is an intermediate, to the final byte", "\x1b[?" + zeros(61) + "$yq", {q}},
      {"overlong in the intermediates, to the final byte", csi + "1" + std::string(62, ' ') + "Aq", {q}},
      {"a parameter byte after the intermediates cuts it short", csi + "1" + std::string(62, ' ') + "1q",
       {k(0x02, 0, '1'), q}},
      {"a control byte cuts it short", csi + zeros(62) + "\rq", {k(0x1C, 0, 13), q}},
      {"SS3 of 64 bytes is a key", ss3 + std::string(61, ';') + "Pq", {k(f(1)), q}},
      {"SS3 of 65 bytes is overlong", ss3 + std::string(62, ';') + "Pq", {q}},
      {"a byte SS3 parameters never hold cuts it short", ss3 + zeros(62) + ":q", {k(0x27, S, ':'), q}},
      {"the Alt prefix's Esc is not counted", "\x1b" + csi + zeros(59) + "15~q", {k(f(5), A), q}},
      {"an overlong sequence after the Alt prefix", "\x1b" + csi + zeros(60) + "15~q", {q}},
  };
  for (const LimitCase& c : cases) {
    check({c.name, c.bytes, c.expected});
    const std::string& bytes = c.bytes;
    // Two reads within the escape timeout: the first ends after `split`
    // bytes; 63, 64 and 65 put the limit just after, at and just before the
    // boundary.
    for (std::size_t split = 1; split < bytes.size(); ++split) {
      SCOPED_TRACE(std::string(c.name) + ", read ending after byte " + std::to_string(split));
      InputDecoder d;
      std::vector<TerminalInput> got;
      d.feed(bytes.substr(0, split), 0, got);
      d.feed(bytes.substr(split), 10, got);
      // The clock for a waiting sequence may start at the second read, at 10, so the timeout is
      // counted from there.
      d.advance(10 + InputDecoder::escape_timeout_ms, got);
      EXPECT_EQ(got, c.expected) << "got " << describe(got) << "\nwanted " << describe(c.expected);
    }
    SCOPED_TRACE(std::string(c.name) + ", one byte per read");
    InputDecoder d;
    std::vector<TerminalInput> got;
    for (char b : bytes) d.feed(std::string_view(&b, 1), 0, got);
    d.advance(InputDecoder::escape_timeout_ms, got);
    EXPECT_EQ(got, c.expected) << "got " << describe(got) << "\nwanted " << describe(c.expected);
  }
}

// Whatever came before, once the time is up a plain key is decoded as
// itself and nothing is left waiting.
TEST(InputDecoder, RandomInputNeverBlocksTheKeyAfterIt) {
  // A fixed seed makes a failing round come back on the next run.
  std::mt19937 rng(42);
  // The repeated semicolons make long parameter lists more likely. The upper bound of the draw
  // below is sizeof - 2 because the distribution includes its bound and the array ends in a zero
  // byte.
  const char alphabet[] = "\x1b[O;:?$^@~0123456789;;;;;;;;;;;;uABCPQRSZ\x80\xc3\xa9\xff\x03 ";
  InputDecoder d;
  std::vector<TerminalInput> out;
  std::int64_t now = 0;
  for (int round = 0; round < 2000; ++round) {
    std::string chunk;
    int length = std::uniform_int_distribution<int>(1, 30)(rng);
    for (int i = 0; i < length; ++i)
      chunk += alphabet[std::uniform_int_distribution<std::size_t>(0, sizeof alphabet - 2)(rng)];
    now += std::uniform_int_distribution<int>(0, 80)(rng);
    d.feed(chunk, now, out);
    // Every hundredth round lets the time run out, throws away whatever that settles and then
    // types one plain key. The other rounds only pile up state, and their output is not compared.
    if (round % 100 == 99) {
      now += InputDecoder::escape_timeout_ms;
      d.advance(now, out);
      out.clear();
      d.feed("q", now, out);
      ASSERT_EQ(out, std::vector<TerminalInput>{k(0x10, 0, 'q')}) << "round " << round << ": " << describe(out);
      ASSERT_FALSE(d.deadline_ms());
    }
    out.clear();
  }
}

}  // namespace
}  // namespace corvale
