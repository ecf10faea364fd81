#pragma once
// Every message Qt's log receives while an instance lives: what the client
// reports through qWarning and friends (refused page requests, missing
// pictures), for tests that check it.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <mutex>

namespace vztest {

class CQtMessageCatcher
{
public:
    CQtMessageCatcher()
    {
        store().clear();
        m_previous = qInstallMessageHandler(&CQtMessageCatcher::handle);
    }
    ~CQtMessageCatcher() { qInstallMessageHandler(m_previous); }
    CQtMessageCatcher(const CQtMessageCatcher&) = delete;
    CQtMessageCatcher& operator=(const CQtMessageCatcher&) = delete;

    QStringList lines() const
    {
        std::lock_guard<std::mutex> lock(mutex());
        return store();
    }
    int count(const QString& part) const { return lines().filter(part).size(); }

private:
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static QStringList& store()
    {
        static QStringList lines;
        return lines;
    }
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        std::lock_guard<std::mutex> lock(mutex());
        store().append(message);
    }
    QtMessageHandler m_previous = nullptr;
};

} // namespace vztest
