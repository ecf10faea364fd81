#pragma once
// An object the chat log tests put into the page as "vzSentinel": hostile
// texts call trip(), which only script run from outside text could reach;
// the tests' own script calls canary() to know the page has run what came
// before it.

#include <QObject>

namespace logtest {

class CLogSentinel : public QObject
{
    Q_OBJECT

public:
    int trips = 0;
    int canaries = 0;

public slots:
    void trip() { ++trips; }
    void canary() { ++canaries; }
};

} // namespace logtest
