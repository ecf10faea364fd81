#pragma once
// Codes the clerk module, the command reception and the conversation
// operations share: contact kinds, visitor states, talking statuses of the
// conversation list and the kinds of chat-log tips.

#include "VZContact.h"

#include <string>

namespace vzclerk {

constexpr int kClerkKind = CVZContact::KindClerk;
constexpr int kVisitorKind = CVZContact::KindVisitor;

constexpr int kStateBrowsing = 1;
constexpr int kStateTalking = 2;

constexpr int kTalkSeen = 0;
constexpr int kTalkDialogueRequest = 1;
constexpr int kTalkMessage = 2;
constexpr int kTalkTransfer = 3;

constexpr int kTipNotice = 0;
constexpr int kTipFailure = 2;

// "<text>(<code>)。", the form of every failure tip that carries a code.
inline std::string withCode(const char* text, int code)
{
    return std::string(text) + "(" + std::to_string(code) + ")。";
}

} // namespace vzclerk
