#pragma once
// One received chat message as the conversation code keeps it: header time,
// sender and receiver, the chat-message XML of one message and its text type.
// Held through TVZChattingMsgRefer. Plain data, any thread.

#include "VZContact.h"

#include <cstdint>
#include <string>

// Base of the message records: two flags, 1 and 0 from construction on,
// which nothing tests yet.
class CVZMsgBase
{
public:
    virtual ~CVZMsgBase() = default;
    uint8_t firstFlag = 1;
    uint8_t secondFlag = 0;
};

class CVZChattingMsg : public CVZMsgBase
{
public:
    int32_t time = 0; // seconds since 1970, from the command header
    CVZContact::SVZContactKey sender;
    CVZContact::SVZContactKey receiver;
    std::string text;
    int32_t textType = 1;
};
