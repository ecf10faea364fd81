#include "VZTopHistoryHold.h"

#include "VZWebPage.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWebFrame>
#include <QWebHistory>
#include <QWebPage>

#include <utility>

namespace {

// Only for the moment between its adding and the script below, which takes
// it away before any script of the page runs.
const char kHoldBridgeName[] = "kwzkfTopHistoryHold";

// The first listener of the top's realm for the events of a move through
// the history; it keeps from the page's own listeners those of a held move.
const char kHoldListenScript[] = R"JS((function (bridge) {
  try { delete window.kwzkfTopHistoryHold; } catch (e) {}
  var stop = Function.prototype.call.bind(Event.prototype.stopImmediatePropagation);
  function keep(e) {
    var held = false;
    try { held = bridge.held(e.type, String(e.oldURL || ''), String(e.newURL || '')); } catch (x) {}
    if (held)
      stop(e);
  }
  addEventListener('popstate', keep, true);
  addEventListener('hashchange', keep, true);
  return true;
}))JS";

bool onlyFragmentDiffers(const QUrl& a, const QUrl& b)
{
    return a.adjusted(QUrl::RemoveFragment) == b.adjusted(QUrl::RemoveFragment) &&
           a.fragment(QUrl::FullyEncoded) != b.fragment(QUrl::FullyEncoded);
}

} // namespace

CVZTopHistoryHold::CVZTopHistoryHold(QWebPage* page, MayMove mayMove)
    : QObject(page), m_page(page), m_mayMove(std::move(mayMove))
{
    connect(page->mainFrame(), &QWebFrame::javaScriptWindowObjectCleared, this, &CVZTopHistoryHold::listen);
    connect(page, &QWebPage::saveFrameStateRequested, this, &CVZTopHistoryHold::onSave);
    connect(page, &QWebPage::restoreFrameStateRequested, this, &CVZTopHistoryHold::onRestore);
    connect(page->mainFrame(), &QWebFrame::urlChanged, this, [this] { m_moved = m_moved || m_holding; });
}

void CVZTopHistoryHold::listen()
{
    // What the last document still had to hear went with it.
    m_hashChanges.clear();
    QWebFrame* top = m_page->mainFrame();
    top->addToJavaScriptWindowObject(QString::fromLatin1(kHoldBridgeName), this);
    const QVariant done =
        top->evaluateJavaScript(QStringLiteral("%1(window.%2)")
                                    .arg(QLatin1String(kHoldListenScript), QLatin1String(kHoldBridgeName)));
    if (!done.toBool())
        qWarning() << "web page: the top page's moves through the history cannot be kept from its scripts";
}

bool CVZTopHistoryHold::held(const QString& type, const QString& from, const QString& to)
{
    if (type == QLatin1String("popstate")) {
        m_moved = m_moved || m_holding;
        return m_holding;
    }
    const int at = m_hashChanges.indexOf(qMakePair(QUrl(from), QUrl(to)));
    if (type != QLatin1String("hashchange") || at < 0)
        return false;
    m_hashChanges.removeAt(at);
    return true;
}

int CVZTopHistoryHold::indexOf(QWebHistoryItem* item)
{
    // The item is the history's own entry: a mark on it shows where it is.
    item->setUserData(++m_lastMark);
    QWebHistory* history = m_page->history();
    for (int i = 0; i < history->count(); ++i) {
        if (history->itemAt(i).userData() == QVariant(m_lastMark))
            return i;
    }
    return -1;
}

void CVZTopHistoryHold::onSave(QWebFrame* frame, QWebHistoryItem* item)
{
    if (m_undoing || item == nullptr || frame != m_page->mainFrame())
        return;
    QWebHistory* history = m_page->history();
    const int to = history->currentItemIndex();
    const int from = indexOf(item);
    // The entry left is where the history stands: a new entry, not a move.
    if (from < 0 || from == to)
        return;
    if (m_mayMove(history->currentItem().url()))
        return;
    m_heldFrom = from;
    m_heldTo = to;
    m_heldLeft = item->url();
    m_heldIn = frame->documentElement();
    m_holding = true;
    m_moved = false;
    // A move within the page ends before this returns to the event loop;
    // one that does not end so lets go.
    QPointer<CVZTopHistoryHold> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->letGo();
    });
}

void CVZTopHistoryHold::onRestore(QWebFrame* frame)
{
    if (m_undoing || m_heldFrom < 0 || frame != m_page->mainFrame())
        return;
    const int back = std::exchange(m_heldFrom, -1);
    QWebHistory* history = m_page->history();
    if (frame->documentElement() != m_heldIn || history->currentItemIndex() != m_heldTo ||
        back >= history->count()) {
        letGo();
        return;
    }
    const QUrl reached = history->currentItem().url();
    // The engine also saves and restores the top when only a frame in it
    // moves: the top's document did not move then.
    if (!m_moved && reached == m_heldLeft) {
        letGo();
        return;
    }
    qWarning().noquote() << "web page: the top page was kept in its place in the history, not moved to"
                         << vzweb::loggableUrl(reached)
                         << "- only the navigation bar and the top page's own scripts move it";
    if (onlyFragmentDiffers(m_heldLeft, reached))
        m_hashChanges << qMakePair(m_heldLeft, reached) << qMakePair(reached, m_heldLeft);
    m_undoing = true;
    history->goToItem(history->itemAt(back));
    m_undoing = false;
    letGo();
}

void CVZTopHistoryHold::letGo()
{
    m_heldFrom = -1;
    m_heldIn = QWebElement();
    m_holding = false;
}
