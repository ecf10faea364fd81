#pragma once
// Carries reliable-UDP datagrams through the TCP relay where UDP to the
// message server is blocked. Each outgoing datagram goes out as a "UDPPROXY"
// command naming its real destination, in one relay frame addressed to our
// own connection (the relay forwards it over UDP); datagrams that come back
// the same way reach the reliable-UDP socket as if they had been read from UDP.

#include "VZBaseTcpClientSocket.h"

#include <cstdint>
#include <string>

class CVZReUdpSocket;
class CVZMessageDispatchClient;

class CVZUdpProxyClient : public CVZBaseTcpClientSocket
{
public:
    static constexpr int kSendBufferSize = 65536;

    CVZUdpProxyClient();
    ~CVZUdpProxyClient() override;

    void onFrame(const char* body, int length) override;
    void onHello() override;
    // A frame left half-sent is finished as soon as the socket can send again.
    void onSend(int error) override;

    void setTargetHost(std::string host) { m_targetHost = std::move(host); }
    const std::string& targetHost() const { return m_targetHost; }
    void setTargetPort(uint16_t port) { m_targetPort = port; }
    uint16_t targetPort() const { return m_targetPort; }
    void setReUdpSocket(CVZReUdpSocket* socket) { m_reUdpSocket = socket; }

    // Wraps and sends one datagram; returns the frame's body bytes taken now
    // (0 when the relay connection is still busy with an earlier frame: the
    // reliable layer's resends cover the loss).
    int sendDatagram(const uint8_t* bytes, int length);
    // The same towards another destination than the target.
    int sendDatagramTo(const std::string& host, uint16_t port, const uint8_t* bytes, int length);

private:
    std::string m_targetHost;
    uint16_t m_targetPort = 0;
    CVZReUdpSocket* m_reUdpSocket = nullptr; // not owned
};

// The session's relay client: a failed connection is a sign-in result (14),
// and the sign-in starts once the relay has greeted us.
class CVZMessageDispatchProxyClient : public CVZUdpProxyClient
{
public:
    static constexpr int kConnectFailedCode = 14;

    explicit CVZMessageDispatchProxyClient(CVZMessageDispatchClient* owner);
    ~CVZMessageDispatchProxyClient() override;

    void onConnect(int error) override;
    void onHello() override;

private:
    CVZMessageDispatchClient* m_owner; // not owned: the session owns this client
};
