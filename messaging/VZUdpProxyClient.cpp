#include "VZUdpProxyClient.h"

#include "VZFileCommands.h"
#include "VZMessageDispatchClient.h"
#include "VZReUdpSocket.h"

#include <vector>

CVZUdpProxyClient::CVZUdpProxyClient() = default;

CVZUdpProxyClient::~CVZUdpProxyClient() = default;

void CVZUdpProxyClient::onHello()
{
}

void CVZUdpProxyClient::onSend(int)
{
    while (!canSend() && flushPending() > 0) {
    }
}

int CVZUdpProxyClient::sendDatagram(const uint8_t* bytes, int length)
{
    return sendDatagramTo(m_targetHost, m_targetPort, bytes, length);
}

int CVZUdpProxyClient::sendDatagramTo(const std::string& host, uint16_t port, const uint8_t* bytes,
                                      int length)
{
    if (!canSend())
        flushPending();
    const CVZUdpProxyCommand command(host, port, bytes, length);
    const std::vector<uint8_t> encoded = command.encoded();
    int sent = sendFrame(getConnectionId(), reinterpret_cast<const char*>(encoded.data()),
                         static_cast<int>(encoded.size()));
    // A partial send does not arm the write event; a second attempt either
    // sends more or would block, which does.
    if (!canSend())
        sent += flushPending();
    return sent;
}

void CVZUdpProxyClient::onFrame(const char* body, int length)
{
    if (!m_reUdpSocket)
        return;
    const CVZUdpProxyCommand command(body, length);
    if (!command.isParsed())
        return;
    // The socket takes only what comes from the endpoint it talks to.
    m_reUdpSocket->receiveProxyDatagram(command.data().data(), static_cast<int>(command.data().size()),
                                        command.host().c_str(), command.port());
}

CVZMessageDispatchProxyClient::CVZMessageDispatchProxyClient(CVZMessageDispatchClient* owner) : m_owner(owner)
{
}

CVZMessageDispatchProxyClient::~CVZMessageDispatchProxyClient() = default;

void CVZMessageDispatchProxyClient::onConnect(int error)
{
    if (error != 0 && m_owner)
        m_owner->fireSignIn(kConnectFailedCode, 0);
}

void CVZMessageDispatchProxyClient::onHello()
{
    if (m_owner)
        m_owner->signIn();
}
