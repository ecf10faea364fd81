#pragma once
// Which moves of the top page through the tab's history the top's own origin
// asks for. The tab has one history for all its frames, so a frame's own
// history.back() moves the top as well, and the engine never says whose
// script asked for a move: each realm that may speak for the top (see
// vzweb::speaksForTop) gets history's back, forward and go told to the page
// before they run. A realm of any other document gets nothing, so whatever
// it asks, by its own functions or the engine's, is nobody's. GUI thread only.

#include <QObject>
#include <QPointer>

#include <functional>

class QWebFrame;

// Hears the asks of the realms of one frame; lives as the frame's child.
class CVZTopHistoryAsks : public QObject
{
    Q_OBJECT

public:
    using Asked = std::function<void(QWebFrame* frame, int steps)>;

    // Gives the new realm of frame its telling functions, when the frame
    // may speak for the top; onAsked hears what they tell.
    static void watch(QWebFrame* frame, const Asked& onAsked);

public slots:
    // Called by the realm's back, forward and go before they run.
    void asked(int steps);

private:
    CVZTopHistoryAsks(QWebFrame* frame, Asked onAsked);

    QPointer<QWebFrame> m_frame; // the parent
    Asked m_onAsked;
};
