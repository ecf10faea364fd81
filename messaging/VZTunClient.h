#pragma once
// A direct UDP path between two clients behind NAT, set up with a tunnel
// server: register ("TBID") to learn the public address, ask the server to
// pair with a peer ("TCON"), probe the candidate addresses it hands out
// ("TTST") until one answers, then exchange packages with that peer over
// reliable UDP. Subclasses carry their own package types over the path and
// follow it through the hooks.
//
// Datagrams are accepted only from the tunnel server, from the candidates the
// server named and, once connected, from the peer; replies only from the
// address their request went to.

#include "VZPackage.h"
#include "VZReUdpSocket.h"
#include "VZTimer.h"

#include <netinet/in.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>

// Four letters read as one big-endian word ("TBID" -> 0x54424944).
constexpr uint32_t vzTunType(const char (&letters)[5])
{
    return (uint32_t(uint8_t(letters[0])) << 24) | (uint32_t(uint8_t(letters[1])) << 16) |
           (uint32_t(uint8_t(letters[2])) << 8) | uint32_t(uint8_t(letters[3]));
}

class CVZTunClient : public CVZReUdpSocket
{
public:
    enum
    {
        kIdle = 0,
        kRegistering = 1,
        kRegistered = 2,
        kConnecting = 3,
        kProbing = 4,
        kConnected = 5,
        kFailed = 6,
    };
    enum
    {
        kErrNoServer = 1,
        kErrTimeout = 2,
        kErrBadState = 3,
        kErrBadReply = 4,
        kErrNoCandidate = 5,
        kErrSocket = 6,
    };
    static constexpr uint32_t kTBID = vzTunType("TBID");
    static constexpr uint32_t kTCON = vzTunType("TCON");
    static constexpr uint32_t kTTST = vzTunType("TTST");
    static constexpr uint32_t kRETN = vzTunType("RETN");
    static constexpr uint32_t kNOER = vzTunType("NOER");
    static constexpr int kSocketBufferSize = 1048576;
    static constexpr unsigned kConnectBaseMs = 35000;
    static constexpr unsigned kConnectPerAddressMs = 4000;
    static constexpr unsigned kProbeMs = 3000;
    static constexpr unsigned kLastProbeMs = 20000;

    CVZTunClient();
    ~CVZTunClient() override;

    void onPackage() override;
    void onSent(std::vector<uint8_t> data) override;
    void onSendFailed(std::vector<uint8_t> data) override;

    virtual int getState() const;
    virtual int nextState(int state);
    virtual void onConnected();
    virtual void onError();
    virtual void onPackageFailed(const CVZPackage& package);
    virtual void onPackageSent(const CVZPackage& package);
    virtual void onRegistered();
    // A package of another type from the connected peer; true sends `reply`.
    virtual bool onPeerRequest(const std::string& host, uint16_t port, const CVZPackage& request,
                               CVZPackage& reply);
    virtual void onReply(const CVZPackage& reply, const CVZPackage& request);

    // The process-wide tunnel server (empty host or port 0: none).
    static void setTunnelServer(const std::string& host, uint16_t port);
    static std::string tunnelServerHost();
    static uint16_t tunnelServerPort();

    // 1 when "TBID" went out, else 0 (error 1 or 6, state 6, no hook).
    int registerWithServer(unsigned localPort = 0, const wchar_t* localHost = nullptr);
    int registerWithServer(int localPort, const wchar_t* localHost)
    {
        return registerWithServer(static_cast<unsigned>(localPort), localHost);
    }
    bool requestPeer(const std::string& host, uint16_t port, bool giveUp = true);

    bool sendToServer(uint32_t type, const std::vector<CVZPackParam>& items, const std::string& host,
                      uint16_t port, bool once);
    bool sendToServer(uint32_t type, const std::vector<CVZPackParam>& items, bool once);
    bool sendToAddress(uint32_t type, const std::vector<CVZPackParam>& items, const sockaddr_in& address,
                       bool once);
    bool sendToPeer(uint32_t type, const std::vector<CVZPackParam>& items, bool once);

    void setTunState(int state);
    int previousState() const { return m_previousState; }
    int getError() const { return m_error; }
    void setError(int error) { m_error = error; }
    const std::string& registeredHost() const { return m_registeredHost; }
    uint16_t registeredPort() const { return m_registeredPort; }
    const std::string& peerHost() const { return m_peerHost; }
    uint16_t peerPort() const { return m_peerPort; }
    size_t pendingRequestCount() const { return m_pending.size(); }
    size_t candidateCount() const { return m_candidates.size(); }
    // The period the tunnel timer was last started with (0: stopped).
    unsigned timerPeriod() const { return m_timerPeriod; }

    // Sequence of the next tunnel package (process-wide, low 32 bits).
    static uint32_t nextSequence();

    void onTunTimer();

protected:
    bool acceptsPeer(const sockaddr_in& from) override;
    void probeNextCandidate();
    void startTunTimer(unsigned ms);
    void stopTunTimer();

private:
    class CTimer : public CVZTimer
    {
    public:
        explicit CTimer(CVZTunClient* owner) : m_owner(owner) {}
        void onTimer() override { m_owner->onTunTimer(); }

    private:
        CVZTunClient* m_owner; // not owned: the tunnel client owns this timer
    };

    struct SPending
    {
        std::unique_ptr<CVZPackage> package;
        sockaddr_in to{};
    };

    using AddressKey = std::pair<uint32_t, uint16_t>; // network-order address, host-order port

    void handleReply(const CVZPackage& reply, const std::string& host, uint16_t port);
    void handleRequest(const CVZPackage& request, const std::string& host, uint16_t port);
    bool sendPackage(CVZPackage& package, const sockaddr_in& to, bool once, bool record);
    void allow(const sockaddr_in& address);
    void connectTo(const std::string& host, uint16_t port);
    bool isServer(const sockaddr_in& address) const;

    std::string m_registeredHost;
    uint16_t m_registeredPort = 0;
    std::string m_peerHost;
    uint16_t m_peerPort = 0;
    int m_error = 0;
    bool m_giveUp = true;
    int m_state = kIdle;
    int m_previousState = -1;
    std::map<uint32_t, SPending> m_pending;
    CTimer m_timer;
    unsigned m_timerPeriod = 0;
    std::deque<sockaddr_in> m_candidates;
    std::set<AddressKey> m_allowed;
    sockaddr_in m_server{};
    bool m_hasServer = false;
};
