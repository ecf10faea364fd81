#include "VZTopHistoryAsks.h"

#include "VZFrameSandbox.h"

#include <QDebug>
#include <QVariant>
#include <QWebFrame>

#include <utility>

namespace {

// Only for the moment between its adding and the script below, which takes
// it away before any script of the page runs.
const char kBridgeName[] = "kwzkfTopHistoryAsks";

// Wraps history's moves in this realm; what they tell uses only what it took
// here. A telling that fails never keeps the move from running.
const char kTellMovesScript[] = R"JS((function (bridge) {
  try { delete window.kwzkfTopHistoryAsks; } catch (e) {}
  var proto = History.prototype;
  var apply = Function.prototype.apply;
  var bind = Function.prototype.bind;
  function wrap(name, stepsOf) {
    var was = Object.getOwnPropertyDescriptor(proto, name);
    if (!was || typeof was.value !== 'function')
      return false;
    var run = bind.call(apply, was.value);
    Object.defineProperty(proto, name, {
      configurable: was.configurable,
      enumerable: was.enumerable,
      writable: was.writable,
      value: function () {
        try { bridge.asked(stepsOf(arguments)); } catch (e) {}
        return run(this, arguments);
      }
    });
    return true;
  }
  var back = wrap('back', function () { return -1; });
  var forward = wrap('forward', function () { return 1; });
  var go = wrap('go', function (a) { return a.length > 0 ? a[0] | 0 : 0; });
  return back && forward && go;
}))JS";

} // namespace

CVZTopHistoryAsks::CVZTopHistoryAsks(QWebFrame* frame, Asked onAsked)
    : QObject(frame), m_frame(frame), m_onAsked(std::move(onAsked))
{
}

void CVZTopHistoryAsks::watch(QWebFrame* frame, const Asked& onAsked)
{
    if (frame == nullptr || !vzweb::speaksForTop(frame))
        return;
    auto* asks = frame->findChild<CVZTopHistoryAsks*>(QString(), Qt::FindDirectChildrenOnly);
    if (asks == nullptr)
        asks = new CVZTopHistoryAsks(frame, onAsked);
    frame->addToJavaScriptWindowObject(QString::fromLatin1(kBridgeName), asks);
    const QVariant done = frame->evaluateJavaScript(
        QStringLiteral("%1(window.%2)").arg(QLatin1String(kTellMovesScript), QLatin1String(kBridgeName)));
    if (!done.toBool())
        qWarning() << "web page: the top page's own moves through the history could not be told";
}

void CVZTopHistoryAsks::asked(int steps)
{
    if (m_frame && m_onAsked)
        m_onAsked(m_frame.data(), steps);
}
