/*
 * Drives a CapabilityProbe with hand-made replies and times in milliseconds, and checks what it
 * concludes about the key protocol, synchronized output and queries still open. Each probe is
 * started first, then given replies through take or the passing of time through advance, so the
 * tests need neither a terminal nor a wait.
 */
#include "services/terminal/capability_probe.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

const TerminalReply flags{ReplyKind::keyboard_flags, 0, 0};
const TerminalReply attributes{ReplyKind::device_attributes, 0, 0};
TerminalReply sync_status(int value) { return {ReplyKind::mode_status, 2026, value}; }

// The attributes reply closes the question: flags count when they come before it, and no longer
// change the protocol when they come after it.
TEST(CapabilityProbe, ProtocolFollowsTheOrderOfTheReplies) {
  const struct {
    const char* name;
    std::vector<TerminalReply> replies;
    KeyProtocol expected;
  } cases[] = {
      {"flags before attributes", {flags, attributes}, KeyProtocol::progressive},
      {"attributes alone", {attributes}, KeyProtocol::modify_other_keys},
      {"flags only after attributes", {attributes, flags}, KeyProtocol::modify_other_keys},
      {"nothing yet", {}, KeyProtocol::undecided},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CapabilityProbe p;
    p.start(0);
    for (const TerminalReply& r : c.replies) p.take(r);
    EXPECT_EQ(p.protocol(), c.expected);
  }
}

TEST(CapabilityProbe, SilenceFallsBackAndALateAnswerStillCounts) {
  CapabilityProbe p;
  p.start(1000);
  ASSERT_EQ(p.deadline_ms(), 1000 + CapabilityProbe::answer_timeout_ms);
  // One millisecond before the deadline nothing is decided; at the deadline itself the fallback
  // applies.
  p.advance(1000 + CapabilityProbe::answer_timeout_ms - 1);
  EXPECT_EQ(p.protocol(), KeyProtocol::undecided);
  EXPECT_TRUE(p.may_still_answer(1000 + CapabilityProbe::answer_timeout_ms - 1));
  p.advance(1000 + CapabilityProbe::answer_timeout_ms);
  EXPECT_EQ(p.protocol(), KeyProtocol::modify_other_keys);
  EXPECT_FALSE(p.deadline_ms());
  EXPECT_FALSE(p.answers_queries());
  EXPECT_FALSE(p.may_still_answer(1000 + CapabilityProbe::answer_timeout_ms));
  // The fallback came from silence, not from an attributes reply, so flags arriving now still
  // replace it.
  p.take(flags);
  p.take(attributes);
  EXPECT_EQ(p.protocol(), KeyProtocol::progressive);
  EXPECT_TRUE(p.answers_queries());
}

// In a mode report 0 means the mode is not recognized and 4 that it is permanently reset, so
// neither offers synchronized output.
TEST(CapabilityProbe, SynchronizedOutputWhereTheModeIsKnown) {
  const struct {
    int value;
    bool expected;
  } cases[] = {{0, false}, {1, true}, {2, true}, {3, true}, {4, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    CapabilityProbe p;
    p.start(0);
    p.take(sync_status(c.value));
    EXPECT_EQ(p.has_synchronized_output(), c.expected);
  }
}

// Starting counts as one query, so the count runs 1, 0, 1, 0.
TEST(CapabilityProbe, CountsAttributeQueriesStillUnanswered) {
  CapabilityProbe p;
  p.start(0);
  EXPECT_EQ(p.unanswered(), 1);
  p.take(attributes);
  p.note_device_attributes_query();
  EXPECT_EQ(p.unanswered(), 1);
  p.take(attributes);
  EXPECT_EQ(p.unanswered(), 0);
}

}  // namespace
}  // namespace corvale
