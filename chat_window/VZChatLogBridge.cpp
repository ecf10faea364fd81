#include "VZChatLogBridge.h"

#include "VZChatingLogWidget.h"

#include <QEvent>
#include <QMetaObject>

CVZChatLogBridge::CVZChatLogBridge(CVZChatingLogWidget* log) : QObject(log), m_log(log)
{
}

void CVZChatLogBridge::later(std::function<void()> call)
{
    // The log is the context: a call still waiting when it goes is dropped.
    QMetaObject::invokeMethod(m_log, std::move(call), Qt::QueuedConnection);
}

bool CVZChatLogBridge::event(QEvent* event)
{
    if (event->type() == QEvent::DeferredDelete)
        return true;
    return QObject::event(event);
}

void CVZChatLogBridge::receiveFile(int id)
{
    ++m_calls;
    later([log = m_log, id]() { log->receiveFile(id); });
}

void CVZChatLogBridge::saveFileAs(int id)
{
    ++m_calls;
    later([log = m_log, id]() { log->saveFileAs(id); });
}

void CVZChatLogBridge::cancelFileTransmit(int id)
{
    ++m_calls;
    later([log = m_log, id]() { log->cancelFileTransmit(id); });
}

void CVZChatLogBridge::previewImg(const QString& src)
{
    ++m_calls;
    later([log = m_log, src]() { log->previewImg(src); });
}

void CVZChatLogBridge::openCurrentFile(const QString& path)
{
    ++m_calls;
    later([log = m_log, path]() { log->openCurrentFile(path); });
}

void CVZChatLogBridge::openCurrentFolder(const QString& path)
{
    ++m_calls;
    later([log = m_log, path]() { log->openCurrentFolder(path); });
}
