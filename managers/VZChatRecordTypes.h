#pragma once
// Plain values of the chat-record management that its callers hand in or
// read: the clerk's handling of one conversation (from the conversation-
// handling dialog) and one chat type (classification) of a web site. Any
// thread.

#include <cstdint>
#include <string>

struct SVZChatDealInfo
{
    int32_t recordId = -1;   // server id of the uploaded chat record; -1 while unknown
    int32_t chatTypeId = -1; // -1 unclassified
    int32_t clerkId = -1;    // the handling clerk
    int32_t dealStatus = -1; // -1 not set
    std::string remark;      // UTF-8
};

struct SVZChatTypeItem
{
    int32_t id = -1;
    std::string name; // UTF-8
    int32_t websiteId = -1;
};
