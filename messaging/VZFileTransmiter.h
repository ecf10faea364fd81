#pragma once
// The record of one file transfer as the chat window and the core see it, the
// events a transfer reports to its owner, and a small callback timer the
// transfer classes use for their delayed steps.

#include "VZContact.h"
#include "VZReferObject.h"
#include "VZTimer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CVZFileTransmiter
{
public:
    // Transfer states shared by senders and receivers.
    enum
    {
        kOffered = 1,
        kSending = 2,
        kOfferReceived = 3,
        kReceiving = 4,
        kSent = 5,
        kReceived = 6,
        kEnded = 7, // cancelled, refused or given up
    };

    CVZFileTransmiter() = default;
    CVZFileTransmiter(const CVZFileTransmiter&) = delete;
    CVZFileTransmiter& operator=(const CVZFileTransmiter&) = delete;

    virtual ~CVZFileTransmiter();
    // The text after the last backslash of the path; the whole path without one.
    virtual std::string fileName() const;
    virtual uint64_t totalSize() const;
    virtual uint64_t doneSize() const;

    int32_t id() const { return m_id; }
    void setId(int32_t id) { m_id = id; }
    const std::string& path() const { return m_path; }
    void setPath(const std::string& path) { m_path = path; }
    int32_t startTime() const { return m_startTime; }
    void setStartTime(int32_t seconds) { m_startTime = seconds; }
    int32_t state() const { return m_state; }
    void setState(int32_t state) { m_state = state; }
    int32_t speed() const { return m_speed; }
    void setSpeed(int32_t speed) { m_speed = speed; }
    int32_t kind() const { return m_kind; }
    void setKind(int32_t kind) { m_kind = kind; }

    // A file name that came from outside reduced to its last component (after
    // the last '/' or '\'); empty when nothing usable is left ("", ".", "..").
    static std::string bareFileName(const std::string& name);

protected:
    // Seconds since 1970, on the timer clock so that tests control it.
    static int32_t nowSeconds();
    // done / whole seconds since the start time, once a second has passed;
    // otherwise the speed stays as it was.
    void updateSpeed(uint64_t done);

private:
    int32_t m_id = 0;
    std::string m_path;
    int32_t m_startTime = 0;
    int32_t m_state = 0;
    int32_t m_speed = 0;
    int32_t m_kind = 1;
};

using TVZFileTransmiterRefer = TVZRefer<CVZFileTransmiter>;

// Implemented by the owner of a transfer. Every event names the peer and the
// local transfer id first.
class IVZFileTransmitEvents
{
public:
    virtual void onTransmitFinished(const CVZContact::SVZContactKey* peer, int32_t id) = 0;
    virtual void onTransmitCancelled(const CVZContact::SVZContactKey* peer, int32_t id) = 0;
    virtual void onTransmitRefused(const CVZContact::SVZContactKey* peer, int32_t id) = 0;
    virtual void onTransmitConnecting(const CVZContact::SVZContactKey* peer, int32_t id) = 0;
    virtual void onOfflineFile(const CVZContact::SVZContactKey* peer, int32_t id) = 0;
    virtual void onTransmitProgress(const CVZContact::SVZContactKey* peer, int32_t id, int32_t done,
                                    int32_t speed) = 0;

protected:
    ~IVZFileTransmitEvents() = default;
};

// Runs a callback when it expires: once (then stops) or every period.
class CVZFileCallTimer : public CVZTimer
{
public:
    explicit CVZFileCallTimer(std::function<void()> call, bool once = true)
        : m_call(std::move(call)), m_once(once)
    {
    }
    void onTimer() override;

private:
    std::function<void()> m_call;
    bool m_once;
};

// Keeps sockets closed from inside one of their own handlers until the next
// turn of the message loop, then deletes them.
class CVZFileReaper
{
public:
    template <class T> void retire(std::unique_ptr<T> object)
    {
        m_retired.push_back(std::shared_ptr<void>(std::move(object)));
        m_timer.start(0);
    }

private:
    std::vector<std::shared_ptr<void>> m_retired;
    CVZFileCallTimer m_timer{[this] { m_retired.clear(); }};
};
