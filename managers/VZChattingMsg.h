#pragma once
// One received chat message as the conversation code keeps it: header time,
// sender and receiver, the chat-message XML of one message and its text type.
// Held through TVZChattingMsgRefer. Plain data, any thread.

#include "VZContact.h"

#include <cstdint>
#include <string>

class CVZChattingMsg
{
public:
    int32_t time = 0; // seconds since 1970, from the command header
    CVZContact::SVZContactKey sender;
    CVZContact::SVZContactKey receiver;
    std::string text;
    int32_t textType = 1;
};
