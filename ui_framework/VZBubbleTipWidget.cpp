#include "VZBubbleTipWidget.h"

#include "VZSkinObject.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>

const QPoint CVZBubbleTipWidget::kOffset(28, 9);

CVZBubbleTipWidget::CVZBubbleTipWidget(QWidget* parent) : CVZWidget(parent)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_MouseTracking);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    // A tip must not take the activation from the window it points into:
    // that change would close it the moment it shows.
    setAttribute(Qt::WA_ShowWithoutActivating);

    m_label = new QLabel(this);
    // The text is shown as written, never as markup.
    m_label->setTextFormat(Qt::PlainText);
    m_timer = new QTimer(this);
    m_timer->setInterval(kCloseDelayMs);
    connect(m_timer, &QTimer::timeout, this, &CVZBubbleTipWidget::onTimeOut);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 29);
    layout->addWidget(m_label);

    setBorderMargins(33, 4, 4, 28);
    setBorderPixmap(CVZSkinObject::loadPicture(QStringLiteral(":/Skins/bubble_tip.png")));
    qApp->installEventFilter(this);
}

CVZBubbleTipWidget* CVZBubbleTipWidget::showTip(const QPoint& globalPos, const QString& text)
{
    if (text.isEmpty()) {
        return nullptr;
    }
    auto* tip = new CVZBubbleTipWidget();
    const QFontMetrics metrics(tip->m_label->font());
    const QRect bounds = metrics.boundingRect(text);
    tip->resize(bounds.width(), bounds.height());
    tip->setText(text);
    tip->move(globalPos + kOffset);
    tip->show();
    return tip;
}

void CVZBubbleTipWidget::setText(const QString& text)
{
    m_label->setText(text);
}

QString CVZBubbleTipWidget::text() const
{
    return m_label->text();
}

void CVZBubbleTipWidget::closeTip()
{
    close();
    deleteLater();
}

void CVZBubbleTipWidget::onTimeOut()
{
    m_timer->stop();
    closeTip();
}

bool CVZBubbleTipWidget::isOwnObject(QObject* object) const
{
    if (object->isWidgetType()) {
        return static_cast<QWidget*>(object)->window() == this;
    }
    return object == static_cast<QObject*>(windowHandle());
}

bool CVZBubbleTipWidget::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        // Platforms that activate every window they show would otherwise
        // close the tip as it appears: only changes elsewhere count.
        if (isOwnObject(watched)) {
            break;
        }
        closeTip();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        closeTip();
        break;
    case QEvent::MouseMove:
        if (!rect().contains(static_cast<QMouseEvent*>(event)->pos()) && !m_timer->isActive()) {
            m_timer->start(kCloseDelayMs);
        }
        break;
    case QEvent::Leave:
        if (!m_timer->isActive()) {
            m_timer->start(kCloseDelayMs);
        }
        break;
    default:
        break;
    }
    return CVZWidget::eventFilter(watched, event);
}
