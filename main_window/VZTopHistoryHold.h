#pragma once
// Keeps the top page in its place when the tab's history moves it within
// its own document (between the entries its anchors and pushState left)
// and the move is not allowed. The engine asks nobody before such a move,
// as it asks acceptNavigationRequest before one to another document: the
// move is seen as it starts (the engine saves the view of the entry it
// leaves), undone as it ends (it restores that of the entry it reached),
// and the popstate and hashchange of the move and of its undoing never
// reach the top's scripts: a listener the top's realm gets before any of
// its own scripts keeps them. GUI thread only.

#include <QList>
#include <QObject>
#include <QPair>
#include <QUrl>
#include <QWebElement>

#include <functional>

class QWebFrame;
class QWebHistoryItem;
class QWebPage;

class CVZTopHistoryHold : public QObject
{
    Q_OBJECT

public:
    // Whether the top may go to target, where the history now stands; asked
    // as each move of the top through the history starts, says nothing.
    using MayMove = std::function<bool(const QUrl& target)>;

    // A child of page.
    CVZTopHistoryHold(QWebPage* page, MayMove mayMove);

public slots:
    // Asked by the top's listener: whether the event (for a hashchange, the
    // addresses it goes between) comes of a held move or of its undoing.
    bool held(const QString& type, const QString& from, const QString& to);

private:
    void listen();
    void onSave(QWebFrame* frame, QWebHistoryItem* item);
    void onRestore(QWebFrame* frame);
    // The index of item in the history; -1 when it is none of its entries.
    int indexOf(QWebHistoryItem* item);
    void letGo();

    QWebPage* m_page; // the parent
    MayMove m_mayMove;
    int m_heldFrom = -1; // where the top goes back to once the held move ended
    int m_heldTo = -1;   // where the held move goes
    QUrl m_heldLeft;     // the address the held move leaves
    QWebElement m_heldIn;
    bool m_holding = false; // a popstate now comes of a held move or of its undoing
    bool m_moved = false;   // the top's document moved in the held move (not only a frame in it)
    bool m_undoing = false;
    QList<QPair<QUrl, QUrl>> m_hashChanges; // still to come of held moves and their undoing
    qulonglong m_lastMark = 0;
};
