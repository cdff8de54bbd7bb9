// What the terminal can do, learnt from its replies to three queries sent
// at start: the status of the synchronized-update mode (DECRQM 2026), the
// progressive keyboard protocol's flags (CSI ? u) and the primary device
// attributes (CSI c).
//
// Terminals answer in order, and every terminal worth the name answers the
// device attributes, so a keyboard-flags reply before that answer means the
// progressive protocol is there. Without it the program asks for xterm's
// modifyOtherKeys, which terminals that lack it ignore; a terminal that does
// not answer within `answer_timeout_ms` is treated the same way, and a
// late answer can still switch it to the progressive protocol. The probe
// also counts device-attributes queries and answers, so that the end of the
// run can wait for every reply still on its way; answers beyond the
// queries asked (typed, or meant for another program) are not counted.
// Pure: fed replies and times in milliseconds.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "services/terminal/input_decoder.h"

namespace corvale {

enum class KeyProtocol { undecided, progressive, modify_other_keys };

class CapabilityProbe {
 public:
  static constexpr std::int64_t answer_timeout_ms = 500;
  static constexpr std::string_view queries = "\x1b[?2026$p\x1b[?u\x1b[c";
  static constexpr std::string_view device_attributes_query = "\x1b[c";

  // The queries were sent at `now_ms`.
  void start(std::int64_t now_ms);
  void take(const TerminalReply& reply);
  // Decides for modifyOtherKeys once the time for an answer is up.
  void advance(std::int64_t now_ms);
  // When the time for an answer runs out; none once decided.
  std::optional<std::int64_t> deadline_ms() const;

  KeyProtocol protocol() const { return protocol_; }
  bool has_synchronized_output() const { return has_synchronized_output_; }

  // The terminal has answered a device-attributes query.
  bool answers_queries() const { return answered_ > 0; }
  // Another device-attributes query was sent.
  void note_device_attributes_query() { ++asked_; }
  // Device-attributes queries whose answer has not arrived.
  int unanswered() const { return asked_ - answered_; }
  // The start queries may still be answered: sent less than the answer
  // time before `now_ms` and not answered yet.
  bool may_still_answer(std::int64_t now_ms) const;

 private:
  KeyProtocol protocol_ = KeyProtocol::undecided;
  bool has_synchronized_output_ = false;
  bool has_keyboard_flags_ = false;
  std::int64_t started_ms_ = 0;
  int asked_ = 0;
  int answered_ = 0;
};

}  // namespace corvale
