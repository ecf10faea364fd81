// The user command frame and every command of the clerk session from
// untrusted bytes: nothing reads outside the input, and a command that parsed
// encodes to bytes that parse again.
#include "VZClerkCommands.h"
#include "VZFileCommands.h"
#include "VZPackParam.h"
#include "VZUserCommand.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

template <typename T> void check(const uint8_t* data, int length)
{
    T command(data, length);
    if (!command.isParsed())
        return;
    const std::vector<uint8_t> out = command.encoded();
    if (static_cast<int>(out.size()) != command.encodedSize())
        std::abort();
    T again(out.data(), static_cast<int>(out.size()));
    if (!again.isParsed() || again.encoded() != out)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int length = static_cast<int>(size);
    CVZUserCommand frame(data, length);
    (void)frame.tag();

    check<CVZVisitorSignInNotifyCommand>(data, length);
    check<CVZClerkInviteNotifyCommand>(data, length);
    check<CVZClerkFileTransmitNotifyCommand>(data, length);
    check<CVZTransferClerkNotifyCommand>(data, length);
    check<CVZStatusNotifyCommand>(data, length);
    check<CVZInputContentNotifyCommand>(data, length);
    check<CVZVistorCloseNotifyCommand>(data, length);
    check<CVZInviteReplyNotifyCommand>(data, length);
    check<CVZVisitorSessionCloseNotifyCommand>(data, length);
    check<CVZVisitorSessionReOpenNotifyCommand>(data, length);
    check<CVZCMDSendTextMessage>(data, length);
    check<CVZCMDBindProcessConfirm>(data, length);
    check<CVZAssistantAddMemberCommand>(data, length);
    check<CVZAssistantAddMemberNotifyCommand>(data, length);
    check<CVZAssistantRemoveMemberCommand>(data, length);
    check<CVZAssistantRemoveMemberNotifyCommand>(data, length);
    check<CVZAssistantCheckoutMemberListCommand>(data, length);
    check<CVZCMDSendFile>(data, length);
    check<CVZCMDReceiveFile>(data, length);
    check<CVZCMDLanTransfer>(data, length);
    check<CVZCMDFileCancel>(data, length);
    check<CVZCMDSendOfflineFile>(data, length);
    check<CVZCMDFileProxy>(data, length);
    check<CVZCMDMatchPeerRequest>(data, length);
    check<CVZCMDMatchPeerResponse>(data, length);
    check<CVZUdpProxyCommand>(data, length);

    // The same bytes as the value of a type-15 item.
    CVZPackParam item;
    item.setValue(data, length);
    item.setType(CVZPackParam::kTypeUserCommand);
    CVZUserCommand fromItem(item);
    (void)fromItem.isParsed();
    return 0;
}
