#include "VZFileRelayClients.h"

#include "VZFileReceiver.h"
#include "VZFileSender.h"

void CVZFileSenderTcpClient::onClose(int)
{
    m_owner->onRelayLost();
}

void CVZFileSenderTcpClient::onConnect(int error)
{
    // A relay that cannot be reached ends the transfer instead of leaving it waiting.
    if (error != 0) {
        m_owner->onRelayLost();
    }
}

void CVZFileSenderTcpClient::onHello()
{
    m_owner->sendMatchPeerRequest();
}

void CVZFileReceiverTcpClient::onFrame(const char* body, int length)
{
    m_owner->onRelayData(reinterpret_cast<const uint8_t*>(body), length);
}

void CVZFileReceiverTcpClient::onHello()
{
    m_owner->sendMatchPeerResponse();
}

void CVZFileReceiverTcpClient::onClose(int)
{
    m_owner->onRelayLost();
}

void CVZFileReceiverTcpClient::onConnect(int error)
{
    if (error != 0) {
        m_owner->onRelayLost();
    }
}
