#include "VZMainWinTitleBar.h"

#include "VZAnimateButton.h"
#include "VZSkinObject.h"
#include "VZSystemButton.h"
#include "VZTabButton.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {
const int kBarHeight = 37;
const int kTabSpacing = 4;
const int kTabMargin = 4;
const int kRightMargin = 10;
const int kSkinButtonRightMargin = 5;
// Where the state picture and word sit on the status button's artwork: the
// picture from the left edge, the word after it, both vertically centred and
// ending before the menu's arrow.
constexpr int kStatePictureLeft = 8;
constexpr int kStateWordGap = 6;
constexpr int kArrowLeft = 84;
} // namespace

void CVZStatusButton::setStatePicture(const QPixmap& picture)
{
    m_statePicture = picture;
    update();
}

void CVZStatusButton::setStateWord(const QString& word)
{
    m_stateWord = word;
    update();
}

void CVZStatusButton::paintEvent(QPaintEvent* event)
{
    CVZSystemButton::paintEvent(event);
    QPainter painter(this);
    int left = kStatePictureLeft;
    if (!m_statePicture.isNull()) {
        const QSize size = CVZSkinObject::logicalSize(m_statePicture);
        painter.drawPixmap(QRect(QPoint(left, (height() - size.height() + 1) / 2), size), m_statePicture);
        left += size.width() + kStateWordGap;
    }
    if (m_stateWord.isEmpty())
        return;
    const QRect area(left, 0, kArrowLeft - left, height());
    painter.setPen(Qt::white);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(m_stateWord, Qt::ElideRight, area.width()));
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

    // The status button's state and arrow sit on the bar's centre line, with
    // the tabs' pictures and the system buttons.
    auto* status = new QVBoxLayout;
    status->setContentsMargins(0, (kBarHeight - m_menuButton->height()) / 2, 0, 0);
    status->addWidget(m_menuButton, 0, Qt::AlignTop);
    status->addStretch();

    m_layout = new QHBoxLayout;
    m_layout->addLayout(status);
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
    m_menuButton->setStateWord(word);
    m_menuButton->setToolTip(word);
}

void CVZMainWinTitleBar::onMenuClicked()
{
    emit onMenuButtonClickSignal(mapToGlobal(QPoint(0, m_menuButton->geometry().bottom())));
}
