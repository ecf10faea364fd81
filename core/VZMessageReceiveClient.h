#pragma once
// The clerk's incoming commands: the second handler of the message-dispatch
// client (the clerk module is the first). It takes a command only when it is
// addressed to the signed-in clerk (its own key, receiver id -1 or receiver
// kind 5), recognises it by its tag and turns it into changes of the work
// state through the clerk module and its work managers. It keeps no data of
// its own; malformed, foreign and unknown commands are dropped silently. A
// visitor that the message server names as the sender speaks only for itself:
// a command naming another visitor (header or body) is dropped with a log
// line, and only a clerk hands a visitor over.
//
// Owned by the clerk module (a plain, not owned back-pointer); registered with
// the dispatch client while the session is connected. GUI thread only.

#include "VZMessageDispatch.h"

#include <cstdint>

class CVZOnlineClerkModule;

class CVZMessageReceiveClient : public CVZMessageDispatchClientDefaultHandler
{
public:
    // Receiver kind that reaches every clerk of the service.
    static constexpr int kBroadcastReceiverKind = 5;

    void setModule(CVZOnlineClerkModule* module) { m_module = module; }
    ~CVZMessageReceiveClient() override = default;

    void onMessage(const VZContactKey& sender, bool receiptWanted, int value, bool flag, const uint8_t* bytes,
                   int length) override;

    // A visitor's chat line; flag is the second message flag of the message.
    void RecvTextMessage(const uint8_t* bytes, int length, bool flag);
    void RecvInputContentNotifyCommand(const uint8_t* bytes, int length);
    void RecvVisitorSignInNotifyCommand(const uint8_t* bytes, int length);
    void RecvStatusNotifyCommand(const uint8_t* bytes, int length);
    void RecvVisitorSessionCloseNotifyCommand(const uint8_t* bytes, int length);
    void RecvVisitorSessionReOpenCommand(const uint8_t* bytes, int length);
    void RecvTransferClerkNotifyCommand(const uint8_t* bytes, int length);
    void RecvInviteReplyNotifyCommand(const uint8_t* bytes, int length);
    void RecvFileTransmitNotifyCommand(const uint8_t* bytes, int length);

    // The texts of the transfer tips and the invitation limit.
    static const char* const kTransferWithReasonTip;
    static const char* const kTransferTip;
    static const char* const kTransferBackTip;
    static const char* const kInviteLimitText;

private:
    bool isBlocked(int visitorId);
    // Tray icon blinking and the main window flashing.
    void blinkAndFlash();
    // The status a listed visitor gets for an event: 0 when it is the chat in
    // front of a shown window, else the event's own status.
    void markTalking(const VZContactKey& key, int eventStatus);

    CVZOnlineClerkModule* m_module = nullptr; // not owned: owns us
};
