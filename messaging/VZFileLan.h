#pragma once
// Direct transfer inside one network: the receiver listens, invites with
// "RequestSendFileNow", takes the raw file bytes up to the announced size and
// confirms with "CompletedRecevFile"; the sender streams the file from offset 0.

#include "VZKFAsyncSocket.h"
#include "VZTimer.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class CVZFileReceiver;
class CVZFileSender;

constexpr char kLanRequestText[] = "RequestSendFileNow";
constexpr char kLanCompletedText[] = "CompletedRecevFile";
constexpr int kLanTextLength = 18;
constexpr int kLanChunkSize = 5120;

class CVZFileLanReceiver : public CVZKFAsyncSocket
{
public:
    void onAccept(int error) override;
    void onReceive(int error) override;
    void onClose(int error) override;

    void setOwner(CVZFileReceiver* owner) { m_owner = owner; }
    void setFile(FILE* file) { m_file = file; }
    void setTotal(uint64_t total) { m_total = total; }
    uint64_t received() const { return m_received; }

private:
    // The file cannot take the stream: nothing more is written, and the owner
    // ends the transfer as failed.
    void writeFailed();

    uint64_t m_received = 0;
    uint64_t m_total = 0;
    FILE* m_file = nullptr;             // the owner's target file; not owned
    CVZFileReceiver* m_owner = nullptr; // not owned
    bool m_confirmed = false;           // "CompletedRecevFile" went out
};

class CVZFileLanSender : public CVZKFAsyncSocket, public CVZTimer
{
public:
    ~CVZFileLanSender() override;

    void onReceive(int error) override;
    void onSend(int error) override;
    void onConnect(int error) override;
    void onClose(int error) override;

    bool connectTo(const char* host, int port);
    void closeFile();

    void setOwner(CVZFileSender* owner) { m_owner = owner; }
    void setWidePath(const std::wstring& path) { m_widePath = path; }
    const std::wstring& widePath() const { return m_widePath; }
    uint64_t total() const { return m_total; }
    void setTotal(uint64_t total) { m_total = total; }
    uint64_t sent() const { return m_sent; }
    bool isLanConnected() const { return m_connected; }

private:
    void sendLoop();

    FILE* m_file = nullptr;
    uint64_t m_sent = 0;
    uint64_t m_readPosition = 0;
    bool m_idle = true;
    std::wstring m_widePath;
    uint64_t m_total = 0;
    CVZFileSender* m_owner = nullptr; // not owned: the owner owns this sender
    bool m_connected = false;
    bool m_started = false; // the invitation arrived
    std::string m_text;     // handshake text being assembled
};
