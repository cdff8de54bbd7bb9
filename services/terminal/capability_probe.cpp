/*
 * Settles the key protocol from replies and clock readings: start opens the answer window, take
 * records replies, and advance decides if the window closes first.
 */
#include "services/terminal/capability_probe.h"

namespace corvale {

void CapabilityProbe::start(std::int64_t now_ms) {
  started_ms_ = now_ms;
  ++asked_;
}

void CapabilityProbe::take(const TerminalReply& reply) {
  switch (reply.kind) {
    case ReplyKind::mode_status:
      // In a DECRQM reply, 0 means an unknown mode and 4 one permanently reset, so neither counts
      // as support.
      if (reply.mode == 2026) has_synchronized_output_ = reply.value == 1 || reply.value == 2 || reply.value == 3;
      break;
    case ReplyKind::keyboard_flags:
      if (answered_ == 0) has_keyboard_flags_ = true;
      break;
    case ReplyKind::device_attributes:
      // An answer beyond the queries asked was typed or answers someone
      // else's query; counting it would leave an answer of ours unawaited.
      if (answered_ == asked_) break;
      // Only the first answer decides, replacing any choice advance made on timeout; this is why
      // flags arriving later are ignored above.
      if (++answered_ == 1) protocol_ = has_keyboard_flags_ ? KeyProtocol::progressive : KeyProtocol::modify_other_keys;
      break;
  }
}

void CapabilityProbe::advance(std::int64_t now_ms) {
  if (protocol_ == KeyProtocol::undecided && now_ms >= started_ms_ + answer_timeout_ms)
    protocol_ = KeyProtocol::modify_other_keys;
}

std::optional<std::int64_t> CapabilityProbe::deadline_ms() const {
  if (protocol_ != KeyProtocol::undecided) return std::nullopt;
  return started_ms_ + answer_timeout_ms;
}

bool CapabilityProbe::may_still_answer(std::int64_t now_ms) const {
  // Before start, started_ms_ is 0, so without the asked_ test times below 500 would give true.
  return answered_ == 0 && asked_ > 0 && now_ms < started_ms_ + answer_timeout_ms;
}

}  // namespace corvale
