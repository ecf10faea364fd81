#include "VZClerkCommands.h"

#include "VZCommandFields.h"

using vzcmd::CVZFieldReader;
using vzcmd::CVZFieldWriter;
using vzcmd::longTextSize;
using vzcmd::shortTextSize;

// ---------------------------------------------------------------- "CLESIGN"

CVZVisitorSignInNotifyCommand::CVZVisitorSignInNotifyCommand() : CVZUserCommand(kTag)
{
}

CVZVisitorSignInNotifyCommand::CVZVisitorSignInNotifyCommand(const void* data, int length)
    : CVZUserCommand(data, length)
{
    parseTagged(data, length, kTag);
}

CVZVisitorSignInNotifyCommand::~CVZVisitorSignInNotifyCommand() = default;

int CVZVisitorSignInNotifyCommand::bodySize() const
{
    return 4 + longTextSize(m_referrer) + longTextSize(m_secondText) + 4 + 4 + longTextSize(m_visitorInfo) +
           longTextSize(m_visitorState) + longTextSize(m_webRecord) + longTextSize(m_visitCount);
}

int CVZVisitorSignInNotifyCommand::decodeBody(const uint8_t* data, int length)
{
    CVZFieldReader in(data, length);
    if (!in.readI32(m_visitorId) || !in.readLongText(m_referrer) || !in.readLongText(m_secondText) ||
        !in.readU32(m_signInValue))
        return -1;
    return in.used();
}

// The version-2 extension goes out as part of the body; see the class comment.
int CVZVisitorSignInNotifyCommand::encodeBody(uint8_t* out) const
{
    CVZFieldWriter w(out);
    w.putU32(static_cast<uint32_t>(m_visitorId));
    w.putLongText(m_referrer);
    w.putLongText(m_secondText);
    w.putU32(m_signInValue);
    w.putU32(m_webSiteId);
    w.putLongText(m_visitorInfo);
    w.putLongText(m_visitorState);
    w.putLongText(m_webRecord);
    w.putLongText(m_visitCount);
    return w.written();
}

int CVZVisitorSignInNotifyCommand::extensionSize() const
{
    return 0;
}

int32_t CVZVisitorSignInNotifyCommand::extensionVersion() const
{
    return 2;
}

int CVZVisitorSignInNotifyCommand::decodeExtension(const uint8_t* data, int length, int32_t version)
{
    if (version <= 0)
        return 0;
    CVZFieldReader in(data, length);
    if (!in.readU32(m_webSiteId))
        return -1;
    if (version == 1)
        return in.used();
    // The four texts are taken together or not at all.
    std::string info, state, record, count;
    if (!in.readLongText(info) || !in.readLongText(state) || !in.readLongText(record) ||
        !in.readLongText(count))
        return -1;
    m_visitorInfo = std::move(info);
    m_visitorState = std::move(state);
    m_webRecord = std::move(record);
    m_visitCount = std::move(count);
    return in.used();
}

// ---------------------------------------------------------------- "CLEINVIT"

CVZClerkInviteNotifyCommand::CVZClerkInviteNotifyCommand() : CVZUserCommand(kTag)
{
}

CVZClerkInviteNotifyCommand::CVZClerkInviteNotifyCommand(const void* data, int length)
    : CVZUserCommand(data, length)
{
    parseTagged(data, length, kTag);
}

CVZClerkInviteNotifyCommand::~CVZClerkInviteNotifyCommand() = default;

// ---------------------------------------------------------------- "CLEFILET"

CVZClerkFileTransmitNotifyCommand::CVZClerkFileTransmitNotifyCommand() : CVZUserCommand(kTag)
{
}

CVZClerkFileTransmitNotifyCommand::CVZClerkFileTransmitNotifyCommand(const void* data, int length)
    : CVZUserCommand(data, length)
{
    parseTagged(data, length, kTag);
}

CVZClerkFileTransmitNotifyCommand::~CVZClerkFileTransmitNotifyCommand() = default;

int CVZClerkFileTransmitNotifyCommand::bodySize() const
{
    return longTextSize(m_fileUrl) + longTextSize(m_fileName);
}

int CVZClerkFileTransmitNotifyCommand::decodeBody(const uint8_t* data, int length)
{
    CVZFieldReader in(data, length);
    if (!in.readLongText(m_fileUrl) || !in.readLongText(m_fileName))
        return -1;
    return in.used();
}

int CVZClerkFileTransmitNotifyCommand::encodeBody(uint8_t* out) const
{
    CVZFieldWriter w(out);
    w.putLongText(m_fileUrl);
    w.putLongText(m_fileName);
    return w.written();
}

// ---------------------------------------------------------------- "TRANCLER"

CVZTransferClerkNotifyCommand::CVZTransferClerkNotifyCommand() : CVZUserCommand(kTag)
{
}

CVZTransferClerkNotifyCommand::CVZTransferClerkNotifyCommand(const void* data, int length)
    : CVZUserCommand(data, length)
{
    parseTagged(data, length, kTag);
}

CVZTransferClerkNotifyCommand::~CVZTransferClerkNotifyCommand() = default;

int CVZTransferClerkNotifyCommand::bodySize() const
{
    return 12 + longTextSize(m_reason) + 4;
}

int CVZTransferClerkNotifyCommand::decodeBody(const uint8_t* data, int length)
{
    CVZFieldReader in(data, length);
    int32_t visitor, handing, receiving;
    if (!in.readI32(visitor) || !in.readI32(handing) || !in.readI32(receiving) || !in.readLongText(m_reason))
        return -1;
    m_visitor = SVZContactKey(1, visitor);
    m_handingClerk = SVZContactKey(0, handing);
    m_receivingClerk = SVZContactKey(0, receiving);
    // Older senders end the body after the reason; the frame's trailer that
    // then follows is not a transfer kind.
    const uint8_t* next = in.position();
    const bool onlyTrailer =
        in.remaining() == static_cast<size_t>(kTrailerSize) && next[0] == 'V' && next[1] == 'Z';
    if (onlyTrailer || !in.readI32(m_transferKind))
        m_transferKind = -1;
    return in.used();
}

int CVZTransferClerkNotifyCommand::encodeBody(uint8_t* out) const
{
    CVZFieldWriter w(out);
    w.putU32(static_cast<uint32_t>(m_visitor.id));
    w.putU32(static_cast<uint32_t>(m_handingClerk.id));
    w.putU32(static_cast<uint32_t>(m_receivingClerk.id));
    w.putLongText(m_reason);
    w.putU32(static_cast<uint32_t>(m_transferKind));
    return w.written();
}

// ---------------------------------------------------------------- "CLESTATU"

CVZStatusNotifyCommand::CVZStatusNotifyCommand() : CVZUserCommand(kTag)
{
}

CVZStatusNotifyCommand::CVZStatusNotifyCommand(const void* data, int length) : CVZUserCommand(data, length)
{
    parseTagged(data, length, kTag);
}

CVZStatusNotifyCommand::~CVZStatusNotifyCommand() = default;

int CVZStatusNotifyCommand::bodySize() const
{
    return 12;
}

int CVZStatusNotifyCommand::decodeBody(const uint8_t* data, int length)
{
    CVZFieldReader in(data, length);
    uint32_t state;
    int32_t id, kind;
    if (!in.readU32(state) || !in.readI32(id) || !in.readI32(kind))
        return -1;
    m_state = state;
    m_contact = SVZContactKey(kind, id);
    return in.used();
}

int CVZStatusNotifyCommand::encodeBody(uint8_t* out) const
{
    CVZFieldWriter w(out);
    w.putU32(m_state);
    w.putU32(static_cast<uint32_t>(m_contact.id));
    w.putU32(static_cast<uint32_t>(m_contact.kind));
    return w.written();
}

// ---------------------------------------------------------------- "INPUTCLE"

CVZInputContentNotifyCommand::CVZInputContentNotifyCommand() : CVZUserCommand(kTag)
{
}

CVZInputContentNotifyCommand::CVZInputContentNotifyCommand(const void* data, int length)
    : CVZUserCommand(data, length)
{
    parseTagged(data, length, kTag);
}

CVZInputContentNotifyCommand::~CVZInputContentNotifyCommand() = default;

int CVZInputContentNotifyCommand::bodySize() const
{
    return longTextSize(m_content);
}

int CVZInputContentNotifyCommand::decodeBody(const uint8_t* data, int length)
{
    CVZFieldReader in(data, length);
    if (!in.readLongText(m_content))
        return -1;
    return in.used();
}

int CVZInputContentNotifyCommand::encodeBody(uint8_t* out) const
{
    CVZFieldWriter w(out);
    w.putLongText(m_content);
    return w.written();
}

// ---------------------------------------------------------------- "CLECLOSE"

CVZVistorCloseNotifyCommand::CVZVistorCloseNotifyCommand() : CVZUserCommand(kTag)
{
}

CVZVistorCloseNotifyCommand::CVZVistorCloseNotifyCommand(const void* data, int length)
    : CVZUserCommand(data, length)
{
    parseTagged(data, length, kTag);
}

CVZVistorCloseNotifyCommand::~CVZVistorCloseNotifyCommand() = default;

// ---------------------------------------------------------------- "INVIREPY"

CVZInviteReplyNotifyCommand::CVZInviteReplyNotifyCommand() : CVZUserCommand(kTag)
{
}

CVZInviteReplyNotifyCommand::CVZInviteReplyNotifyCommand(const void* data, int length)
    : CVZUserCommand(data, length)
{
    parseTagged(data, length, kTag);
}

CVZInviteReplyNotifyCommand::~CVZInviteReplyNotifyCommand() = default;

int CVZInviteReplyNotifyCommand::bodySize() const
{
    return 4;
}

int CVZInviteReplyNotifyCommand::decodeBody(const uint8_t* data, int length)
{
    CVZFieldReader in(data, length);
    return in.readU32(m_reply) ? in.used() : -1;
}

int CVZInviteReplyNotifyCommand::encodeBody(uint8_t* out) const
{
    CVZFieldWriter w(out);
    w.putU32(m_reply);
    return w.written();
}

// ---------------------------------------------------------------- "SESSCLOS"

int CVZVisitorIdCommand::decodeBody(const uint8_t* data, int length)
{
    CVZFieldReader in(data, length);
    return in.readI32(m_visitorId) ? in.used() : -1;
}

int CVZVisitorIdCommand::encodeBody(uint8_t* out) const
{
    CVZFieldWriter w(out);
    w.putU32(static_cast<uint32_t>(m_visitorId));
    return w.written();
}

CVZVisitorSessionCloseNotifyCommand::CVZVisitorSessionCloseNotifyCommand() : CVZVisitorIdCommand(kTag)
{
}

CVZVisitorSessionCloseNotifyCommand::CVZVisitorSessionCloseNotifyCommand(const void* data, int length)
    : CVZVisitorIdCommand(data, length)
{
    parseTagged(data, length, kTag);
}

CVZVisitorSessionCloseNotifyCommand::~CVZVisitorSessionCloseNotifyCommand() = default;

// ---------------------------------------------------------------- "SESSOPEN"

CVZVisitorSessionReOpenNotifyCommand::CVZVisitorSessionReOpenNotifyCommand() : CVZVisitorIdCommand(kTag)
{
}

CVZVisitorSessionReOpenNotifyCommand::CVZVisitorSessionReOpenNotifyCommand(const void* data, int length)
    : CVZVisitorIdCommand(data, length)
{
    parseTagged(data, length, kTag);
}

CVZVisitorSessionReOpenNotifyCommand::~CVZVisitorSessionReOpenNotifyCommand() = default;

// ---------------------------------------------------------------- "SDTXTMSG"

CVZCMDSendTextMessageBase::CVZCMDSendTextMessageBase() : CVZUserCommand(kTag)
{
}

CVZCMDSendTextMessageBase::CVZCMDSendTextMessageBase(std::string text) : CVZUserCommand(kTag)
{
    setText(std::move(text));
}

CVZCMDSendTextMessageBase::CVZCMDSendTextMessageBase(const void* data, int length)
    : CVZUserCommand(data, length)
{
    parseTagged(data, length, kTag);
}

void CVZCMDSendTextMessageBase::setText(std::string text)
{
    m_text = vzcmd::clampShortText(std::move(text));
}

int CVZCMDSendTextMessageBase::bodySize() const
{
    return shortTextSize(m_text);
}

int CVZCMDSendTextMessageBase::decodeBody(const uint8_t* data, int length)
{
    CVZFieldReader in(data, length);
    if (!in.readShortText(m_text))
        return -1;
    return in.used();
}

int CVZCMDSendTextMessageBase::encodeBody(uint8_t* out) const
{
    CVZFieldWriter w(out);
    w.putShortText(m_text);
    return w.written();
}

int CVZCMDSendTextMessageBase::extensionSize() const
{
    return 4;
}

int32_t CVZCMDSendTextMessageBase::extensionVersion() const
{
    return 1;
}

int CVZCMDSendTextMessageBase::decodeExtension(const uint8_t* data, int length, int32_t version)
{
    if (version <= 0)
        return 0;
    CVZFieldReader in(data, length);
    return in.readU32(m_textType) ? in.used() : -1;
}

int CVZCMDSendTextMessageBase::encodeExtension(uint8_t* out) const
{
    CVZFieldWriter w(out);
    w.putU32(m_textType);
    return w.written();
}

// ---------------------------------------------------------------- "OCBIPCCF"

CVZCMDBindProcessConfirm::CVZCMDBindProcessConfirm() : CVZUserCommand(kTag)
{
}

CVZCMDBindProcessConfirm::CVZCMDBindProcessConfirm(const void* data, int length)
    : CVZUserCommand(data, length)
{
    parseTagged(data, length, kTag);
}

int CVZCMDBindProcessConfirm::bodySize() const
{
    return 8 + static_cast<int>(m_windowName.size());
}

int CVZCMDBindProcessConfirm::decodeBody(const uint8_t* data, int length)
{
    CVZFieldReader in(data, length);
    uint32_t pid, n;
    std::string name;
    if (!in.readLE32(pid) || !in.readLE32(n) || !in.readText(n, name))
        return -1;
    m_processId = pid;
    m_windowName = std::move(name);
    return in.used();
}

int CVZCMDBindProcessConfirm::encodeBody(uint8_t* out) const
{
    CVZFieldWriter w(out);
    w.putLE32(m_processId);
    w.putLE32(static_cast<uint32_t>(m_windowName.size()));
    w.putBytes(m_windowName.data(), m_windowName.size());
    return w.written();
}

// ---------------------------------------------------------------- assistants

namespace {

} // namespace

CVZAssistantAddMemberCommand::CVZAssistantAddMemberCommand() : CVZValuePairCommand(kTag)
{
}

CVZAssistantAddMemberCommand::CVZAssistantAddMemberCommand(const void* data, int length)
    : CVZValuePairCommand(data, length)
{
    parseTagged(data, length, kTag);
}

CVZAssistantAddMemberCommand::~CVZAssistantAddMemberCommand() = default;

int CVZAssistantAddMemberCommand::bodySize() const
{
    return CVZValuePairCommand::bodySize() + longTextSize(m_text);
}

int CVZAssistantAddMemberCommand::decodeBody(const uint8_t* data, int length)
{
    const int pair = CVZValuePairCommand::decodeBody(data, length);
    if (pair < 0)
        return -1;
    CVZFieldReader in(data + pair, length - pair);
    if (!in.readLongText(m_text))
        return -1;
    return pair + in.used();
}

int CVZAssistantAddMemberCommand::encodeBody(uint8_t* out) const
{
    const int pair = CVZValuePairCommand::encodeBody(out);
    CVZFieldWriter w(out + pair);
    w.putLongText(m_text);
    return pair + w.written();
}

CVZAssistantAddMemberNotifyCommand::CVZAssistantAddMemberNotifyCommand() : CVZValuePairCommand(kTag)
{
}

CVZAssistantAddMemberNotifyCommand::CVZAssistantAddMemberNotifyCommand(const void* data, int length)
    : CVZValuePairCommand(data, length)
{
    parseTagged(data, length, kTag);
}

CVZAssistantAddMemberNotifyCommand::~CVZAssistantAddMemberNotifyCommand() = default;

CVZAssistantRemoveMemberCommand::CVZAssistantRemoveMemberCommand() : CVZValuePairCommand(kTag)
{
}

CVZAssistantRemoveMemberCommand::CVZAssistantRemoveMemberCommand(const void* data, int length)
    : CVZValuePairCommand(data, length)
{
    parseTagged(data, length, kTag);
}

CVZAssistantRemoveMemberCommand::~CVZAssistantRemoveMemberCommand() = default;

CVZAssistantRemoveMemberNotifyCommand::CVZAssistantRemoveMemberNotifyCommand() : CVZValuePairCommand(kTag)
{
}

CVZAssistantRemoveMemberNotifyCommand::CVZAssistantRemoveMemberNotifyCommand(const void* data, int length)
    : CVZValuePairCommand(data, length)
{
    parseTagged(data, length, kTag);
}

CVZAssistantRemoveMemberNotifyCommand::~CVZAssistantRemoveMemberNotifyCommand() = default;

// ---------------------------------------------------------------- "ASSICHEL"

CVZAssistantCheckoutMemberListCommand::CVZAssistantCheckoutMemberListCommand() : CVZUserCommand(kTag)
{
}

CVZAssistantCheckoutMemberListCommand::CVZAssistantCheckoutMemberListCommand(const void* data, int length)
    : CVZUserCommand(data, length)
{
    parseTagged(data, length, kTag);
}

CVZAssistantCheckoutMemberListCommand::~CVZAssistantCheckoutMemberListCommand() = default;

int CVZAssistantCheckoutMemberListCommand::bodySize() const
{
    return 8 + 4 * static_cast<int>(m_members.size());
}

int CVZAssistantCheckoutMemberListCommand::decodeBody(const uint8_t* data, int length)
{
    CVZFieldReader in(data, length);
    uint32_t value, count;
    if (!in.readU32(value) || !in.readU32(count))
        return -1;
    // The count comes from the wire: nothing is reserved before the ids are known to be there.
    if (static_cast<uint64_t>(count) * 4 > in.remaining())
        return -1;
    std::vector<CVZAssistMemberInfo> members;
    members.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        int32_t id = 0;
        in.readI32(id);
        CVZAssistMemberInfo member;
        member.isFirst = i == 0;
        member.key = SVZContactKey(0, id);
        members.push_back(member);
    }
    m_value = value;
    m_members = std::move(members);
    return in.used();
}

int CVZAssistantCheckoutMemberListCommand::encodeBody(uint8_t* out) const
{
    CVZFieldWriter w(out);
    w.putU32(m_value);
    w.putU32(static_cast<uint32_t>(m_members.size()));
    for (const CVZAssistMemberInfo& member : m_members)
        w.putU32(static_cast<uint32_t>(member.key.id));
    return w.written();
}
