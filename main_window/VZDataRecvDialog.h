#pragma once
// The main window's hidden data-receiving window: other local processes of
// this user find it by its title and hand it byte blocks (the copy-data
// stand-in; peers of another user are refused). Each block is copied into a
// queue and a deferred event is posted to the dialog itself; that event hands
// every queued block, oldest first, to the owner, so the sender's call
// returns before the client reads the bytes. Without an owner the blocks stay
// queued. Never shown; owned by the main window, which is its owner (not
// owned here). GUI thread only.

#include "VZCopyData.h"

#include <QDialog>
#include <QEvent>
#include <QString>

#include <deque>
#include <string>

class IVZDataRecvOwner;

class CDataRecvDialog : public QDialog
{
    Q_OBJECT

public:
    // The deferred-delivery message (WM_USER + 100) as a posted event.
    static constexpr QEvent::Type kDeliverEvent = static_cast<QEvent::Type>(QEvent::User + 100);

    explicit CDataRecvDialog(QWidget* parent = nullptr);
    ~CDataRecvDialog() override;

    void setOwner(IVZDataRecvOwner* owner) { m_owner = owner; }
    IVZDataRecvOwner* owner() const { return m_owner; }
    // Takes the title other processes look for and starts receiving under
    // it. False when the title is not a bare name, is taken by a live
    // window, or no private folder exists.
    bool startReceiving(const QString& title);
    bool isReceiving() const { return m_copyData.isCreated(); }
    std::size_t queued() const { return m_queue.size(); }
    // Connections refused because the peer was another user.
    int refusedPeers() const { return m_copyData.refusedPeers(); }

protected:
    bool event(QEvent* event) override;

private:
    void receive(const std::string& bytes);
    void deliverQueued();

    IVZDataRecvOwner* m_owner = nullptr;
    std::deque<std::string> m_queue;
    vzplat::CVZCopyDataWindow m_copyData;
};
