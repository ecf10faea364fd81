#include "VZDataRecvDialog.h"

#include "VZDataRecvOwner.h"

#include <QCoreApplication>
#include <QPointer>

CDataRecvDialog::CDataRecvDialog(QWidget* parent) : QDialog(parent)
{
}

CDataRecvDialog::~CDataRecvDialog()
{
    // No block arrives once the receiving end is gone; queued ones are dropped.
    m_copyData.destroy();
}

bool CDataRecvDialog::startReceiving(const QString& title)
{
    setWindowTitle(title);
    return m_copyData.create(title.toStdString(),
                             [this](std::uint64_t, const std::string& bytes) { receive(bytes); });
}

void CDataRecvDialog::receive(const std::string& bytes)
{
    m_queue.push_back(bytes);
    QCoreApplication::postEvent(this, new QEvent(kDeliverEvent));
}

bool CDataRecvDialog::event(QEvent* event)
{
    if (event->type() != kDeliverEvent)
        return QDialog::event(event);
    deliverQueued();
    return true;
}

void CDataRecvDialog::deliverQueued()
{
    // Several blocks before the first deferred event all go with it; the
    // later events find the queue empty.
    // A command may close the main window, and this dialog with it.
    const QPointer<CDataRecvDialog> alive(this);
    while (alive && m_owner != nullptr && !m_queue.empty()) {
        const std::string block = std::move(m_queue.front());
        m_queue.pop_front();
        m_owner->onBoundProcessData(block.data(), int(block.size()));
    }
}
