#pragma once

// The tagged commands of the clerk session (the file-transfer commands live
// elsewhere). Each class writes and reads its body, and some an extension,
// inside the frame of CVZUserCommand. Building constructors draw a sequence;
// parse constructors leave isParsed() false when the tag differs or the body
// cannot be read.

#include "VZUserCommand.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// "CLESIGN": a visitor came to a web site. Written in one run (body, web site
// id, four texts) with trailer version 2; a reader takes the four body fields
// as body and the rest as the extension of the trailer's version.
class CVZVisitorSignInNotifyCommand : public CVZUserCommand
{
public:
    static constexpr const char* kTag = "CLESIGN";

    CVZVisitorSignInNotifyCommand();
    CVZVisitorSignInNotifyCommand(const void* data, int length);
    ~CVZVisitorSignInNotifyCommand() override;

    int bodySize() const override;
    int decodeBody(const uint8_t* data, int length) override;
    int encodeBody(uint8_t* out) const override;
    int extensionSize() const override;
    int32_t extensionVersion() const override;
    int decodeExtension(const uint8_t* data, int length, int32_t version) override;

    int32_t visitorId() const { return m_visitorId; }
    void setVisitorId(int32_t id) { m_visitorId = id; }
    const std::string& referrer() const { return m_referrer; }
    void setReferrer(std::string text) { m_referrer = std::move(text); }
    const std::string& secondText() const { return m_secondText; }
    void setSecondText(std::string text) { m_secondText = std::move(text); }
    uint32_t signInValue() const { return m_signInValue; }
    void setSignInValue(uint32_t value) { m_signInValue = value; }
    uint32_t webSiteId() const { return m_webSiteId; }
    void setWebSiteId(uint32_t id) { m_webSiteId = id; }
    // XML-RPC value texts.
    const std::string& visitorInfoText() const { return m_visitorInfo; }
    void setVisitorInfoText(std::string text) { m_visitorInfo = std::move(text); }
    const std::string& visitorStateText() const { return m_visitorState; }
    void setVisitorStateText(std::string text) { m_visitorState = std::move(text); }
    const std::string& webRecordText() const { return m_webRecord; }
    void setWebRecordText(std::string text) { m_webRecord = std::move(text); }
    const std::string& visitCountText() const { return m_visitCount; }
    void setVisitCountText(std::string text) { m_visitCount = std::move(text); }

private:
    int32_t m_visitorId = 0;
    std::string m_referrer;
    std::string m_secondText;
    uint32_t m_signInValue = 0;
    uint32_t m_webSiteId = 0;
    std::string m_visitorInfo;
    std::string m_visitorState;
    std::string m_webRecord;
    std::string m_visitCount;
};

// "CLEINVIT": the clerk invites a visitor to a conversation. Empty body.
class CVZClerkInviteNotifyCommand : public CVZUserCommand
{
public:
    static constexpr const char* kTag = "CLEINVIT";

    CVZClerkInviteNotifyCommand();
    CVZClerkInviteNotifyCommand(const void* data, int length);
    ~CVZClerkInviteNotifyCommand() override;
};

// "CLEFILET": a file offered for download by its address. Texts are UTF-8.
class CVZClerkFileTransmitNotifyCommand : public CVZUserCommand
{
public:
    static constexpr const char* kTag = "CLEFILET";

    CVZClerkFileTransmitNotifyCommand();
    CVZClerkFileTransmitNotifyCommand(const void* data, int length);
    ~CVZClerkFileTransmitNotifyCommand() override;

    int bodySize() const override;
    int decodeBody(const uint8_t* data, int length) override;
    int encodeBody(uint8_t* out) const override;

    const std::string& fileUrl() const { return m_fileUrl; }
    void setFileUrl(std::string url) { m_fileUrl = std::move(url); }
    const std::string& fileName() const { return m_fileName; }
    void setFileName(std::string name) { m_fileName = std::move(name); }

private:
    std::string m_fileUrl;
    std::string m_fileName;
};

// "TRANCLER": a visitor handed from one clerk to another. Only the ids travel;
// read back, the visitor is (1, id) and the clerks (0, id).
class CVZTransferClerkNotifyCommand : public CVZUserCommand
{
public:
    static constexpr const char* kTag = "TRANCLER";

    CVZTransferClerkNotifyCommand();
    CVZTransferClerkNotifyCommand(const void* data, int length);
    ~CVZTransferClerkNotifyCommand() override;

    int bodySize() const override;
    int decodeBody(const uint8_t* data, int length) override;
    int encodeBody(uint8_t* out) const override;

    const SVZContactKey& visitor() const { return m_visitor; }
    void setVisitor(const SVZContactKey& key) { m_visitor = key; }
    const SVZContactKey& handingClerk() const { return m_handingClerk; }
    void setHandingClerk(const SVZContactKey& key) { m_handingClerk = key; }
    const SVZContactKey& receivingClerk() const { return m_receivingClerk; }
    void setReceivingClerk(const SVZContactKey& key) { m_receivingClerk = key; }
    const std::string& reason() const { return m_reason; }
    void setReason(std::string text) { m_reason = std::move(text); }
    // -1 when not set, and when the sender left it out.
    int32_t transferKind() const { return m_transferKind; }
    void setTransferKind(int32_t kind) { m_transferKind = kind; }

private:
    SVZContactKey m_visitor{1, 0};
    SVZContactKey m_handingClerk{0, 0};
    SVZContactKey m_receivingClerk{0, 0};
    std::string m_reason;
    int32_t m_transferKind = -1;
};

// "CLESTATU": the state of a visitor or clerk changed.
class CVZStatusNotifyCommand : public CVZUserCommand
{
public:
    static constexpr const char* kTag = "CLESTATU";

    CVZStatusNotifyCommand();
    CVZStatusNotifyCommand(const void* data, int length);
    ~CVZStatusNotifyCommand() override;

    int bodySize() const override;
    int decodeBody(const uint8_t* data, int length) override;
    int encodeBody(uint8_t* out) const override;

    uint32_t state() const { return m_state; }
    void setState(uint32_t state) { m_state = state; }
    const SVZContactKey& contact() const { return m_contact; }
    void setContact(const SVZContactKey& key) { m_contact = key; }

private:
    uint32_t m_state = 0;
    SVZContactKey m_contact{0, 0};
};

// "INPUTCLE": the text a visitor is typing.
class CVZInputContentNotifyCommand : public CVZUserCommand
{
public:
    static constexpr const char* kTag = "INPUTCLE";

    CVZInputContentNotifyCommand();
    CVZInputContentNotifyCommand(const void* data, int length);
    ~CVZInputContentNotifyCommand() override;

    int bodySize() const override;
    int decodeBody(const uint8_t* data, int length) override;
    int encodeBody(uint8_t* out) const override;

    const std::string& content() const { return m_content; }
    void setContent(std::string text) { m_content = std::move(text); }

private:
    std::string m_content;
};

// "CLECLOSE": the clerk ended the conversation. Empty body.
class CVZVistorCloseNotifyCommand : public CVZUserCommand
{
public:
    static constexpr const char* kTag = "CLECLOSE";

    CVZVistorCloseNotifyCommand();
    CVZVistorCloseNotifyCommand(const void* data, int length);
    ~CVZVistorCloseNotifyCommand() override;
};

// "INVIREPY": a visitor answered an invitation.
class CVZInviteReplyNotifyCommand : public CVZUserCommand
{
public:
    static constexpr const char* kTag = "INVIREPY";

    CVZInviteReplyNotifyCommand();
    CVZInviteReplyNotifyCommand(const void* data, int length);
    ~CVZInviteReplyNotifyCommand() override;

    int bodySize() const override;
    int decodeBody(const uint8_t* data, int length) override;
    int encodeBody(uint8_t* out) const override;

    uint32_t reply() const { return m_reply; }
    void setReply(uint32_t reply) { m_reply = reply; }

private:
    uint32_t m_reply = 0;
};

// The body of one visitor id shared by the session notices.
class CVZVisitorIdCommand : public CVZUserCommand
{
public:
    int bodySize() const override { return 4; }
    int decodeBody(const uint8_t* data, int length) override;
    int encodeBody(uint8_t* out) const override;

    int32_t visitorId() const { return m_visitorId; }
    void setVisitorId(int32_t id) { m_visitorId = id; }

protected:
    explicit CVZVisitorIdCommand(const char* tag) : CVZUserCommand(tag) {}
    CVZVisitorIdCommand(const void* data, int length) : CVZUserCommand(data, length) {}

private:
    int32_t m_visitorId = 0;
};

// "SESSCLOS": a visitor's session closed.
class CVZVisitorSessionCloseNotifyCommand : public CVZVisitorIdCommand
{
public:
    static constexpr const char* kTag = "SESSCLOS";

    CVZVisitorSessionCloseNotifyCommand();
    CVZVisitorSessionCloseNotifyCommand(const void* data, int length);
    ~CVZVisitorSessionCloseNotifyCommand() override;
};

// "SESSOPEN": a visitor asks for a conversation again.
class CVZVisitorSessionReOpenNotifyCommand : public CVZVisitorIdCommand
{
public:
    static constexpr const char* kTag = "SESSOPEN";

    CVZVisitorSessionReOpenNotifyCommand();
    CVZVisitorSessionReOpenNotifyCommand(const void* data, int length);
    ~CVZVisitorSessionReOpenNotifyCommand() override;
};

// "SDTXTMSG": one chat message as a short text, with the text type as the
// version-1 extension.
class CVZCMDSendTextMessageBase : public CVZUserCommand
{
public:
    static constexpr const char* kTag = "SDTXTMSG";

    CVZCMDSendTextMessageBase();
    explicit CVZCMDSendTextMessageBase(std::string text);
    CVZCMDSendTextMessageBase(const CVZCMDSendTextMessageBase& other) = default;
    CVZCMDSendTextMessageBase& operator=(const CVZCMDSendTextMessageBase& other) = default;
    CVZCMDSendTextMessageBase(const void* data, int length);

    int bodySize() const override;
    int decodeBody(const uint8_t* data, int length) override;
    int encodeBody(uint8_t* out) const override;
    int extensionSize() const override;
    int32_t extensionVersion() const override;
    int decodeExtension(const uint8_t* data, int length, int32_t version) override;
    int encodeExtension(uint8_t* out) const override;

    const std::string& text() const { return m_text; }
    // A short text carries at most 65 535 bytes: a longer text is cut there,
    // at the start of the character that would be split.
    void setText(std::string text);
    uint16_t textLength() const { return static_cast<uint16_t>(m_text.size()); }
    uint32_t textType() const { return m_textType; }
    void setTextType(uint32_t type) { m_textType = type; }

private:
    std::string m_text;
    uint32_t m_textType = 1;
};

class CVZCMDSendTextMessage : public CVZCMDSendTextMessageBase
{
public:
    CVZCMDSendTextMessage() = default;
    explicit CVZCMDSendTextMessage(std::string text) : CVZCMDSendTextMessageBase(std::move(text)) {}
    CVZCMDSendTextMessage(const CVZCMDSendTextMessage& other) = default;
    CVZCMDSendTextMessage& operator=(const CVZCMDSendTextMessage& other) = default;
    CVZCMDSendTextMessage(const void* data, int length) : CVZCMDSendTextMessageBase(data, length) {}
};

// "OCBIPCCF": the process-binding handshake between local processes. Its two
// numbers are in the machine's order (little-endian), unlike every other body.
class CVZCMDBindProcessConfirm : public CVZUserCommand
{
public:
    static constexpr const char* kTag = "OCBIPCCF";

    CVZCMDBindProcessConfirm();
    CVZCMDBindProcessConfirm(const void* data, int length);

    int bodySize() const override;
    int decodeBody(const uint8_t* data, int length) override;
    int encodeBody(uint8_t* out) const override;

    uint32_t processId() const { return m_processId; }
    void setProcessId(uint32_t pid) { m_processId = pid; }
    // UTF-8.
    const std::string& windowName() const { return m_windowName; }
    void setWindowName(std::string name) { m_windowName = std::move(name); }

private:
    uint32_t m_processId = 0;
    std::string m_windowName;
};

// "ASSIA"
class CVZAssistantAddMemberCommand : public CVZValuePairCommand
{
public:
    static constexpr const char* kTag = "ASSIA";

    CVZAssistantAddMemberCommand();
    CVZAssistantAddMemberCommand(const void* data, int length);
    ~CVZAssistantAddMemberCommand() override;

    int bodySize() const override;
    int decodeBody(const uint8_t* data, int length) override;
    int encodeBody(uint8_t* out) const override;

    const std::string& text() const { return m_text; }
    void setText(std::string text) { m_text = std::move(text); }

private:
    std::string m_text;
};

// "ASSIAN"
class CVZAssistantAddMemberNotifyCommand : public CVZValuePairCommand
{
public:
    static constexpr const char* kTag = "ASSIAN";

    CVZAssistantAddMemberNotifyCommand();
    CVZAssistantAddMemberNotifyCommand(const void* data, int length);
    ~CVZAssistantAddMemberNotifyCommand() override;
};

// "ASSIR"
class CVZAssistantRemoveMemberCommand : public CVZValuePairCommand
{
public:
    static constexpr const char* kTag = "ASSIR";

    CVZAssistantRemoveMemberCommand();
    CVZAssistantRemoveMemberCommand(const void* data, int length);
    ~CVZAssistantRemoveMemberCommand() override;
};

// "ASSIRN"
class CVZAssistantRemoveMemberNotifyCommand : public CVZValuePairCommand
{
public:
    static constexpr const char* kTag = "ASSIRN";

    CVZAssistantRemoveMemberNotifyCommand();
    CVZAssistantRemoveMemberNotifyCommand(const void* data, int length);
    ~CVZAssistantRemoveMemberNotifyCommand() override;
};

// One member of an "ASSICHEL" list: a clerk.
struct CVZAssistMemberInfo
{
    bool isFirst = false; // only the first member of a list read from the wire
    CVZContact::SVZContactKey key{0, 0};
};

// "ASSICHEL": a value and a list of member clerk ids.
class CVZAssistantCheckoutMemberListCommand : public CVZUserCommand
{
public:
    static constexpr const char* kTag = "ASSICHEL";

    CVZAssistantCheckoutMemberListCommand();
    CVZAssistantCheckoutMemberListCommand(const void* data, int length);
    ~CVZAssistantCheckoutMemberListCommand() override;

    int bodySize() const override;
    int decodeBody(const uint8_t* data, int length) override;
    int encodeBody(uint8_t* out) const override;

    uint32_t value() const { return m_value; }
    void setValue(uint32_t value) { m_value = value; }
    const std::vector<CVZAssistMemberInfo>& members() const { return m_members; }
    void setMembers(std::vector<CVZAssistMemberInfo> members) { m_members = std::move(members); }

private:
    uint32_t m_value = 0;
    std::vector<CVZAssistMemberInfo> m_members;
};
