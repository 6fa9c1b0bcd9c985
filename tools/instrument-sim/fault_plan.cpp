/*
 * Alters replies according to a list of fault rules. Shape counts the replies for each command,
 * passes the reply through the rules that are due for that number, and returns the bytes together
 * with a delay and a flag for the device to vanish. The counts in m_replies last from call to
 * call, so the order of replies decides which are hit.
 */
#include "instrument-sim/fault_plan.h"

// Standard
#include <algorithm>

namespace sim {

namespace {

constexpr std::uint32_t DEFAULT_GARBAGE_BYTES = 3;
// Past the 2000 ms that most exchanges allow.
constexpr std::chrono::milliseconds DEFAULT_LATENESS{2500};

// Reply numbers start at 1. With skip 2 and times 1 only reply 3 is hit; times 0 means every reply
// after the skipped ones.
bool IsDue(const FaultRule& rule, std::uint32_t replyNumber) {
    if (replyNumber <= rule.skip) return false;
    return rule.times == 0 || replyNumber <= rule.skip + rule.times;
}

}  // namespace

CFaultPlan::CFaultPlan(std::vector<FaultRule> rules) : m_rules(std::move(rules)) {}

ShapedReply CFaultPlan::Shape(protocol::Command command, std::vector<std::uint8_t> reply) {
    // Counted before the rules are looked at, so replies that stay unaltered use up skip and times
    // too.
    const std::uint32_t replyNumber = ++m_replies[static_cast<std::size_t>(command)];
    ShapedReply shaped{std::move(reply)};
    // Rules apply in list order, each to the result of the one before: garbage after silent still
    // sends the garbage bytes.
    for (const FaultRule& rule : m_rules) {
        if (rule.command != command || !IsDue(rule, replyNumber)) continue;
        std::vector<std::uint8_t>& bytes = shaped.bytes;
        switch (rule.kind) {
        case FaultKind::Silent:
            bytes.clear();
            break;
        case FaultKind::WrongAcknowledge:
            if (!bytes.empty()) {
                // Without an amount all bits are inverted, which is certain to differ from the
                // right byte.
                bytes.front() = rule.amount ? static_cast<std::uint8_t>(*rule.amount)
                                            : static_cast<std::uint8_t>(~bytes.front());
            }
            break;
        case FaultKind::Garbage:
            bytes.insert(bytes.end(), rule.amount.value_or(DEFAULT_GARBAGE_BYTES), GARBAGE_BYTE);
            break;
        case FaultKind::Late:
            // Adds up when several late rules are due.
            shaped.delay += rule.amount ? std::chrono::milliseconds{*rule.amount} : DEFAULT_LATENESS;
            break;
        case FaultKind::CutShort:
            // Drops the last byte by default. The minimum keeps a large amount from lengthening
            // the reply.
            bytes.resize(std::min<std::size_t>(bytes.size(), rule.amount.value_or(
                                                                 bytes.empty() ? 0 : bytes.size() - 1)));
            break;
        case FaultKind::Vanish:
            // Half the reply by default, so 4 bytes of 8 are left before the device goes.
            bytes.resize(std::min<std::size_t>(bytes.size(), rule.amount.value_or(bytes.size() / 2)));
            shaped.vanishAfter = true;
            break;
        }
    }
    return shaped;
}

}  // namespace sim
