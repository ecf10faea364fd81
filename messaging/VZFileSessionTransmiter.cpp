#include "VZFileSessionTransmiter.h"

#include "VZFileCommands.h"

void CVZFileSessionTransmiter::CVZHandler::onMessage(const VZContactKey& sender, bool, int, bool,
                                                     const uint8_t* bytes, int length)
{
    m_owner->handleMessage(sender, bytes, length);
}

void CVZFileSessionTransmiter::CVZHandler::onMessageResult(int code, const VZContactKey& receiver, bool, bool,
                                                           const uint8_t* bytes, int length)
{
    m_owner->handleMessageResult(code, receiver, bytes, length);
}

CVZFileSessionTransmiter::~CVZFileSessionTransmiter()
{
    unregisterHandler();
    closeFile();
}

void CVZFileSessionTransmiter::handleMessageResult(int, const VZContactKey&, const uint8_t*, int)
{
}

void CVZFileSessionTransmiter::setSession(IVZMessageDispatch* session, IVZMessageDispatchRegistry* registry)
{
    unregisterHandler();
    m_session = session;
    m_registry = registry;
}

void CVZFileSessionTransmiter::registerHandler()
{
    if (m_registry && !m_handlerRegistered) {
        m_registry->addHandler(&m_handler);
        m_handlerRegistered = true;
    }
}

void CVZFileSessionTransmiter::unregisterHandler()
{
    if (m_registry && m_handlerRegistered) {
        m_registry->removeHandler(&m_handler);
        m_handlerRegistered = false;
    }
}

bool CVZFileSessionTransmiter::sendCommand(const std::vector<uint8_t>& bytes)
{
    if (!m_session || bytes.empty()) {
        return false;
    }
    return m_session->sendMessageTo(m_peerKey, 1, false, bytes.data(), static_cast<int>(bytes.size()));
}

void CVZFileSessionTransmiter::sendCancel()
{
    CVZCMDFileCancel command;
    address(command);
    sendCommand(command.encoded());
}

bool CVZFileSessionTransmiter::isPeerFrame(const VZContactKey& source, const uint8_t* bytes, int length) const
{
    if (source != m_peerKey || !bytes || length <= 0) {
        return false;
    }
    const CVZUserCommand frame(bytes, length);
    return frame.isParsed() && frame.to() == m_ownKey && frame.from() == m_peerKey;
}

void CVZFileSessionTransmiter::notifyCancelled()
{
    if (m_events) {
        m_events->onTransmitCancelled(&m_peerKey, id());
    }
}

void CVZFileSessionTransmiter::notifyFinished()
{
    if (m_events) {
        m_events->onTransmitFinished(&m_peerKey, id());
    }
}

void CVZFileSessionTransmiter::fail()
{
    if (isOver()) {
        return;
    }
    cancel();
    notifyCancelled();
}

void CVZFileSessionTransmiter::closeFile()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}
