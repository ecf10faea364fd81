#pragma once
// Counts what the chat log's page asks of its bridge object: every signal
// the log widget emits for a bridge call, connected by signature so that the
// driver needs nothing but the widget. Calls with the probe's id are counted
// apart. Lives as long as the log widget (its Qt parent). GUI thread.

#include <QObject>
#include <QString>
#include <QStringList>

class CVZChatLogWatch : public QObject
{
    Q_OBJECT

public:
    // log: the chat log widget, which becomes the parent.
    CVZChatLogWatch(QObject* log, int probeId);

    int calls() const { return m_calls; }
    int probes() const { return m_probes; }
    // How many of the bridge's signals are watched (all of them: six).
    int watched() const { return m_watched; }
    // What the counted calls carried, for a failure message.
    const QStringList& arguments() const { return m_arguments; }

private slots:
    void onIdCall(int id);
    void onTextCall(const QString& text);

private:
    int m_probeId;
    int m_calls = 0;
    int m_probes = 0;
    int m_watched = 0;
    QStringList m_arguments;
};
