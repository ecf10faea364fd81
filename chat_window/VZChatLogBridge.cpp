#include "VZChatLogBridge.h"

#include "VZChatingLogWidget.h"

#include <QEvent>

CVZChatLogBridge::CVZChatLogBridge(CVZChatingLogWidget* log) : QObject(log), m_log(log)
{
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
    m_log->receiveFile(id);
}

void CVZChatLogBridge::saveFileAs(int id)
{
    ++m_calls;
    m_log->saveFileAs(id);
}

void CVZChatLogBridge::cancelFileTransmit(int id)
{
    ++m_calls;
    m_log->cancelFileTransmit(id);
}

void CVZChatLogBridge::previewImg(const QString& src)
{
    ++m_calls;
    m_log->previewImg(src);
}

void CVZChatLogBridge::openCurrentFile(const QString& path)
{
    ++m_calls;
    m_log->openCurrentFile(path);
}

void CVZChatLogBridge::openCurrentFolder(const QString& path)
{
    ++m_calls;
    m_log->openCurrentFolder(path);
}
