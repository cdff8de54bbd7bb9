#include "services/terminal/input_decoder.h"

#include <array>

#include "services/terminal/pc_keyboard.h"

namespace corvale {

namespace {

constexpr char esc = '\x1b';
constexpr std::size_t longest_sequence = 64;  // bytes; a sequence not ended by then is overlong
constexpr std::uint8_t shift_flag = key_flag::left_shift;

enum class Status { complete, partial, not_mine };
using OverlongPart = InputDecoder::OverlongPart;

struct Match {
  Status status = Status::not_mine;
  std::size_t length = 0;
  std::optional<TerminalInput> event;
  OverlongPart rest = OverlongPart::none;  // where an overlong sequence stands after `length` bytes
};

Match partial() { return {Status::partial, 0, std::nullopt}; }
Match not_mine() { return {}; }
Match consumed(std::size_t length) { return {Status::complete, length, std::nullopt}; }
Match overlong(std::size_t length, OverlongPart rest) { return {Status::complete, length, std::nullopt, rest}; }
Match key(std::size_t length, KeyPress k) {
  if (!k.scan_code && !k.char_code) return consumed(length);
  return {Status::complete, length, TerminalInput{k}};
}
Match reply(std::size_t length, TerminalReply r) { return {Status::complete, length, TerminalInput{r}}; }

struct Context {
  bool is_final;  // no further byte will extend the input
  KeyDialect dialect;
  bool allows_alt_prefix;
};

Match recognise(std::string_view in, const Context& ctx);

// Parameters of a control sequence: up to eight fields separated by ';',
// each with up to three sub-values separated by ':'; -1 where empty.
struct Params {
  static constexpr int max_fields = 8;
  std::array<std::array<int, 3>, max_fields> fields;
  int count = 0;

  int at(int field, int sub = 0) const { return field < count ? fields[field][sub] : -1; }
  int or_default(int field, int fallback) const { return at(field) < 0 ? fallback : at(field); }
};

Params parse_params(std::string_view text) {
  Params p;
  for (auto& f : p.fields) f = {-1, -1, -1};
  if (text.empty()) return p;
  int field = 0, sub = 0;
  p.count = 1;
  for (char c : text) {
    if (c == ';') {
      if (++field >= Params::max_fields) break;
      p.count = field + 1;
      sub = 0;
    } else if (c == ':') {
      sub = sub < 2 ? sub + 1 : 2;
    } else if (c >= '0' && c <= '9') {
      int& v = p.fields[field][sub];
      v = v < 0 ? c - '0' : (v > 1'000'000 ? v : v * 10 + (c - '0'));
    }
  }
  return p;
}

// The PC flags for a modifier parameter (1 + bits: 1 Shift, 2 Alt, 4 Ctrl,
// 64 Caps Lock, 128 Num Lock; the other bits name keys the PC lacks).
std::uint8_t modifier_flags(int parameter) {
  if (parameter <= 1) return 0;
  int bits = parameter - 1;
  std::uint8_t flags = 0;
  if (bits & 1) flags |= shift_flag;
  if (bits & 2) flags |= key_flag::alt;
  if (bits & 4) flags |= key_flag::ctrl;
  if (bits & 64) flags |= key_flag::caps_lock;
  if (bits & 128) flags |= key_flag::num_lock;
  return flags;
}

bool is_release(const Params& p) { return p.at(1, 1) == 3; }

KeyPress special_key(std::uint8_t scan_code, std::uint8_t flags) {
  return {scan_code, flags, pc_char_code(scan_code, flags)};
}

// Keys named by the final byte of CSI and SS3 sequences.
struct LetterKey {
  char final_byte;
  std::uint8_t scan_code;
  std::uint8_t flags;  // implied modifiers
};

constexpr LetterKey letter_keys[] = {
    {'A', scan::up, 0},               {'B', scan::down, 0},             {'C', scan::right, 0},
    {'D', scan::left, 0},             {'E', scan::keypad_5, 0},         {'F', scan::end, 0},
    {'H', scan::home, 0},             {'P', scan::f1, 0},               {'Q', scan::function_key(2), 0},
    {'R', scan::function_key(3), 0},  {'S', scan::function_key(4), 0},
};
// rxvt: CSI a-d are the cursor keys with Shift, SS3 a-d with Ctrl.
constexpr LetterKey rxvt_shifted_cursor_keys[] = {{'a', scan::up, shift_flag},
                                                  {'b', scan::down, shift_flag},
                                                  {'c', scan::right, shift_flag},
                                                  {'d', scan::left, shift_flag}};
constexpr LetterKey rxvt_ctrl_cursor_keys[] = {{'a', scan::up, key_flag::ctrl},
                                               {'b', scan::down, key_flag::ctrl},
                                               {'c', scan::right, key_flag::ctrl},
                                               {'d', scan::left, key_flag::ctrl}};

// Keys numbered by CSI n ~ (VT220, xterm, rxvt, the Linux console).
struct NumberedKey {
  int number;
  std::uint8_t scan_code;
  std::uint8_t flags;
};

constexpr NumberedKey numbered_keys[] = {
    {1, scan::home, 0},              {2, scan::insert, 0},            {3, scan::del, 0},
    {4, scan::end, 0},               {5, scan::page_up, 0},           {6, scan::page_down, 0},
    {7, scan::home, 0},              {8, scan::end, 0},               {11, scan::f1, 0},
    {12, scan::function_key(2), 0},  {13, scan::function_key(3), 0},  {14, scan::function_key(4), 0},
    {15, scan::function_key(5), 0},  {17, scan::function_key(6), 0},  {18, scan::function_key(7), 0},
    {19, scan::function_key(8), 0},  {20, scan::function_key(9), 0},  {21, scan::f10, 0},
    {23, scan::f11, 0},              {24, scan::f12, 0},
};
// rxvt sends Shift-F3 to Shift-F10 as the codes of F13 to F20.
constexpr NumberedKey rxvt_shifted_keys[] = {
    {25, scan::function_key(3), shift_flag},  {26, scan::function_key(4), shift_flag},
    {28, scan::function_key(5), shift_flag},  {29, scan::function_key(6), shift_flag},
    {31, scan::function_key(7), shift_flag},  {32, scan::function_key(8), shift_flag},
    {33, scan::function_key(9), shift_flag},  {34, scan::f10, shift_flag},
};
// The Linux console sends Shift-F1 to Shift-F8 with the same codes.
constexpr NumberedKey linux_shifted_keys[] = {
    {25, scan::f1, shift_flag},               {26, scan::function_key(2), shift_flag},
    {28, scan::function_key(3), shift_flag},  {29, scan::function_key(4), shift_flag},
    {31, scan::function_key(5), shift_flag},  {32, scan::function_key(6), shift_flag},
    {33, scan::function_key(7), shift_flag},  {34, scan::function_key(8), shift_flag},
};

template <typename Table>
const NumberedKey* find_numbered(const Table& table, int number) {
  for (const NumberedKey& k : table)
    if (k.number == number) return &k;
  return nullptr;
}

const NumberedKey* numbered_key(int number, KeyDialect dialect) {
  if (const NumberedKey* k = find_numbered(numbered_keys, number)) return k;
  return dialect == KeyDialect::linux_console ? find_numbered(linux_shifted_keys, number)
                                              : find_numbered(rxvt_shifted_keys, number);
}

// Functional keys of the progressive keyboard protocol (CSI code u).
struct CodedKey {
  int code;
  std::uint8_t scan_code;
  char text;           // with Num Lock on, for keypad keys
  bool is_ctrl_break;  // the Pause/Break key
};

constexpr CodedKey coded_keys[] = {
    {57358, scan::caps_lock, 0, false},          {57359, scan::scroll_lock, 0, false},        {57360, scan::num_lock, 0, false},
    {57362, scan::scroll_lock, 0, true},         {57399, scan::insert, '0', false},           {57400, scan::end, '1', false},
    {57401, scan::down, '2', false},             {57402, scan::page_down, '3', false},        {57403, scan::left, '4', false},
    {57404, scan::keypad_5, '5', false},         {57405, scan::right, '6', false},            {57406, scan::home, '7', false},
    {57407, scan::up, '8', false},               {57408, scan::page_up, '9', false},          {57409, scan::del, '.', false},
    {57410, scan::slash, '/', false},            {57411, scan::keypad_multiply, '*', false},  {57412, scan::keypad_minus, '-', false},
    {57413, scan::keypad_plus, '+', false},      {57414, scan::enter, 13, false},             {57417, scan::left, 0, false},
    {57418, scan::right, 0, false},              {57419, scan::up, 0, false},                 {57420, scan::down, 0, false},
    {57421, scan::page_up, 0, false},            {57422, scan::page_down, 0, false},          {57423, scan::home, 0, false},
    {57424, scan::end, 0, false},                {57425, scan::insert, 0, false},             {57426, scan::del, 0, false},
    {57427, scan::keypad_5, 0, false},
};

KeyPress coded_key(const CodedKey& k, std::uint8_t flags) {
  if (k.is_ctrl_break) return {scan::scroll_lock, key_flag::ctrl, 0};
  if (k.scan_code == scan::caps_lock || k.scan_code == scan::num_lock || k.scan_code == scan::scroll_lock)
    return {k.scan_code, flags, 0};
  bool is_keypad_text = k.text && (k.text == 13 || k.scan_code == scan::slash ||
                                   k.scan_code == scan::keypad_multiply || k.scan_code == scan::keypad_minus ||
                                   k.scan_code == scan::keypad_plus || (flags & key_flag::num_lock));
  std::uint8_t ch = (is_keypad_text && !(flags & (key_flag::alt | key_flag::ctrl))) ? k.text : 0;
  return {k.scan_code, flags, ch};
}

bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char32_t to_upper(char32_t c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }
char32_t to_lower(char32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

std::uint8_t char_code_of(char32_t text) {
  if (text < 0x100) return static_cast<std::uint8_t>(text);
  return '?';
}

// A key reported by its character: CSI code[:shifted[:base]] ; mods u, or
// CSI 27 ; mods ; code ~. The base-layout key, where given, names the key's
// position; otherwise the character does, on the US layout.
KeyPress key_of_code(char32_t code, char32_t shifted, char32_t base, int modifiers) {
  std::uint8_t flags = modifier_flags(modifiers);
  switch (code) {
    case 13: return special_key(scan::enter, flags);
    case 9: return special_key(scan::tab, flags);
    case 8: case 127: return special_key(scan::backspace, flags);
    case 27: return special_key(scan::esc, flags);
    default: break;
  }
  for (const CodedKey& k : coded_keys)
    if (static_cast<char32_t>(k.code) == code) return coded_key(k, flags);
  if (code < 0x20 || code == 0x7F || (code >= 0xE000 && code <= 0xF8FF)) return {};
  CharKey position = key_of_char(base > 0 && base < 0x80 ? base : code);
  if (position.needs_shift && !is_ascii_letter(code)) flags |= shift_flag;
  bool shift = flags & key_flag::both_shifts;
  if (is_ascii_letter(code) && code >= 'A' && code <= 'Z' && !shift) flags |= key_flag::caps_lock;
  if (position.scan_code == scan::key_c && (flags & key_flag::ctrl)) return {scan::scroll_lock, flags, 0};
  if (flags & (key_flag::alt | key_flag::ctrl)) return {position.scan_code, flags, pc_char_code(position.scan_code, flags)};
  char32_t text = code;
  if (shift && shifted > 0) {
    text = shifted;
  } else if (shift && position.scan_code && !position.needs_shift) {
    text = pc_char_code(position.scan_code, shift_flag);
  }
  if (is_ascii_letter(text)) text = (shift != ((flags & key_flag::caps_lock) != 0)) ? to_upper(text) : to_lower(text);
  return {position.scan_code, flags, char_code_of(text)};
}

KeyPress letter_key(char final_byte, const LetterKey* table, std::size_t size, int modifiers) {
  for (std::size_t i = 0; i < size; ++i)
    if (table[i].final_byte == final_byte) {
      std::uint8_t flags = table[i].flags | modifier_flags(modifiers);
      return {table[i].scan_code, flags, 0};
    }
  return {};
}

// The meaning of a complete CSI sequence.
Match interpret_csi(std::size_t length, char leader, const Params& p, std::string_view intermediates,
                    char final_byte, const Context& ctx) {
  if (leader == '?') {
    if (final_byte == 'u' && intermediates.empty()) return reply(length, {ReplyKind::keyboard_flags, 0, p.or_default(0, 0)});
    if (final_byte == 'y' && intermediates == "$")
      return reply(length, {ReplyKind::mode_status, p.or_default(0, 0), p.or_default(1, 0)});
    if (final_byte == 'c' && intermediates.empty()) return reply(length, {ReplyKind::device_attributes, 0, 0});
    return consumed(length);
  }
  if (leader || is_release(p)) return consumed(length);
  if (!intermediates.empty()) return consumed(length);
  switch (final_byte) {
    case '~': {
      if (p.at(0) == 27) return key(length, key_of_code(p.or_default(2, 0), 0, 0, p.or_default(1, 1)));
      const NumberedKey* k = numbered_key(p.at(0), ctx.dialect);
      if (!k) return consumed(length);
      return key(length, {k->scan_code, static_cast<std::uint8_t>(k->flags | modifier_flags(p.or_default(1, 1))), 0});
    }
    case '^': case '@': case '$': {  // rxvt: Ctrl, Ctrl-Shift, Shift
      const NumberedKey* k = numbered_key(p.at(0), ctx.dialect);
      if (!k) return consumed(length);
      std::uint8_t flags = k->flags | (final_byte == '$' ? shift_flag : final_byte == '^' ? key_flag::ctrl
                                                                                           : key_flag::ctrl | shift_flag);
      return key(length, {k->scan_code, flags, 0});
    }
    case 'u':
      return key(length, key_of_code(p.or_default(0, 0), p.at(0, 1) > 0 ? p.at(0, 1) : 0,
                                     p.at(0, 2) > 0 ? p.at(0, 2) : 0, p.or_default(1, 1)));
    case 'Z': return key(length, {scan::tab, static_cast<std::uint8_t>(shift_flag | modifier_flags(p.or_default(1, 1))), 0});
    default: break;
  }
  // CSI 1 ; mods X, or CSI mods X from older terminals.
  int modifiers = p.count >= 2 ? p.or_default(1, 1) : p.or_default(0, 1);
  if (final_byte >= 'a' && final_byte <= 'd')
    return key(length, letter_key(final_byte, rxvt_shifted_cursor_keys, std::size(rxvt_shifted_cursor_keys), modifiers));
  return key(length, letter_key(final_byte, letter_keys, std::size(letter_keys), modifiers));
}

bool is_final_byte(char c) { return c >= 0x40 && c <= 0x7E; }
bool is_parameter_byte(char c) { return c >= 0x30 && c <= 0x3F; }
bool is_intermediate_byte(char c) { return c >= 0x20 && c <= 0x2F; }
bool is_ss3_parameter_byte(char c) { return (c >= '0' && c <= '9') || c == ';'; }

// One more byte of an overlong sequence, read as csi_sequence and
// ss3_sequence read the same byte in the same part of a short one.
struct OverlongStep {
  bool is_in_sequence;  // consumed with it; otherwise it cut the sequence short
  OverlongPart rest;    // none once the sequence is over
};

OverlongStep next_overlong_byte(OverlongPart part, char c) {
  switch (part) {
    case OverlongPart::csi_parameters:
    case OverlongPart::csi_leader_parameters:
      if (is_parameter_byte(c)) return {true, part};
      if (c == '$' && part == OverlongPart::csi_parameters) return {true, OverlongPart::none};  // rxvt's final byte
      [[fallthrough]];
    case OverlongPart::csi_intermediates:
      if (is_intermediate_byte(c)) return {true, OverlongPart::csi_intermediates};
      return {is_final_byte(c), OverlongPart::none};
    case OverlongPart::ss3_parameters:
      if (is_ss3_parameter_byte(c)) return {true, part};
      return {is_final_byte(c), OverlongPart::none};
    case OverlongPart::none: break;
  }
  return {false, OverlongPart::none};
}

// ESC [ ... : the Linux console's ESC [ [ A-E, and CSI sequences in general.
Match csi_sequence(std::string_view in, const Context& ctx) {
  if (in[0] != esc) return not_mine();
  if (in.size() < 2) return ctx.is_final ? not_mine() : partial();
  if (in[1] != '[') return not_mine();
  if (in.size() == 2) return ctx.is_final ? not_mine() : partial();
  if (in[2] == '[') {
    if (in.size() == 3) return ctx.is_final ? consumed(3) : partial();
    if (!is_final_byte(in[3])) return consumed(3);
    if (in[3] >= 'A' && in[3] <= 'E') return key(4, {scan::function_key(1 + (in[3] - 'A')), 0, 0});
    return consumed(4);
  }
  std::size_t i = 2;
  char leader = 0;
  if (in[i] == '<' || in[i] == '=' || in[i] == '>' || in[i] == '?') leader = in[i++];
  std::size_t params_begin = i;
  while (i < in.size() && i < longest_sequence && is_parameter_byte(in[i])) ++i;
  std::size_t params_end = i;
  if (i >= longest_sequence)
    return overlong(i, leader ? OverlongPart::csi_leader_parameters : OverlongPart::csi_parameters);
  // rxvt ends a shifted key with '$', which is otherwise an intermediate.
  if (!leader && i < in.size() && in[i] == '$' && params_end > params_begin) {
    return interpret_csi(i + 1, 0, parse_params(in.substr(params_begin, params_end - params_begin)), {}, '$', ctx);
  }
  while (i < in.size() && i < longest_sequence && is_intermediate_byte(in[i])) ++i;
  if (i >= longest_sequence) return overlong(i, OverlongPart::csi_intermediates);
  if (i == in.size()) return ctx.is_final ? consumed(i) : partial();
  if (!is_final_byte(in[i])) return consumed(i);  // cut short by a byte that starts something else
  return interpret_csi(i + 1, leader, parse_params(in.substr(params_begin, params_end - params_begin)),
                       in.substr(params_end, i - params_end), in[i], ctx);
}

// ESC O [mods] X: F1-F4 and the cursor keys in application mode.
Match ss3_sequence(std::string_view in, const Context& ctx) {
  if (in[0] != esc) return not_mine();
  if (in.size() < 2) return ctx.is_final ? not_mine() : partial();
  if (in[1] != 'O') return not_mine();
  if (in.size() == 2) return ctx.is_final ? not_mine() : partial();
  std::size_t i = 2;
  while (i < in.size() && i < longest_sequence && is_ss3_parameter_byte(in[i])) ++i;
  if (i >= longest_sequence) return overlong(i, OverlongPart::ss3_parameters);
  if (i == in.size()) return ctx.is_final ? consumed(i) : partial();
  char final_byte = in[i];
  if (!is_final_byte(final_byte)) return consumed(i);
  Params p = parse_params(in.substr(2, i - 2));
  int modifiers = p.count >= 2 ? p.or_default(1, 1) : p.or_default(0, 1);
  if (final_byte == 'M') return key(i + 1, special_key(scan::enter, modifier_flags(modifiers)));
  if (final_byte >= 'a' && final_byte <= 'd')
    return key(i + 1, letter_key(final_byte, rxvt_ctrl_cursor_keys, std::size(rxvt_ctrl_cursor_keys), modifiers));
  return key(i + 1, letter_key(final_byte, letter_keys, std::size(letter_keys), modifiers));
}

// ESC followed by a key: that key with Alt.
Match alt_prefix(std::string_view in, const Context& ctx) {
  if (in[0] != esc || !ctx.allows_alt_prefix) return not_mine();
  if (in.size() < 2) return ctx.is_final ? not_mine() : partial();
  Context inner = ctx;
  inner.allows_alt_prefix = false;
  Match m = recognise(in.substr(1), inner);
  if (m.status != Status::complete) return m;
  // A reply is never typed with Alt: the Esc before it was a key of its own.
  if (m.event && std::holds_alternative<TerminalReply>(*m.event)) return not_mine();
  m.length += 1;
  if (!m.event) return m;
  // Alt takes the character away; a character without a PC key then names
  // no key at all.
  KeyPress k = with_alt(std::get<KeyPress>(*m.event));
  if (k.scan_code) {
    m.event = k;
  } else {
    m.event.reset();
  }
  return m;
}

// Esc alone, or followed by something that makes no Alt key of it.
Match lone_escape(std::string_view in, const Context& ctx) {
  if (in[0] != esc) return not_mine();
  if (in.size() == 1 && !ctx.is_final) return partial();
  return key(1, key_of_byte(0x1B));
}

// A UTF-8 encoded character (a key of a non-US layout); not an Alt key.
Match utf8_character(std::string_view in, const Context& ctx) {
  auto lead = static_cast<unsigned char>(in[0]);
  std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
  if (!length) return not_mine();
  char32_t cp = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= in.size()) return ctx.is_final ? not_mine() : partial();
    auto b = static_cast<unsigned char>(in[i]);
    if ((b & 0xC0) != 0x80) return not_mine();
    cp = cp << 6 | (b & 0x3F);
  }
  constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < smallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return not_mine();
  return key(length, {0, 0, char_code_of(cp)});
}

// A byte with its eighth bit set that is no UTF-8 character: Alt with the
// key of the lower seven bits.
Match eighth_bit_meta(std::string_view in, const Context&) {
  auto b = static_cast<unsigned char>(in[0]);
  if (b < 0x80) return not_mine();
  KeyPress k = key_of_byte(b & 0x7F);
  if (k.scan_code == scan::scroll_lock) return consumed(1);  // Alt-Ctrl-C is no Break
  return key(1, with_alt(k));
}

Match ascii_byte(std::string_view in, const Context&) {
  return key(1, key_of_byte(static_cast<unsigned char>(in[0])));
}

using Recogniser = Match (*)(std::string_view, const Context&);

// Tried in order; the first that does not answer `not_mine` decides.
constexpr Recogniser recognisers[] = {csi_sequence, ss3_sequence,    alt_prefix, lone_escape,
                                      utf8_character, eighth_bit_meta, ascii_byte};

Match recognise(std::string_view in, const Context& ctx) {
  for (Recogniser r : recognisers) {
    Match m = r(in, ctx);
    if (m.status != Status::not_mine) return m;
  }
  return consumed(1);
}

}  // namespace

KeyDialect dialect_for_term(std::string_view term) {
  return term == "linux" || term.starts_with("linux-") ? KeyDialect::linux_console : KeyDialect::general;
}

void InputDecoder::feed(std::string_view bytes, std::int64_t now_ms, std::vector<TerminalInput>& out) {
  advance(now_ms, out);
  if (bytes.empty()) return;
  pending_.append(bytes);
  last_input_ms_ = now_ms;
  decode(false, out);
}

void InputDecoder::advance(std::int64_t now_ms, std::vector<TerminalInput>& out) {
  if (now_ms < last_input_ms_ + escape_timeout_ms) return;
  if (!pending_.empty()) decode(true, out);
  overlong_part_ = OverlongPart::none;  // the rest of an overlong sequence would have come by now
}

std::optional<std::int64_t> InputDecoder::deadline_ms() const {
  if (pending_.empty() && overlong_part_ == OverlongPart::none) return std::nullopt;
  return last_input_ms_ + escape_timeout_ms;
}

void InputDecoder::decode(bool timed_out, std::vector<TerminalInput>& out) {
  std::size_t pos = 0;
  while (pos < pending_.size()) {
    if (overlong_part_ != OverlongPart::none) {
      OverlongStep step = next_overlong_byte(overlong_part_, pending_[pos]);
      overlong_part_ = step.rest;
      if (step.is_in_sequence) ++pos;
      continue;
    }
    Match m = recognise(std::string_view(pending_).substr(pos), Context{timed_out, dialect_, true});
    if (m.status == Status::partial) break;
    if (m.event) out.push_back(*m.event);
    overlong_part_ = m.rest;
    pos += m.length > 0 ? m.length : 1;
  }
  pending_.erase(0, pos);
}

}  // namespace corvale
