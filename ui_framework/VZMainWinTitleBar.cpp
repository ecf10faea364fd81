#include "VZMainWinTitleBar.h"

#include "VZAnimateButton.h"
#include "VZSystemButton.h"
#include "VZTabButton.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {
const int kBarHeight = 37;
const int kTabSpacing = 4;
const int kTabMargin = 4;
const int kRightMargin = 10;
const int kSkinButtonRightMargin = 5;
// Where the state picture sits on the status button's artwork.
const QPoint kStatePictureAt(6, 5);
} // namespace

void CVZStatusButton::setStatePicture(const QPixmap& picture)
{
    m_statePicture = picture;
    update();
}

void CVZStatusButton::paintEvent(QPaintEvent* event)
{
    CVZSystemButton::paintEvent(event);
    if (m_statePicture.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(kStatePictureAt, m_statePicture);
}

CVZMainWinTitleBar::CVZMainWinTitleBar(QWidget* parent)
    : CVZTitleBar(parent), m_professionButton(new CVZSystemButton(this, 33, 35, 34)),
      m_simpleButton(new CVZSystemButton(this, 30, 32, 31)),
      m_menuButton(new CVZStatusButton(this, 9, 11, 10)), m_firstTab(new CVZTabButton(this, 51, 53, 52)),
      m_secondTab(new CVZTabButton(this, 54, 56, 55)), m_skinButton(new CVZAnimateButton(this, 36, 38, 37))
{
    m_professionButton->setToolTip(tr("专业版"));
    m_simpleButton->setToolTip(tr("精简版"));
    m_skinButton->setToolTip(tr("换肤"));
    m_firstTab->setChecked(true);

    connect(m_professionButton, &QAbstractButton::clicked, this, &CVZMainWinTitleBar::showProfession);
    connect(m_simpleButton, &QAbstractButton::clicked, this, &CVZMainWinTitleBar::showSimple);
    connect(m_skinButton, &QAbstractButton::clicked, this, &CVZMainWinTitleBar::showSkinPreview);
    connect(m_menuButton, &QAbstractButton::clicked, this, &CVZMainWinTitleBar::onMenuClicked);
    connect(m_firstTab, &CVZTabButton::onTabButtonClick, this, &CVZMainWinTitleBar::onTabButtonClick);
    connect(m_secondTab, &CVZTabButton::onTabButtonClick, this, &CVZMainWinTitleBar::onTabButtonClick);

    initLayout();
    setFixedHeight(kBarHeight);
}

void CVZMainWinTitleBar::initLayout()
{
    auto* tabs = new QHBoxLayout;
    tabs->addWidget(m_firstTab);
    tabs->addWidget(m_secondTab);
    tabs->setSpacing(kTabSpacing);
    tabs->setContentsMargins(kTabMargin, kTabMargin, 0, 0);

    m_layout = new QHBoxLayout;
    m_layout->addWidget(m_menuButton, 0, Qt::AlignTop);
    m_layout->addLayout(tabs);
    m_layout->addStretch();
    m_skinButton->setContentsMargins(0, 0, kSkinButtonRightMargin, 0);
    m_layout->addWidget(m_skinButton, 0, Qt::AlignVCenter);
    m_layout->addWidget(m_professionButton);
    m_layout->addWidget(m_simpleButton);
    m_layout->addWidget(m_minButton);
    m_layout->addWidget(m_maxButton);
    m_layout->addWidget(m_restoreButton);
    m_layout->addWidget(m_closeButton);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, kRightMargin, 0);
    setLayout(m_layout);
}

void CVZMainWinTitleBar::showButtons(int flags)
{
    CVZTitleBar::showButtons(flags);
    m_professionButton->setVisible(flags & kProfession);
    m_simpleButton->setVisible(flags & kSimple);
    m_skinButton->setVisible(flags & kSkin);
}

int CVZMainWinTitleBar::buttonsWidth()
{
    int width = CVZTitleBar::buttonsWidth();
    if (m_buttonFlags & kProfession)
        width += m_professionButton->width();
    if (m_buttonFlags & kSimple)
        width += m_simpleButton->width();
    if (m_buttonFlags & kSkin)
        width += m_skinButton->width();
    return width;
}

QPoint CVZMainWinTitleBar::skinPreviewAnchor()
{
    return QPoint(rect().right() - buttonsWidth(), m_skinButton->y());
}

void CVZMainWinTitleBar::onTabButtonClick(CVZTabButton* button)
{
    if (button == m_firstTab) {
        m_firstTab->setChecked(true);
        m_secondTab->setChecked(false);
        emit changeTitleTab(0);
    } else if (button == m_secondTab) {
        m_secondTab->setChecked(true);
        m_firstTab->setChecked(false);
        emit changeTitleTab(1);
    }
}

void CVZMainWinTitleBar::showClerkState(const QPixmap& picture, const QString& word)
{
    m_menuButton->setStatePicture(picture);
    m_menuButton->setToolTip(word);
}

void CVZMainWinTitleBar::onMenuClicked()
{
    emit onMenuButtonClickSignal(mapToGlobal(QPoint(0, m_menuButton->geometry().bottom())));
}
