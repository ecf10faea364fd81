#include "VZChatLogWatch.h"

CVZChatLogWatch::CVZChatLogWatch(QObject* log, int probeId) : QObject(log), m_probeId(probeId)
{
    const char* const idSignals[] = {SIGNAL(signalAcceptFileTransmit(int)),
                                     SIGNAL(signalFileSaveAsTransmit(int)),
                                     SIGNAL(signalRejectTransmit(int))};
    const char* const textSignals[] = {SIGNAL(signalPreviewImg(QString)), SIGNAL(signalOpenFile(QString)),
                                       SIGNAL(signalOpenFolder(QString))};
    for (const char* signal : idSignals)
        m_watched += connect(log, signal, this, SLOT(onIdCall(int))) ? 1 : 0;
    for (const char* signal : textSignals)
        m_watched += connect(log, signal, this, SLOT(onTextCall(QString))) ? 1 : 0;
}

void CVZChatLogWatch::onIdCall(int id)
{
    if (id == m_probeId) {
        ++m_probes;
        return;
    }
    ++m_calls;
    m_arguments.append(QString::number(id));
}

void CVZChatLogWatch::onTextCall(const QString& text)
{
    ++m_calls;
    m_arguments.append(text);
}
