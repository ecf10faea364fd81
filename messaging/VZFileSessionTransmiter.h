#pragma once
// What the sending and the receiving side of a peer-to-peer file transfer
// share: the message-dispatch session through which the two parties exchange
// their commands, a handler kept registered there that passes the peer's
// messages on to the transfer, the two keys and the transfer id every command
// carries, the owner told of the transfer's end, and the open file. The
// session, its registry and the owner are not owned; the file is. GUI thread
// only.

#include "VZFileTransmiter.h"
#include "VZMessageDispatch.h"
#include "VZTriggerController.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using IVZMessageDispatchRegistry = CVZTriggerController<IVZMessageDispatchClientHandler>;

class CVZFileSessionTransmiter : public CVZFileTransmiter
{
public:
    ~CVZFileSessionTransmiter() override;

    // The session and the registry its handlers are kept in (the session
    // object itself for the real client).
    virtual void setSession(IVZMessageDispatch* session, IVZMessageDispatchRegistry* registry);
    template <class S> void setSession(S* session) { setSession(session, session); }
    IVZMessageDispatch* session() const { return m_session; }
    void setEvents(IVZFileTransmitEvents* events) { m_events = events; }
    IVZFileTransmitEvents* events() const { return m_events; }
    void setRelayHost(const std::string& host) { m_relayHost = host; }
    const std::string& relayHost() const { return m_relayHost; }
    int32_t wireTransferId() const { return m_wireTransferId; }
    const VZContactKey& peer() const { return m_peerKey; }
    const VZContactKey& self() const { return m_ownKey; }
    // Ends the transfer; the peer is told.
    virtual void cancel() = 0;

    // Message handler entry points.
    virtual void handleMessage(const VZContactKey& source, const uint8_t* bytes, int length) = 0;
    virtual void handleMessageResult(int code, const VZContactKey& receiver, const uint8_t* bytes,
                                     int length);

protected:
    CVZFileSessionTransmiter() = default;

    void registerHandler();
    // To the peer; false without a session or bytes.
    bool sendCommand(const std::vector<uint8_t>& bytes);
    // From this side to the peer, about this transfer.
    template <class Command> void address(Command& command) const
    {
        command.setFrom(m_ownKey);
        command.setTo(m_peerKey);
        command.setTransferId(static_cast<uint32_t>(m_wireTransferId));
    }
    void sendCancel();
    // A frame that the peer sent to this side; the caller still checks its transfer id.
    bool isPeerFrame(const VZContactKey& source, const uint8_t* bytes, int length) const;
    // Sent, received or ended: nothing more moves.
    bool isOver() const { return state() == kSent || state() == kReceived || state() == kEnded; }
    void notifyCancelled();
    void notifyFinished();
    // Ends a transfer still under way as failed: the peer is told, the owner
    // hears that it was cancelled.
    void fail();
    void closeFile();

    FILE* m_file = nullptr;
    IVZMessageDispatch* m_session = nullptr;          // not owned
    IVZMessageDispatchRegistry* m_registry = nullptr; // not owned
    IVZFileTransmitEvents* m_events = nullptr;        // not owned
    std::string m_relayHost;
    VZContactKey m_peerKey;
    VZContactKey m_ownKey;
    int32_t m_wireTransferId = 0;

private:
    class CVZHandler : public CVZMessageDispatchClientDefaultHandler
    {
    public:
        explicit CVZHandler(CVZFileSessionTransmiter* owner) : m_owner(owner) {}
        void onMessage(const VZContactKey& sender, bool receiptWanted, int value, bool flag,
                       const uint8_t* bytes, int length) override;
        void onMessageResult(int code, const VZContactKey& receiver, bool receiptWanted, bool resend,
                             const uint8_t* bytes, int length) override;

    private:
        CVZFileSessionTransmiter* m_owner; // not owned: the transfer owns this handler
    };

    void unregisterHandler();

    CVZHandler m_handler{this};
    bool m_handlerRegistered = false;
};
