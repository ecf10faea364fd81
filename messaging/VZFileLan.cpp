#include "VZFileLan.h"

#include "VZBaseTcpClientSocket.h"
#include "VZFileReceiver.h"
#include "VZFileSender.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <vector>

void CVZFileLanReceiver::onAccept(int error)
{
    if (error != 0 || !m_owner) {
        return;
    }
    CVZFileLanReceiver& connection = m_owner->lanConnection();
    if (connection.socketHandle() != vzplat::INVALID_SOCKET || m_owner->isLanConnected()) {
        // One sender per transfer: a second connection is turned away.
        CVZFileLanReceiver extra;
        if (accept(extra)) {
            extra.close();
        }
        return;
    }
    if (!accept(connection)) {
        return;
    }
    connection.setOwner(m_owner);
    m_owner->onLanAccepted();
    connection.send(kLanRequestText, kLanTextLength);
    m_owner->onLanStarted();
    connection.setFile(m_owner->file());
    connection.setTotal(m_owner->lanSize());
    if (m_owner->lanSize() == 0) {
        // Nothing will arrive: confirm at once.
        connection.m_confirmed = true;
        connection.send(kLanCompletedText, kLanTextLength);
        m_owner->onLanProgress(0);
        m_owner->onLanFinished();
    }
}

void CVZFileLanReceiver::onReceive(int)
{
    char chunk[kLanChunkSize];
    int left = kLanChunkSize;
    while (left > 0) {
        const int count = receive(chunk, left);
        if (count <= 0) {
            return;
        }
        left -= count;
        if (m_confirmed || !m_file || !m_owner) {
            continue; // past the announced size, or nowhere to write: dropped
        }
        // Only the bytes within the announced size are written.
        const size_t wanted = static_cast<size_t>(std::min<uint64_t>(m_total - m_received, count));
        m_received += static_cast<uint64_t>(count);
        if (wanted > 0 && std::fwrite(chunk, 1, wanted, m_file) != wanted) {
            writeFailed();
            return;
        }
        if (m_received < m_total) {
            m_owner->onLanProgress(m_received);
            continue;
        }
        // Confirmed only once every byte is on disk.
        if (std::fflush(m_file) != 0) {
            writeFailed();
            return;
        }
        m_owner->onLanProgress(m_total);
        m_received = 0;
        m_confirmed = true;
        send(kLanCompletedText, kLanTextLength);
        // The sender closes on the text; the owner completes then, or after a
        // short wait, without holding up the thread.
        m_owner->onLanFinished();
        return;
    }
}

void CVZFileLanReceiver::writeFailed()
{
    m_file = nullptr;
    m_owner->onWriteFailed();
}

void CVZFileLanReceiver::onClose(int)
{
    if (m_owner) {
        m_owner->onLanClosed();
    }
}

CVZFileLanSender::~CVZFileLanSender()
{
    closeFile();
}

void CVZFileLanSender::closeFile()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

bool CVZFileLanSender::connectTo(const char* host, int port)
{
    const long events = CVZBaseTcpClientSocket::kAllEvents;
    if (!create(0, SOCK_STREAM, events)) {
        return false;
    }
    m_connected = false;
    if (m_owner) {
        m_widePath = m_owner->widePath();
        m_total = m_owner->lanSize();
    }
    closeFile();
    if (!m_widePath.empty()) {
        const std::string path = QString::fromStdWString(m_widePath).toStdString();
        m_file = std::fopen(path.c_str(), "rb");
    }
    return connect(host, static_cast<unsigned>(port));
}

void CVZFileLanSender::onConnect(int error)
{
    if (error != 0) {
        m_connected = false;
        if (m_owner) {
            m_owner->onLanFailed();
        }
        return;
    }
    m_connected = true;
    if (m_owner) {
        m_owner->onLanConnected();
    }
}

void CVZFileLanSender::onReceive(int)
{
    char text[kLanTextLength + 1];
    const int count = receive(text, sizeof text);
    if (count <= 0) {
        return;
    }
    // The texts may arrive split or together; they are read in 18-byte units.
    m_text.append(text, static_cast<size_t>(count));
    while (m_text.size() >= static_cast<size_t>(kLanTextLength)) {
        const std::string unit = m_text.substr(0, kLanTextLength);
        m_text.erase(0, kLanTextLength);
        if (unit == kLanRequestText) {
            if (!m_started) {
                m_started = true;
                sendLoop();
            }
        } else if (unit == kLanCompletedText) {
            if (m_owner) {
                m_owner->closeLan(); // deletes this sender later, not now
            }
            return;
        } else {
            m_text.clear(); // not ours; resynchronise on the next text
        }
    }
}

void CVZFileLanSender::onSend(int)
{
    if (m_idle || !m_file) {
        return;
    }
    if (std::fseek(m_file, static_cast<long>(m_readPosition), SEEK_SET) != 0) {
        return;
    }
    sendLoop();
}

void CVZFileLanSender::onClose(int)
{
    if (m_owner) {
        m_owner->onLanClosed();
    }
}

void CVZFileLanSender::sendLoop()
{
    std::vector<char> chunk(kLanChunkSize);
    for (;;) {
        if (!m_file) {
            return;
        }
        const size_t count = std::fread(chunk.data(), 1, chunk.size(), m_file);
        m_readPosition = static_cast<uint64_t>(std::ftell(m_file));
        size_t offset = 0;
        bool blocked = false;
        while (offset < count) {
            const int sent = send(chunk.data() + offset, static_cast<int>(count - offset));
            if (sent == vzplat::SOCKET_ERROR) {
                // Would block, or a failure the close event will report.
                blocked = true;
                break;
            }
            offset += static_cast<size_t>(sent);
            m_sent += static_cast<uint64_t>(sent);
        }
        if (m_owner) {
            m_owner->onLanProgress(m_sent);
        }
        if (m_sent == m_total) {
            m_sent = 0;
            m_readPosition = 0;
            m_idle = true;
            closeFile();
            if (m_owner) {
                m_owner->onLanComplete();
            }
            return;
        }
        if (blocked) {
            m_readPosition -= static_cast<uint64_t>(count - offset);
            m_idle = false;
            return;
        }
        if (count == 0) {
            // The file ended before the announced size: nothing more to send.
            m_idle = true;
            return;
        }
    }
}
