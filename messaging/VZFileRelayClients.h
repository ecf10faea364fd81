#pragma once
// The TCP relay connections of the file sender and the file receiver.

#include "VZBaseTcpClientSocket.h"

class CVZFileSender;
class CVZFileReceiver;

class CVZFileSenderTcpClient : public CVZBaseTcpClientSocket
{
public:
    explicit CVZFileSenderTcpClient(CVZFileSender* owner) : m_owner(owner) {}
    void onClose(int error) override;
    void onConnect(int error) override;
    void onHello() override;

private:
    CVZFileSender* m_owner; // not owned: the sender owns this client
};

class CVZFileReceiverTcpClient : public CVZBaseTcpClientSocket
{
public:
    explicit CVZFileReceiverTcpClient(CVZFileReceiver* owner) : m_owner(owner) {}
    void onFrame(const char* body, int length) override;
    void onHello() override;
    void onClose(int error) override;
    void onConnect(int error) override;

private:
    CVZFileReceiver* m_owner; // not owned: the receiver owns this client
};
