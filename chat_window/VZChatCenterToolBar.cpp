#include "VZChatCenterToolBar.h"

#include "VZPushButton.h"
#include "VZShotScreen.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QSpacerItem>

namespace {
// Skin ids in the button's order: normal, pressed, hover, disabled (the
// pictures' rows run normal, hover, pressed, disabled).
struct SVZCenterToolIds
{
    int normal, pressed, hover, disabled;
};
constexpr SVZCenterToolIds kCenterFontIds{97, 99, 98, 100};
constexpr SVZCenterToolIds kCenterFaceIds{109, 111, 110, 112};
constexpr SVZCenterToolIds kCenterScreenShotIds{101, 103, 102, 104};
constexpr SVZCenterToolIds kCenterPictureIds{105, 107, 106, 108};
constexpr SVZCenterToolIds kCenterCalcIds{117, 119, 118, 120};
constexpr SVZCenterToolIds kCenterHistoryIds{113, 115, 114, 116};

const char* const kCenterToolBarStyle =
    "CVZChatCenterToolBar{background:#daebf5;border:1px solid #367b9c;border-bottom:none;border-top:none;}";

CVZPushButton* centerToolButton(QWidget* parent, const SVZCenterToolIds& ids)
{
    return new CVZPushButton(parent, ids.normal, ids.pressed, ids.hover, ids.disabled);
}
} // namespace

CVZChatCenterToolBar::CVZChatCenterToolBar(QWidget* parent)
    : QFrame(parent), m_fontButton(centerToolButton(this, kCenterFontIds)),
      m_historyButton(centerToolButton(this, kCenterHistoryIds)),
      m_faceButton(centerToolButton(this, kCenterFaceIds)),
      m_screenShotButton(centerToolButton(this, kCenterScreenShotIds)),
      m_pictureButton(centerToolButton(this, kCenterPictureIds)),
      m_calcButton(centerToolButton(this, kCenterCalcIds))
{
    m_fontButton->setObjectName(QStringLiteral("chatFontTool"));
    m_historyButton->setObjectName(QStringLiteral("chatHistoryTool"));
    m_faceButton->setObjectName(QStringLiteral("chatFaceTool"));
    m_screenShotButton->setObjectName(QStringLiteral("chatScreenShotTool"));
    m_pictureButton->setObjectName(QStringLiteral("chatPictureTool"));
    m_calcButton->setObjectName(QStringLiteral("chatCalcTool"));

    m_fontButton->setToolTip(tr("设置字体颜色和格式"));
    m_faceButton->setToolTip(tr("选择表情"));
    m_screenShotButton->setToolTip(tr("屏幕截图"));
    m_pictureButton->setToolTip(tr("发送图片"));
    m_calcButton->setToolTip(tr("启动计算器"));
    m_fontButton->setCheckable(true);
    m_historyButton->setCheckable(true);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(3, 0, 2, 0);
    layout->setSpacing(1);
    layout->addWidget(m_fontButton);
    layout->addWidget(m_faceButton);
    layout->addWidget(m_screenShotButton);
    layout->addWidget(m_pictureButton);
    layout->addWidget(m_calcButton);
    // Shrinks below the size the bar had when it was made (a bar made without a
    // parent is window-sized), so it never holds the panel wide.
    layout->addItem(new QSpacerItem(width(), height(), QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(m_historyButton);

    connect(m_fontButton, &QAbstractButton::toggled, this, &CVZChatCenterToolBar::onFontClick);
    connect(m_faceButton, &QAbstractButton::clicked, this, &CVZChatCenterToolBar::onFaceClick);
    connect(m_screenShotButton, &QAbstractButton::clicked, this, &CVZChatCenterToolBar::onCutScreenClick);
    connect(m_pictureButton, &QAbstractButton::clicked, this, &CVZChatCenterToolBar::onSendPictureClick);
    connect(m_calcButton, &QAbstractButton::clicked, this, &CVZChatCenterToolBar::onRunCalcClick);
    connect(m_historyButton, &QAbstractButton::toggled, this, &CVZChatCenterToolBar::onHistoryClick);

    setFixedHeight(kHeight);
    setStyleSheet(QString::fromLatin1(kCenterToolBarStyle));
}

void CVZChatCenterToolBar::setScreenShotShortcut(const QString& keyText)
{
    if (!m_screenShotButton)
        return;
    m_screenShotButton->setShortcut(CVZShotScreen::hotKeySequence(keyText));
    m_screenShotButton->setToolTip(tr("屏幕截图") + keyText);
}

void CVZChatCenterToolBar::closeHistory()
{
    if (m_historyButton->isChecked())
        m_historyButton->click();
}

void CVZChatCenterToolBar::setToolsDisabled(bool disabled)
{
    m_fontButton->setDisabled(disabled);
    m_historyButton->setDisabled(disabled);
    m_faceButton->setDisabled(disabled);
    m_screenShotButton->setDisabled(disabled);
    m_pictureButton->setDisabled(disabled);
}
