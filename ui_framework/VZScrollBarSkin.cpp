#include "VZScrollBarSkin.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>
#include <QWidget>

#include <utility>

namespace {

// A bar its scroll area never shows (a header's, or one turned off) is left
// plain: each sheet is parsed once per widget that wears it. Should it ever
// show, it wears the sheet then.
bool neverShown(const QScrollBar* bar)
{
    const QWidget* container = bar->parentWidget();
    const auto* area =
        qobject_cast<const QAbstractScrollArea*>(container != nullptr ? container->parentWidget() : nullptr);
    if (area == nullptr)
        return false;
    const Qt::ScrollBarPolicy policy = bar->orientation() == Qt::Vertical ? area->verticalScrollBarPolicy()
                                                                          : area->horizontalScrollBarPolicy();
    return policy == Qt::ScrollBarAlwaysOff;
}

} // namespace

CVZScrollBarSkin::CVZScrollBarSkin(QWidget* window, QString sheet)
    : m_window(window), m_sheet(std::move(sheet))
{
    if (m_window != nullptr)
        wearOn(m_window);
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

CVZScrollBarSkin::~CVZScrollBarSkin()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool CVZScrollBarSkin::holds(const QWidget* widget) const
{
    if (m_window == nullptr)
        return false;
    for (const QWidget* place = widget; place != nullptr; place = place->parentWidget()) {
        if (place == m_window)
            return true;
    }
    return false;
}

void CVZScrollBarSkin::wear(QScrollBar* bar, bool showing)
{
    // A scroll bar with a sheet of its own keeps it.
    if (bar->styleSheet().isEmpty() && (showing || !neverShown(bar)))
        bar->setStyleSheet(m_sheet);
}

void CVZScrollBarSkin::wearOn(QWidget* widget)
{
    if (auto* bar = qobject_cast<QScrollBar*>(widget))
        wear(bar, false);
    for (QScrollBar* bar : widget->findChildren<QScrollBar*>())
        wear(bar, false);
}

bool CVZScrollBarSkin::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Polish:
    case QEvent::Show:
        // Worn before its polish, a new bar is polished once, by the sheet.
        if (auto* bar = qobject_cast<QScrollBar*>(watched); bar != nullptr && holds(bar))
            wear(bar, event->type() == QEvent::Show);
        break;
    case QEvent::ParentChange:
        if (watched->isWidgetType() && holds(static_cast<QWidget*>(watched)))
            wearOn(static_cast<QWidget*>(watched));
        break;
    default:
        break;
    }
    return false;
}
