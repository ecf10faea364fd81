#include "VZTabPageWidget.h"

#include <QEvent>

namespace {
// %1 each tab's width, %2 the last tab's (which takes the remainder).
const char* const kTabStyle =
    "QTabBar::tab{width: %1px;color:#ffffff;font-weight: bold;text-align:center;min-height: 22px;max-height "
    ":22px;}"
    "QTabBar::tab:first{width: %1px;border-width: 2px;border-image: url(:/Skins/tab_left_normal.png) 2 2 2 2 "
    "stretch stretch;}"
    "QTabBar::tab:first:!selected:hover{width: %1px;border-width: 2px;border-image: "
    "url(:/Skins/tab_left_over.png) 2 2 2 2 stretch stretch;}"
    "QTabBar::tab:last{width: %2px;border-width: 2px;border-image: url(:/Skins/tab_right_normal.png) 2 2 2 2 "
    "stretch stretch;}"
    "QTabBar::tab:last:!selected:hover{width: %2px;border-width: 2px;border-image: "
    "url(:/Skins/tab_right_over.png) 2 2 2 2 stretch stretch;}"
    "QTabBar::tab:!first:!last{width: %1px;border-width: 2px;border-image: "
    "url(:/Skins/tab_center_normal.png) 2 "
    "2 2 2 stretch stretch;}"
    "QTabBar::tab:!first:!last:!selected:hover{width: %1px;border-width: 2px;border-image: "
    "url(:/Skins/tab_center_over.png) 2 2 2 2 stretch stretch;}"
    "QTabBar::tab:first:selected,QTabBar::tab:!first:!last:selected{width: %1px;color:#256580;border-width: "
    "2px;border-image: url(:/Skins/tab_center_select.png) 2 2 2 2 stretch stretch;}"
    "QTabBar::tab:last:selected{width: %2px;color:#256580;border-width: 2px;border-image: "
    "url(:/Skins/tab_center_select.png) 2 2 2 2 stretch stretch;}"
    "QTabWidget::pane{border: 1px solid #367b9c;border-top:none}";
} // namespace

CVZTabPageWidget::CVZTabPageWidget(QWidget* parent) : QTabWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
}

CVZTabPageResizeFilter::CVZTabPageResizeFilter(QTabWidget* tabs) : QObject(tabs), m_tabs(tabs)
{
}

QString CVZTabPageResizeFilter::tabStyleSheet(int width, int pages)
{
    if (pages <= 0) {
        return QString();
    }
    const int each = width / pages;
    return QString::fromLatin1(kTabStyle).arg(each - 4).arg(width % pages + each - 4);
}

bool CVZTabPageResizeFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tabs && event->type() == QEvent::Resize && m_tabs->count() > 0) {
        m_tabs->setStyleSheet(tabStyleSheet(m_tabs->width(), m_tabs->count()));
    }
    return QObject::eventFilter(watched, event);
}
