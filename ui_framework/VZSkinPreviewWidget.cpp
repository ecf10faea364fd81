#include "VZSkinPreviewWidget.h"

#include "VZSkinObject.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalMapper>
#include <QVBoxLayout>

namespace {
constexpr int kSkinCount = 4;
// Preview ids 4-7 are the backgrounds of skins 0-3.
constexpr int kBackgroundBase = 4;
} // namespace

CVZSkinPreviewWidget::CVZSkinPreviewWidget(const QPixmap& background, QWidget* parent)
    : QWidget(parent), m_background(background), m_skin(CVZSkinObject::instance())
{
    auto* mapper = new QSignalMapper(this);
    const QString names[kSkinCount] = {tr("蓝蓝天空"), tr("粉红世界"), tr("清淡如水"), tr("闪电迷情")};

    auto* grid = new QGridLayout;
    grid->setSpacing(0);
    for (int i = 0; i < kSkinCount; ++i) {
        auto* button = new QPushButton(this);
        button->setObjectName(QStringLiteral("skinButton%1").arg(i));
        const QPixmap icon = m_skin->thumbnailPixmap(i);
        button->setIcon(icon);
        button->setIconSize(CVZSkinObject::logicalSize(icon));
        button->setToolTip(names[i]);
        connect(button, &QPushButton::clicked, mapper, qOverload<>(&QSignalMapper::map));
        mapper->setMapping(button, i);
        grid->addWidget(button, i < 2 ? 1 : 2, i % 2);
    }
    connect(mapper, &QSignalMapper::mappedInt, this, &CVZSkinPreviewWidget::changeSkin);
    connect(mapper, &QSignalMapper::mappedInt, this, &CVZSkinPreviewWidget::setSkin);

    auto* column = new QVBoxLayout;
    auto* title = new QLabel(tr("更换皮肤"), this);
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addLayout(grid);
    setLayout(column);

    setWindowFlags(Qt::Popup);
    setStyleSheet(QStringLiteral("QPushButton{border-color:red;}QPushButton:focus{padding: -1;}"));
}

QPushButton* CVZSkinPreviewWidget::skinButton(int i) const
{
    return findChild<QPushButton*>(QStringLiteral("skinButton%1").arg(i));
}

void CVZSkinPreviewWidget::setSkin(int i)
{
    m_background = m_skin->thumbnailPixmap(i + kBackgroundBase);
    update();
}

void CVZSkinPreviewWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::black);
    painter.setBrush(QBrush(m_background));
    painter.drawRect(rect());
}
