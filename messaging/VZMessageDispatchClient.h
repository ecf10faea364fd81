#pragma once
// The clerk's session with the message-dispatch server over reliable UDP:
// sign-in, pulse, re-sign notice, sign-out, request time-outs, messages with
// their ids, receipts, duplicate suppression, the store of messages whose
// delivery was given up and that ask to be resent (any other given-up message
// is reported to its sender as failed), and the stored-message list sent
// after sign-in.
//
// Nothing acknowledged or accepted is lost without a word across an outage:
//   - A stored message (the list after sign-in) is deciphered and handed on as
//     the message it is, in list order, unless the same body already came.
//   - A handler named with keepMessagesFor (keepFailuresFor) hears every
//     message (failed message result): while it is not registered they are
//     kept for it and handed to it alone once it is registered again.
//   - A message that asks to be resent waits in the store through a lost
//     session and goes out with the session current when it is sent (right
//     after the next sign-in); a stale session's answer (5) or a request
//     time-out puts it back. After kMaxMessageResends resends, or any other
//     refusal, its sender hears that it failed, once.
//
// A received line's repeats (the same id, or a stored copy of the same body,
// from the same sender) are dropped for kRepeatWindowSeconds after its first
// arrival; older ids and digests are let go, so the memory stays bounded.
//
// Requests are matched to replies by sequence number; sequences and message
// ids come from one process-wide 64-bit counter. The server's host name is
// resolved when the session is initialised and at each sign-in, never per
// package. Datagrams are taken only from the server's address, on any of its
// ports (a service may answer from another socket), and through the relay
// also from the relay's address; other hosts are not even acknowledged.
//
// Times (seconds) follow vzplat::utcMilliseconds, so an installed
// vzplat::ManualTimerClock drives the time-outs in tests.

#include "VZMessageDispatch.h"
#include "VZPackage.h"
#include "VZReUdpSocket.h"
#include "VZRecentSet.h"
#include "VZTimer.h"
#include "VZTriggerController.h"

#include <netinet/in.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class CVZMessageDispatchClient;
class CVZMessageDispatchProxyClient;

class CVZMessageDispatchClientTimer : public CVZTimer
{
public:
    explicit CVZMessageDispatchClientTimer(CVZMessageDispatchClient* owner) : m_owner(owner) {}
    void onTimer() override;

private:
    CVZMessageDispatchClient* m_owner; // not owned: the session owns this timer
};

class CVZMessageDispatchClient : public IVZMessageDispatch,
                                 public CVZReUdpSocket,
                                 public CVZTriggerController<IVZMessageDispatchClientHandler>
{
public:
    enum EVZPackageType : uint32_t
    {
        kSignIn = 1,
        kSignOut = 2,
        kMessage = 3,
        kOfflineMessages = 4,
        kReply = 5,
        kReceipt = 6,
        kReSign = 7,
        kPulse = 8,
        kGroupMessage = 9,
        kKeyList = 10,
        kKeyList2 = 11,
        kContactNotify = 12,
        kNumber = 16,
        kKeyValue = 17,
        kStoredMessages = 18,
    };

    static constexpr int kSocketBufferSize = 262144;
    static constexpr unsigned kTimerPeriodMs = 30000;
    static constexpr int kRequestTimeoutSeconds = 30;
    static constexpr int kPulseTimeoutSeconds = 300;
    static constexpr int kSignInGapSeconds = 2;
    static constexpr int kSocketRenewalAttempts = 3;
    static constexpr int64_t kUniqueMessageIdFloor = 10000000;
    static constexpr size_t kGroupFirstBatch = 29;
    static constexpr size_t kGroupBatch = 30;
    static constexpr size_t kKeyListFirstBatch = 99;
    static constexpr size_t kKeyListBatch = 100;
    // Result of a request the reliable layer gave up: sign-in, pulse, and a
    // message or group message that does not ask to be resent.
    static constexpr int kSendFailedCode = 3;
    // The server's answer to a request whose session it does not know.
    static constexpr int kInvalidSessionCode = 5;
    // Resends of one message before it is reported failed.
    static constexpr int kMaxMessageResends = 10;
    // How long a received line's id and body digest are kept to drop its
    // repeats. Repeats come from the reliable layer's resends (seconds), a
    // sender's resends of a message, one per 30-s tick up to
    // kMaxMessageResends (about six minutes), and the server's stored copy of
    // a line whose delivery it gave up, listed after the next sign-in: a link
    // that loses our acknowledgements loses the pulse replies too, and the
    // 300-s pulse time-out then brings that sign-in. An hour covers them all
    // with a wide margin and bounds the memory at an hour of lines.
    static constexpr int kRepeatWindowSeconds = 3600;

    CVZMessageDispatchClient();
    ~CVZMessageDispatchClient() override;

    // Creates the UDP socket (any local port) with 256 KB buffers, keeps and
    // resolves the server's host and port, and starts the 30-s timer. False
    // when the socket cannot be created or sized; no timer then.
    bool initialize(const std::string& host, uint16_t port);

    // IVZMessageDispatch
    void signIn() override;
    void fireSignIn(int code, int64_t session) override;
    void fireSignOut(int code) override;
    void signOut() override;
    void reserved4() override {}
    bool sendMessage(const VZContactKey& key, const VZContactKey& receiver, int, bool resend, int,
                     const uint8_t* bytes, int length) override;
    void reserved6(uint32_t, uint32_t, uint32_t) override {}
    void fireMessage(const VZContactKey& sender, bool receiptWanted, int value, bool flag,
                     const uint8_t* bytes, int length) override;
    void reserved8(uint32_t, uint32_t, uint32_t, uint32_t) override {}
    void reserved9(uint32_t, uint32_t, uint32_t, uint32_t) override {}
    void fireReSign(std::string host) override;
    void fireKeyValueListResult(int code, int value, const std::map<VZContactKey, int>& values,
                                std::string text1, std::string text2, const VZContactKey& key) override;
    void fireIntResult(int code, int value) override;
    void firePulse(int code, int value) override;
    void fireOfflineMessages(const std::vector<CVZMessageInfo>& messages) override;
    bool sendMessageTo(const VZContactKey& receiver, int, bool resend, const uint8_t* bytes,
                       int length) override;
    void fireKeyListResult(int code, const std::vector<VZContactKey>& keys) override;
    void fireKeyListResult2(int code, const std::vector<VZContactKey>& keys) override;
    void fireCheckOutOfflineMessageResult(int code) override;

    // Events without a slot of their own.
    void fireContactNotify(const VZContactKey& key);
    void fireGroupMessageResult(int code, const std::vector<VZContactKey>& receivers, bool receiptWanted,
                                bool resend, const uint8_t* bytes, int length);
    void fireMessageResult(int code, const VZContactKey& receiver, bool receiptWanted, bool resend,
                           const uint8_t* bytes, int length);

    void pulse();
    void checkOutOfflineMessage();
    bool sendMessageReceipt(const VZContactKey& sender, int64_t messageId);
    bool sendGroupMessage(const std::vector<VZContactKey>& receivers, bool resend, const uint8_t* bytes,
                          int length);
    bool sendKeyList(const std::vector<VZContactKey>& keys);
    bool sendKeyList2(const std::vector<VZContactKey>& keys);
    bool sendNumber(int number);
    bool sendKeyValueRequest(int number, const std::vector<VZContactKey>& keys, const std::string& text1,
                             const std::string& text2, const VZContactKey& key);
    void resendFailedMessages();

    // The handler hears every incoming message (keepMessagesFor) or every
    // failed message result (keepFailuresFor), also those that come while it
    // is not registered: they are kept for it.
    void keepMessagesFor(IVZMessageDispatchClientHandler* handler);
    void keepFailuresFor(IVZMessageDispatchClientHandler* handler);
    // Hands what was kept, in order, to those of its handlers that are
    // registered now, and to `also` whether registered or not.
    void releaseKeptEvents(IVZMessageDispatchClientHandler* also = nullptr);
    // Forgets what was kept (the account signed out; nobody will read it).
    void dropKeptEvents() { m_kept.clear(); }
    size_t keptEventCount() const { return m_kept.size(); }
    // A message still waiting to be resent: its receiver and plain bytes.
    struct SVZWaitingMessage
    {
        VZContactKey receiver;
        std::string plain;
    };
    // Takes the waiting messages out of the store: they will not be sent.
    std::vector<SVZWaitingMessage> takeWaitingMessages();

    // The common sender: type, status 0, a fresh sequence and the items
    // (moved into the package); recorded as pending until its reply. Returns
    // true.
    bool sendPackage(uint32_t type, std::vector<CVZPackParam> items);

    // The 30-s tick: failed messages resent, unanswered requests dropped; an
    // unanswered sign-in is sent again only while it is the newest one and no
    // sign-in has succeeded since it was sent.
    using CVZReUdpSocket::onTimer;
    void onTimer(CVZMessageDispatchClientTimer& timer);

    // One complete package from host:port (dotted text, host-order port), as
    // onPackage takes it from the socket; dropped unless the host is the
    // server's (or the relay's).
    void processPackage(const uint8_t* bytes, int length, const std::string& host, uint16_t port);

    // Accessors.
    const std::string& getServerHost() const { return m_serverHost; }
    // A new host or port takes effect (is resolved) at the next sign-in.
    void setServerHost(const std::string& host) { m_serverHost = host; }
    uint16_t getServerPort() const { return m_serverPort; }
    void setServerPort(uint16_t port) { m_serverPort = port; }
    void setSelf(const VZContactKey& key) { m_self = key; }
    const VZContactKey& self() const { return m_self; }
    void setSignInText(const std::string& text) { m_signInText = text; }
    int64_t getSessionId() const { return m_session; }
    void setSessionId(int64_t session) { m_session = session; }
    void setSignInValue(int value) { m_signInValue = value; }
    void setRelayHost(const std::string& host) { m_relayHost = host; }
    void setRelayPort(uint16_t port) { m_relayPort = port; }
    void setProxyHost(const std::string& host) { setRelayHost(host); }
    void setProxyPort(uint16_t port) { setRelayPort(port); }

    // Carries the session's datagrams through the TCP relay from now on: the
    // relay client connects to the relay host and port and signs in once the
    // relay has greeted it; a failed connection is sign-in code 14. Relay mode
    // stays on for the life of the session; a second call does nothing.
    void startProxy();
    bool isRelayMode() const { return m_relayMode; }
    // True while the messages the server kept for this clerk are handed on:
    // what they tell happened while the clerk was away.
    bool deliversStoredMessages() const { return m_deliveringStored; }
    CVZMessageDispatchProxyClient* relayClient() const { return m_relayClient.get(); }

    // The process-wide counter of sequences and message ids: the next value.
    static uint64_t nextSerial();
    // A message id from a counter value and a time in seconds ("%lld%ld").
    static int64_t messageIdOf(uint64_t serial, int32_t seconds);

    // Introspection for tests and fuzzing.
    size_t pendingCount() const { return m_pending.size(); }
    std::vector<uint32_t> pendingSequences() const;
    size_t failedMessageCount() const { return m_failedMessages.size(); }
    std::vector<int64_t> failedMessageIds() const;
    bool isSignInPending() const { return m_signInPending; }
    // Ids and body digests held for the repeat check.
    size_t repeatCheckSize() const { return m_receivedMessageIds.size() + m_receivedBodies.size(); }
    int lastGoodReplyTime() const { return m_lastGoodReplyTime; }
    CVZMessageDispatchClientTimer* sessionTimer() const { return m_timer.get(); }
    // The server's endpoint as last resolved; datagrams are taken from its
    // address (and in relay mode the relay's), whatever their port.
    const sockaddr_in& serverAddress() const { return m_serverAddress; }
    const sockaddr_in& relayAddress() const { return m_relayAddress; }

protected:
    void onPackage() override;
    void onSent(std::vector<uint8_t> data) override;
    void onSendFailed(std::vector<uint8_t> data) override;
    bool isProxyMode() override { return m_relayMode; }
    void proxySend(const uint8_t* bytes, int length) override;
    void proxySendTo(const uint8_t* bytes, int length, const sockaddr_in* address,
                     int addressLength) override;
    bool acceptsPeer(const sockaddr_in& from) override;

private:
    bool sizeSocketBuffers();
    bool createSocket();
    void resolveServer();
    bool isServerHost(uint32_t address) const;
    bool isServerEndpoint(const std::string& host) const;
    static int nowSeconds();

    void handleReply(const CVZPackage& reply);
    void handleMessage(const CVZPackage& package);
    void handleReSign(const CVZPackage& package);
    void handleContactNotify(const CVZPackage& package);
    void handleStoredMessages(const CVZPackage& package);
    // With the message's plain bytes when they were kept, else deciphered.
    void replyToMessage(int status, const CVZPackage& request, const std::string* plain);
    void replyToGroupMessage(int status, const CVZPackage& request, const std::string* plain);
    void replyToKeyValue(int status, const CVZPackage& request, const CVZPackage& reply);
    // The message-body item of the enciphered bytes.
    CVZPackParam cipherBody(const uint8_t* bytes, int length);
    std::string decipherText(const CVZPackParam& body, int32_t senderId) const;
    bool canResend() const;
    // Moves the package into the store for the next send; false (the package
    // left with the caller) once it was resent often enough.
    bool keepForResend(std::unique_ptr<CVZPackage>& package);
    void reportMessageResult(int code, const CVZPackage& request, const std::string* plain = nullptr);
    // True the first time this body comes from this sender.
    bool firstBodyOf(int32_t senderId, const uint8_t* bytes, int length);
    void keep(const std::set<IVZMessageDispatchClientHandler*>& keepFor, bool isResult, int code,
              const VZContactKey& key, bool receiptWanted, bool flag, const uint8_t* bytes, int length);

    // A request waiting for its reply, and when it was sent (seconds). A
    // message also keeps its plain bytes and the id it was enciphered with,
    // so that its result is not deciphered back from the package.
    struct SVZPendingRequest
    {
        std::unique_ptr<CVZPackage> package;
        int sentAt = 0;
        bool hasPlain = false;
        int32_t cipherId = 0;
        std::string plain;
    };
    // sendPackage with a message's plain bytes (moved from; none: null);
    // returns the sequence.
    uint32_t sendRequest(uint32_t type, std::vector<CVZPackParam> items, std::string* plain);
    // The plain bytes of a pending message enciphered with the current id, or null.
    const std::string* keptPlain(const SVZPendingRequest& pending) const;
    std::map<uint64_t, SVZPendingRequest> m_pending;
    VZContactKey m_self;
    std::unique_ptr<CVZMessageDispatchClientTimer> m_timer;
    std::map<uint64_t, std::unique_ptr<CVZPackage>> m_failedMessages;
    // Ids (above the floor) received from each sender, within the window.
    CVZRecentSet<std::pair<int32_t, int64_t>> m_receivedMessageIds{kRepeatWindowSeconds};
    // Digests of the bodies received from each sender: a stored copy of a
    // message that also came live is dropped (stored records carry no id).
    CVZRecentSet<std::pair<int32_t, std::array<uint8_t, 16>>> m_receivedBodies{kRepeatWindowSeconds};
    // Sends so far of each message waiting in the store, by message id.
    std::map<int64_t, int> m_messageSends;
    // Between a sign-out and the next good sign-in nothing is resent.
    bool m_signedOut = false;
    struct SVZKeptEvent
    {
        IVZMessageDispatchClientHandler* handler; // not owned
        bool isResult;                            // a failed message result, else a message
        int code;                                 // result code, or the message's number
        VZContactKey key;                         // receiver of the result, or sender
        bool receiptWanted;
        bool flag; // resend flag of the result, or the message's flag
        std::string plain;
    };
    std::set<IVZMessageDispatchClientHandler*> m_keepMessagesFor; // not owned
    std::set<IVZMessageDispatchClientHandler*> m_keepFailuresFor; // not owned
    std::vector<SVZKeptEvent> m_kept;
    // Holds each enciphered body until it is copied into its item.
    std::string m_cipherBuffer;
    std::string m_serverHost;
    uint16_t m_serverPort = 0;
    int64_t m_session = 0;
    std::string m_signInText;
    int m_pulseTimeout = kPulseTimeoutSeconds;
    int m_lastGoodReplyTime = 0;
    bool m_signInPending = false;
    bool m_deliveringStored = false;
    int m_lastSignInTime = 0;
    bool m_relayMode = false;
    std::unique_ptr<CVZMessageDispatchProxyClient> m_relayClient;
    std::string m_relayHost;
    uint16_t m_relayPort = 0;
    int m_signInValue = 0;
    int m_signInAttempts = 0;
    // Sequence of the newest sign-in sent, the one the tick may send again;
    // empty once a sign-in succeeded. Older sign-ins stay pending so that a
    // late reply is still heard, but are never sent again.
    std::optional<uint64_t> m_resendableSignIn;
    // Sign-ins still unanswered at a sign-out: never sent again, and a late
    // acceptance of one is signed out at once (quietly: the sign-out of a
    // session nobody used tells no handler).
    std::set<uint64_t> m_givenUpSignIns;
    std::set<uint64_t> m_quietSignOuts;
    // Resolved at initialise and at each sign-in; zeroed when the host does
    // not resolve (nothing is then accepted, and sends go nowhere).
    sockaddr_in m_serverAddress{};
    // Resolved with the server's while relay mode is on; zeroed otherwise.
    sockaddr_in m_relayAddress{};
};
