#include "VZEmotionWidget.h"

#include "VZEmotionSet.h"
#include "VZSkinObject.h"
#include "VZUIUtility.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QSignalMapper>
#include <QVBoxLayout>

namespace {
const QColor kGridLine(223, 230, 246);
const QColor kBorder(79, 107, 160);
const char* const kCellStyle = "QLabel:hover{border: 1px solid #3399FF;}";
} // namespace

CVZEmotionLabel::CVZEmotionLabel(const QString& symbol, const QString& picPath, const QSize& size,
                                 QWidget* parent)
    : QFrame(parent), m_picPath(picPath), m_symbol(symbol), m_size(size)
{
    setMouseTracking(true);
    // Cells keep their size, so rows and columns stay 33 pixels apart, on the grid lines.
    setFixedSize(size);
    m_label = new QLabel(this);
    m_label->setFixedSize(size);
    m_label->setContentsMargins(1, 1, 1, 1);
    // On a screen of ratio 2 the picture's twin is played at twice the
    // pixels, and each frame handed to the label as a picture of that ratio.
    qreal ratio = 1;
    m_movie = new QMovie(CVZSkinObject::animationFile(picPath, &ratio), QByteArray(), this);
    m_movie->setScaledSize(QSize(size.width() - 2, size.height() - 2) * ratio);
    m_movie->jumpToFrame(0);
    if (ratio > 1) {
        const auto showFrame = [this, ratio]() {
            QPixmap frame = m_movie->currentPixmap();
            frame.setDevicePixelRatio(ratio);
            m_label->setPixmap(frame);
        };
        connect(m_movie, &QMovie::frameChanged, this, showFrame);
        showFrame();
    } else {
        m_label->setMovie(m_movie);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_label);
}

void CVZEmotionLabel::enterEvent(QEvent* event)
{
    m_movie->start();
    QFrame::enterEvent(event);
}

void CVZEmotionLabel::leaveEvent(QEvent* event)
{
    m_movie->stop();
    m_movie->jumpToFrame(0);
    QFrame::leaveEvent(event);
}

void CVZEmotionLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        emit onClicked(m_symbol);
    }
    QFrame::mouseReleaseEvent(event);
}

CVZEmotionWidget::CVZEmotionWidget(QWidget* parent) : QFrame(parent)
{
    setWindowFlags(Qt::Popup);
    setFrameShape(QFrame::StyledPanel);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(kWidth, kHeight);

    if (!CVZEmotionSet::isLoaded()) {
        CVZEmotionSet::setLoaded(true);
        CVZEmotionSet::load();
    }
    const CVZEmotionSet::List items = CVZEmotionSet::items();
    m_rows = items.size() / m_columns + (items.size() % m_columns != 0 ? 1 : 0);

    auto* mapper = new QSignalMapper(this);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(1);
    for (int index = 0; index < items.size(); ++index) {
        const SVZEmotionItem& item = *items.at(index);
        auto* cell = new CVZEmotionLabel(item.symbol(), item.picPath(), QSize(kCellSize, kCellSize), this);
        cell->setToolTip(formatToolTipText(item.name()));
        cell->setStyleSheet(QString::fromLatin1(kCellStyle));
        connect(cell, &CVZEmotionLabel::onClicked, mapper, qOverload<>(&QSignalMapper::map));
        mapper->setMapping(cell, item.symbol());
        grid->addWidget(cell, index / m_columns, index % m_columns);
    }
    grid->setRowStretch(m_rows, 1);
    grid->setColumnStretch(m_columns, 1);
    connect(mapper, &QSignalMapper::mappedString, this, &CVZEmotionWidget::onEmotionClicked);
    drawBackground();
}

int CVZEmotionWidget::indexAt(const QPoint& point)
{
    return point.y() / kPitch * kColumns + point.x() / kPitch;
}

QPoint CVZEmotionWidget::cellCorner(int index)
{
    return QPoint(index % kColumns * kPitch, index / kColumns * kPitch);
}

void CVZEmotionWidget::drawBackground()
{
    m_background = QPixmap(size());
    m_background.fill(Qt::white);
    QPainter painter(&m_background);
    painter.setPen(kGridLine);
    for (int k = 1; k < m_rows; ++k) {
        painter.drawLine(0, kPitch * k, width(), kPitch * k);
    }
    for (int k = 1; k < kColumns; ++k) {
        painter.drawLine(kPitch * k, 0, kPitch * k, height());
    }
    painter.setPen(kBorder);
    painter.drawRect(0, 0, width() - 1, height() - 1);
}

void CVZEmotionWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(rect(), m_background);
}

CVZEmotionWidget* createEmotionWidget(QWidget* parent)
{
    return new CVZEmotionWidget(parent);
}
