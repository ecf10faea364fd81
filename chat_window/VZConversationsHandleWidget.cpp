#include "VZConversationsHandleWidget.h"

#include "VZButton.h"
#include "VZComboBox.h"
#include "VZDialogInterfaces.h"
#include "VZModalRunner.h"
#include "VZSkinObject.h"
#include "VZSkinnedMessageBox.h"
#include "VZTitleBar.h"
#include "VZUIUtility.h"
#include "VZVisitorText.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>

const char* const CVZConversationsHandleWidget::kRemarkTooLong = "处理意见内容长度不能超出500个字符！";
const char* const CVZConversationsHandleWidget::kRefusalTitle = "提示信息";
const char* const CVZConversationsHandleWidget::kDoNotShowAgain = "下次不再显示处理窗口";

namespace vzhandledialog {

const char* const kChatTypeText = "对话分类";
const char* const kHandleStateText = "处理状态";
const char* const kRemarkText = "处理意见";
const char* const kNotHandledText = "未处理";
const char* const kHandledText = "已处理";
const char* const kSubmitText = "提交";
const char* const kCancelText = "取消";
const char* const kCaptionPattern = "<font color=\"#256580\">%1:</font>";

constexpr int kTitleIconId = 210; // conversations_title
constexpr int kTitleBarHeight = 37;
constexpr int kVisitorNameWidth = 180; // what the title bar leaves beside its picture
// Skin ids of the buttons: normal, pressed, hover.
constexpr int kButtonNormal = 39;
constexpr int kButtonPressed = 41;
constexpr int kButtonHover = 40;
constexpr int kComboWidth = 250;
constexpr int kRemarkWidth = 250;
constexpr int kRemarkHeight = 110;
constexpr int kBottomMargin = 8;
constexpr int kGridMargin = 15;
constexpr int kGridSpacing = 10;
constexpr int kButtonRowMargin = 15;
constexpr int kButtonRowSpacing = 8;
// Between the title picture's name of the dialog and the visitor's name.
constexpr int kVisitorNameGap = 8;
// The box's text shares its row with the two buttons in the 350-pixel
// dialog, in the captions' font: the buttons give up width for it, down to
// this much.
constexpr int kButtonMinWidth = 64;
// The fixed size holds the captions, the box and the buttons at the font the
// layout was made for, as in the visitor card.
constexpr int kFontPixelSize = 12;

const char* const kWindowStyle =
    "CVZConversationsHandleWidget{border-width: 37px 3px 45px 3px;border-image: url(:/Skins/setting_bg.png) "
    "37 3 45 3 stretch stretch;}";
const char* const kCheckBoxStyle =
    "QCheckBox{color:#105d79;}QCheckBox::indicator:unchecked {image: "
    "url(:/Skins/checkbox2_normal.png);}QCheckBox::indicator:unchecked:hover {image: "
    "url(:/Skins/checkbox2_over.png);}QCheckBox::indicator:checked{image: url(:/Skins/checkbox2_check.png);}";
const char* const kComboStyle = "QComboBox{border: 1px solid #81a1b6;}QComboBox:hover{border: 1px solid "
                                "#569de5;}QComboBox::drop-down{image: "
                                "url(:/Skins/combox_right_normal.png);}QComboBox::drop-down:hover{image: "
                                "url(:/Skins/combox_right_over.png);}QComboBox::drop-down:pressed{image: "
                                "url(:/Skins/combox_right_press.png);}";
const char* const kRemarkStyle =
    "QPlainTextEdit{border: 1px solid #81a1b6;}QPlainTextEdit:hover{border: 1px solid #569de5;}";

} // namespace vzhandledialog

using namespace vzhandledialog;

CVZConversationsHandleWidget::CVZConversationsHandleWidget(IVZOnlineClerkMainDialogHandler* core,
                                                           QWidget* parent)
    : CVZWindowBase(parent), m_core(core)
{
    setObjectName(QStringLiteral("conversationsHandleWidget"));
    setFixedSize(kWidth, kHeight);
    setLargeCornerMask();
    QFont dialogFont = font();
    dialogFont.setPixelSize(kFontPixelSize);
    setFont(dialogFont);

    m_titleBar = new CVZTitleBar(this);
    m_titleBar->setFixedHeight(kTitleBarHeight);
    m_titleBar->setButtonFlags(m_titleBar->buttonFlags() &
                               ~(CVZTitleBar::kMinimize | CVZTitleBar::kMaximize));
    m_titleBar->initLayout();
    m_titleBar->setTitleIcon(m_skin->pixmap(kTitleIconId));

    m_chatTypeCaption = makeCaption(kChatTypeText);
    m_handleStateCaption = makeCaption(kHandleStateText);
    m_remarkCaption = makeCaption(kRemarkText);

    m_chatTypeCombo = createComboBox(this);
    m_chatTypeCombo->setObjectName(QStringLiteral("handleChatType"));
    m_handleStateCombo = createComboBox(this);
    m_handleStateCombo->setObjectName(QStringLiteral("handleState"));
    m_comboDelegate = new CVZComboBoxItemDelegate(this);
    for (CVZComboBox* combo : {m_chatTypeCombo, m_handleStateCombo}) {
        combo->setFixedWidth(kComboWidth);
        combo->setItemDelegate(m_comboDelegate);
        combo->setStyleSheet(QString::fromLatin1(kComboStyle));
        // Under its style sheet a box takes the dialog's font only when given it.
        combo->setFont(font());
    }

    m_remarkEdit = new QPlainTextEdit(this);
    m_remarkEdit->setObjectName(QStringLiteral("handleRemark"));
    m_remarkEdit->setFixedSize(kRemarkWidth, kRemarkHeight);
    m_remarkEdit->setStyleSheet(QString::fromLatin1(kRemarkStyle));

    m_remindCheckBox = new QCheckBox(tr(kDoNotShowAgain), this);
    m_remindCheckBox->setObjectName(QStringLiteral("handleDoNotShowAgain"));
    m_remindCheckBox->setFocusPolicy(Qt::NoFocus);
    m_remindCheckBox->setStyleSheet(QString::fromUtf8(kCheckBoxStyle));
    // A desktop may give check boxes a font of their own: this one reads as
    // the captions do.
    m_remindCheckBox->setFont(font());

    m_submitButton = new CVZButton(this, kButtonNormal, kButtonPressed, kButtonHover);
    m_submitButton->setObjectName(QStringLiteral("handleSubmit"));
    m_submitButton->setButtonText(tr(kSubmitText));
    m_cancelButton = new CVZButton(this, kButtonNormal, kButtonPressed, kButtonHover);
    m_cancelButton->setObjectName(QStringLiteral("handleCancel"));
    m_cancelButton->setButtonText(tr(kCancelText));
    m_remindCheckBox->ensurePolished();
    const int buttonRoom =
        (kWidth - 2 * kButtonRowMargin - 2 * kButtonRowSpacing - m_remindCheckBox->sizeHint().width()) / 2;
    for (CVZButton* button : {m_submitButton, m_cancelButton})
        button->setFixedWidth(std::max(kButtonMinWidth, std::min(button->width(), buttonRoom)));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, kBottomMargin);
    outer->setSpacing(0);
    outer->addWidget(m_titleBar, 0, Qt::AlignTop);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(kGridMargin, kGridMargin, kGridMargin, 0);
    grid->setSpacing(kGridSpacing);
    grid->addWidget(m_chatTypeCaption, 0, 0);
    grid->addWidget(m_chatTypeCombo, 0, 1);
    grid->addWidget(m_handleStateCaption, 1, 0);
    grid->addWidget(m_handleStateCombo, 1, 1);
    grid->addWidget(m_remarkCaption, 2, 0, Qt::AlignTop);
    grid->addWidget(m_remarkEdit, 2, 1);
    outer->addLayout(grid);
    outer->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(kButtonRowMargin, 0, kButtonRowMargin, 0);
    buttons->setSpacing(kButtonRowSpacing);
    buttons->addWidget(m_remindCheckBox);
    buttons->addStretch();
    buttons->addWidget(m_submitButton);
    buttons->addWidget(m_cancelButton);
    outer->addLayout(buttons);

    // The title bar's drag is left unconnected: the dialog stays where it opens.
    connect(m_titleBar, &CVZTitleBar::closeWindow, this, &QDialog::reject);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_submitButton, &QPushButton::clicked, this, &CVZConversationsHandleWidget::onConversationFinish);
    connect(m_remindCheckBox, &QCheckBox::clicked, this,
            &CVZConversationsHandleWidget::onSetRemindClassification);
    setStyleSheet(QString::fromLatin1(kWindowStyle));
    // The lists are windows of their own: they read as their boxes only when
    // given the font once the style sheets are in place.
    for (CVZComboBox* combo : {m_chatTypeCombo, m_handleStateCombo}) {
        combo->view()->setFont(font());
        combo->view()->viewport()->setFont(font());
    }

    m_handleStateCombo->addItem(tr(kNotHandledText));
    m_handleStateCombo->addItem(tr(kHandledText));
    m_handleStateCombo->setCurrentIndex(StateIndexNotHandled);
    // Checked means the core no longer opens this dialog.
    m_remindCheckBox->setChecked(m_core == nullptr || !m_core->remindClassification());
}

CVZConversationsHandleWidget::~CVZConversationsHandleWidget() = default;

void CVZConversationsHandleWidget::setVisitorName(const QString& name)
{
    const QString line = vzvisitortext::plainLine(name);
    setWindowTitle(line);
    m_titleBar->setTitleText(line);
    // Beside the title picture, a word's gap after its name, and left of
    // the close button.
    QLabel* label = m_titleBar->titleLabel();
    label->setContentsMargins(kVisitorNameGap, 0, 0, 0);
    label->setText(
        QStringLiteral("<font color=\"#ffffff\">%1</font>")
            .arg(htmlEscaped(vzvisitortext::elided(label->fontMetrics(), line, kVisitorNameWidth))));
    label->setToolTip(vzvisitortext::toolTip(name));
}

QLabel* CVZConversationsHandleWidget::makeCaption(const char* caption)
{
    auto* label = new QLabel(QString::fromUtf8(kCaptionPattern).arg(tr(caption)), this);
    label->setTextFormat(Qt::RichText);
    return label;
}

int CVZConversationsHandleWidget::exec()
{
    return runModal(*this);
}

void CVZConversationsHandleWidget::setConversationInfo(int chatTypeIndex,
                                                       const std::map<int, std::string>& chatTypes,
                                                       int stateIndex, const QString& remark)
{
    m_classificationIndex = chatTypeIndex;
    m_chatTypes = chatTypes;
    m_handleStateIndex = stateIndex;
    m_handleRemark = remark;
    for (const auto& type : m_chatTypes) {
        // A name from the service: a combo entry is plain text.
        m_chatTypeCombo->addItem(QIcon(),
                                 QString::fromUtf8(type.second.data(), static_cast<int>(type.second.size())));
    }
    m_chatTypeCombo->setCurrentIndex(chatTypeIndex);
    m_handleStateCombo->setCurrentIndex(stateIndex);
    m_remarkEdit->setPlainText(remark);
}

bool CVZConversationsHandleWidget::checkRemarkLength()
{
    if (m_remarkEdit->toPlainText().length() <= kMaxRemarkLength)
        return true;
    CVZMessageBox box(tr(kRefusalTitle), tr(kRemarkTooLong), CVZMessageBox::kOk, this);
    box.exec();
    return false;
}

void CVZConversationsHandleWidget::onConversationFinish()
{
    if (!checkRemarkLength())
        return;
    m_classificationIndex = m_chatTypeCombo->currentIndex();
    m_handleStateIndex = m_handleStateCombo->currentIndex();
    m_handleRemark = m_remarkEdit->toPlainText();
    accept();
}

void CVZConversationsHandleWidget::onSetRemindClassification(bool checked)
{
    if (m_core != nullptr)
        m_core->setRemindClassification(!checked);
}

void CVZConversationsHandleWidget::onOpenerGone()
{
    m_core = nullptr;
    reject();
}
