#include "VZFrameSandbox.h"

#include "VZWebPage.h"

#include <QStringList>
#include <QUrl>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSecurityOrigin>

namespace vzweb {

const char* const kFrameSandbox =
    "allow-scripts allow-same-origin allow-forms allow-popups allow-pointer-lock "
    "allow-modals";

namespace {

const QString kSandbox = QStringLiteral("sandbox");

bool isIframe(const QWebElement& owner)
{
    return owner.tagName().compare(QLatin1String("iframe"), Qt::CaseInsensitive) == 0;
}

// A sandbox the page put on itself holds too, unless it lets the top go.
bool ownerHolds(const QWebElement& owner)
{
    if (!isIframe(owner) || !owner.hasAttribute(kSandbox))
        return false;
    const QStringList tokens =
        owner.attribute(kSandbox).toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return !tokens.contains(QStringLiteral("allow-top-navigation"));
}

} // namespace

void holdFromTop(QWebFrame* frame, const QUrl& target, const QUrl& topOrigin)
{
    QWebElement owner = frame->ownerElement();
    const bool ours = owner.attribute(kSandbox) == QLatin1String(kFrameSandbox);
    // about:blank and the like take the origin of whoever asks: the flags
    // stay as they are.
    const bool web = target.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
                     target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    if (!web)
        return;
    if (sameOrigin(target, topOrigin)) {
        if (ours)
            owner.removeAttribute(kSandbox);
        return;
    }
    if (isIframe(owner) && !ownerHolds(owner))
        owner.setAttribute(kSandbox, QLatin1String(kFrameSandbox));
}

bool everyOtherOriginHeld(QWebFrame* top)
{
    const QUrl topOrigin = originOf(top);
    QList<QWebFrame*> frames = top->childFrames();
    QList<bool> held;
    for (int i = 0; i < frames.size(); ++i)
        held << false;
    for (int i = 0; i < frames.size(); ++i) {
        QWebFrame* frame = frames[i];
        const bool holds = held[i] || ownerHolds(frame->ownerElement());
        if (!holds && !sameOrigin(originOf(frame), topOrigin))
            return false;
        for (QWebFrame* child : frame->childFrames()) {
            frames << child;
            held << holds;
        }
    }
    return true;
}

bool speaksForTop(QWebFrame* frame)
{
    QWebFrame* top = frame->page()->mainFrame();
    const QUrl topOrigin = originOf(top);
    for (QWebFrame* at = frame; at != top; at = at->parentFrame()) {
        // A frame out of the tree speaks for nobody.
        if (at == nullptr || ownerHolds(at->ownerElement()) || !sameOrigin(originOf(at), topOrigin))
            return false;
    }
    return true;
}

} // namespace vzweb
