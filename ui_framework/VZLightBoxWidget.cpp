#include "VZLightBoxWidget.h"

#include "VZSkinObject.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>

namespace {
const QColor kDimming(0, 0, 0, 180);
} // namespace

CVZLightBoxWidget::CVZLightBoxWidget(QWidget* parent, bool onTopLevel)
    : QWidget(onTopLevel && parent != nullptr ? parent->window() : parent)
{
    if (parentWidget() != nullptr) {
        parentWidget()->installEventFilter(this);
    }
    hide();
}

void CVZLightBoxWidget::refreshBackground()
{
    QWidget* covered = parentWidget();
    if (m_updating || covered == nullptr) {
        return;
    }
    m_updating = true;
    hide();
    resize(covered->size());
    m_background = covered->grab();
    show();
    m_updating = false;
}

bool CVZLightBoxWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (isVisible() && watched == parentWidget() && event->type() == QEvent::Resize) {
        refreshBackground();
    }
    return QWidget::eventFilter(watched, event);
}

void CVZLightBoxWidget::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        painter.drawPixmap(QRect(0, 0, width(), height()), m_background);
        painter.setBrush(kDimming);
        painter.drawRect(rect());
    }
    QWidget::paintEvent(event);
}

CVZSynchronousLoadingWidget::CVZSynchronousLoadingWidget(QWidget* parent) : CVZLightBoxWidget(parent, false)
{
    m_timer = new QTimer(this);
    m_timer->setInterval(kTickMs);
    connect(m_timer, &QTimer::timeout, this, &CVZSynchronousLoadingWidget::onTimeOut);

    auto* animation = new QLabel(this);
    CVZSkinObject::playAnimation(animation, QStringLiteral(":/Skins/uploading.gif"));
    auto* text = new QLabel(tr("同步云端数据..."), this);
    text->setStyleSheet(QStringLiteral("color: white"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(animation, 1, 1, Qt::AlignCenter);
    grid->addWidget(text, 2, 1, Qt::AlignCenter);
    grid->setRowStretch(0, 1);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(3, 1);
    hide();
}

void CVZSynchronousLoadingWidget::start()
{
    m_ticks = 0;
    m_timer->start(kTickMs);
    m_finished = false;
    refreshBackground();
    show();
}

void CVZSynchronousLoadingWidget::setFinished()
{
    m_finished = true;
}

void CVZSynchronousLoadingWidget::stop()
{
    m_timer->stop();
    m_finished = false;
    m_ticks = 0;
    hide();
}

void CVZSynchronousLoadingWidget::onTimeOut()
{
    ++m_ticks;
    if (m_finished ? m_ticks >= kLeastTicks : m_ticks > kGiveUpAfter) {
        stop();
    }
}
