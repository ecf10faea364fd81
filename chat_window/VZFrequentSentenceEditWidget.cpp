#include "VZFrequentSentenceEditWidget.h"

#include "VZBoxFrame.h"
#include "VZButton.h"
#include "VZDialogInterfaces.h"
#include "VZFrequentSentence.h"
#include "VZModalRunner.h"
#include "VZSkinnedMessageBox.h"
#include "VZTitleBar.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextOption>
#include <QVBoxLayout>

const char* const CVZFrequentSentenceEditWidget::kTitleEmpty = "常用语标题不能为空!";
const char* const CVZFrequentSentenceEditWidget::kContentTooShort = "常用语长度不能小于2个字";
const char* const CVZFrequentSentenceEditWidget::kContentTooLong = "常用语长度不能大于10000个字";
const char* const CVZFrequentSentenceEditWidget::kRefusalTitle = "提示信息";

namespace vzsentencedialog {

const char* const kWindowTitle = "常用语管理";
const char* const kAddTitle = "添加常用语";
const char* const kModifyTitle = "修改常用语";
const char* const kGroupCaption = "所属分类";
const char* const kTitleCaption = "常用语标题";
const char* const kContentCaption = "常用语内容(10000字以内)";
const char* const kOkText = "确定";
const char* const kCancelText = "取消";
const char* const kCaptionPattern = "<font color=\"#436195\">%1:</font>";
const char* const kComboStyle = "QComboBox{border: 1px solid #81a1b6;}QComboBox:hover{border: 1px solid "
                                "#569de5;}QComboBox::drop-down{image: "
                                "url(:/Skins/combox_right_normal.png);}QComboBox::drop-down:hover{image: "
                                "url(:/Skins/combox_right_over.png);}QComboBox::drop-down:pressed{image: "
                                "url(:/Skins/combox_right_press.png);}";

constexpr int kFieldWidth = 150;
constexpr int kContentWidth = 418;
constexpr int kContentHeight = 115;
constexpr int kBottomMargin = 8;
constexpr int kSpacing = 7;
constexpr int kSideMargin = 12;
constexpr int kButtonSpacing = 8;
constexpr int kFieldStretchColumn = 2;

} // namespace vzsentencedialog

CVZFrequentSentenceEditWidget::CVZFrequentSentenceEditWidget(IVZOnlineClerkMainDialogHandler* core,
                                                             QWidget* parent)
    : CVZWindowBase(parent)
{
    setObjectName(QStringLiteral("sentenceEditDialog"));
    setWindowTitle(tr(vzsentencedialog::kWindowTitle));

    auto caption = [this](const char* text) {
        auto* label = new QLabel(QString::fromUtf8(vzsentencedialog::kCaptionPattern).arg(tr(text)), this);
        label->setTextFormat(Qt::RichText);
        return label;
    };
    m_groupLabel = caption(vzsentencedialog::kGroupCaption);
    m_titleLabel = caption(vzsentencedialog::kTitleCaption);
    m_contentLabel = caption(vzsentencedialog::kContentCaption);

    m_groupCombo = new QComboBox(this);
    m_groupCombo->setObjectName(QStringLiteral("sentenceGroup"));
    m_groupCombo->setFixedWidth(vzsentencedialog::kFieldWidth);
    m_groupCombo->setStyleSheet(QString::fromLatin1(vzsentencedialog::kComboStyle));

    m_titleEdit = new QLineEdit(this);
    m_titleEdit->setObjectName(QStringLiteral("sentenceTitle"));
    m_titleEdit->setFixedWidth(vzsentencedialog::kFieldWidth);
    m_titleEdit->setMaxLength(kMaxTitleLength);

    m_contentEdit = new QPlainTextEdit(this);
    m_contentEdit->setObjectName(QStringLiteral("sentenceContent"));
    m_contentEdit->setWordWrapMode(QTextOption::WrapAnywhere);
    m_contentEdit->setFixedSize(vzsentencedialog::kContentWidth, vzsentencedialog::kContentHeight);

    m_okButton =
        new CVZButton(this, vzboxframe::kButtonNormal, vzboxframe::kButtonPressed, vzboxframe::kButtonHover);
    m_okButton->setObjectName(QStringLiteral("sentenceOk"));
    m_okButton->setButtonText(tr(vzsentencedialog::kOkText));
    m_cancelButton =
        new CVZButton(this, vzboxframe::kButtonNormal, vzboxframe::kButtonPressed, vzboxframe::kButtonHover);
    m_cancelButton->setObjectName(QStringLiteral("sentenceCancel"));
    m_cancelButton->setButtonText(tr(vzsentencedialog::kCancelText));

    m_titleBar = vzboxframe::buildTitleBar(*this, *m_skin, QString());
    setMode(ModeAdd);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, vzsentencedialog::kBottomMargin);
    outer->setSpacing(vzsentencedialog::kSpacing);
    outer->addWidget(m_titleBar, 0, Qt::AlignTop);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(vzsentencedialog::kSideMargin, 0, vzsentencedialog::kSideMargin, 0);
    grid->addWidget(m_groupLabel, 0, 0);
    grid->addWidget(m_groupCombo, 0, 1);
    grid->addWidget(m_titleLabel, 1, 0);
    grid->addWidget(m_titleEdit, 1, 1);
    grid->setColumnStretch(vzsentencedialog::kFieldStretchColumn, 1);
    outer->addLayout(grid);
    auto* contentCaption = new QHBoxLayout;
    contentCaption->setContentsMargins(vzsentencedialog::kSideMargin, 0, 0, 0);
    contentCaption->addWidget(m_contentLabel);
    outer->addLayout(contentCaption);
    outer->addWidget(m_contentEdit, 0, Qt::AlignHCenter);
    outer->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(vzsentencedialog::kSideMargin, 0, vzsentencedialog::kSideMargin, 0);
    buttons->setSpacing(vzsentencedialog::kButtonSpacing);
    buttons->addStretch();
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    outer->addLayout(buttons);

    connect(m_okButton, &QPushButton::clicked, this, &CVZFrequentSentenceEditWidget::onOkClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_titleBar, &CVZTitleBar::closeWindow, this, &QDialog::reject);
    connect(m_titleBar, &CVZTitleBar::moveWindow, this, &CVZFrequentSentenceEditWidget::moveWindow);

    setStyleSheet(vzboxframe::backgroundStyle("CVZFrequentSentenceEditWidget") +
                  vzboxframe::textFieldStyle());
    setFixedSize(kWidth, kHeight);
    setLargeCornerMask();

    fillGroups(core);
}

CVZFrequentSentenceEditWidget::~CVZFrequentSentenceEditWidget() = default;

void CVZFrequentSentenceEditWidget::fillGroups(IVZOnlineClerkMainDialogHandler* core)
{
    if (core == nullptr)
        return;
    for (const TVZFrequentSentenceGroupRefer& group : core->frequentSentenceGroups()) {
        const std::string name = group->name();
        // A group name is the clerk's own text: a combo entry shows it as written.
        m_groupCombo->addItem(QIcon(), QString::fromUtf8(name.data(), static_cast<int>(name.size())),
                              group->id());
    }
    if (m_groupCombo->count() > 0)
        m_groupCombo->setCurrentIndex(0);
}

int CVZFrequentSentenceEditWidget::exec()
{
    return runModal(*this);
}

void CVZFrequentSentenceEditWidget::setMode(int mode)
{
    m_mode = mode;
    if (mode == ModeAdd)
        m_titleBar->setTitleText(tr(vzsentencedialog::kAddTitle));
    else if (mode == ModeModify)
        m_titleBar->setTitleText(tr(vzsentencedialog::kModifyTitle));
}

void CVZFrequentSentenceEditWidget::setGroupId(int groupId)
{
    const int index = m_groupCombo->findData(groupId, Qt::UserRole, Qt::MatchExactly);
    if (index >= 0)
        m_groupCombo->setCurrentIndex(index);
}

void CVZFrequentSentenceEditWidget::setTitle(const QString& title)
{
    m_titleEdit->setText(title);
}

void CVZFrequentSentenceEditWidget::setContent(const QString& content)
{
    m_contentEdit->setPlainText(content);
}

int CVZFrequentSentenceEditWidget::groupId() const
{
    return m_groupCombo->currentData(Qt::UserRole).toInt();
}

QString CVZFrequentSentenceEditWidget::title() const
{
    return m_titleEdit->text();
}

QString CVZFrequentSentenceEditWidget::content() const
{
    return m_contentEdit->toPlainText();
}

void CVZFrequentSentenceEditWidget::refuse(const char* text)
{
    CVZMessageBox box(tr(kRefusalTitle), tr(text), CVZMessageBox::kOk, this);
    box.exec();
}

void CVZFrequentSentenceEditWidget::onOkClicked()
{
    const int contentLength = content().length();
    if (title().isEmpty())
        refuse(kTitleEmpty);
    else if (contentLength < kMinContentLength)
        refuse(kContentTooShort);
    else if (contentLength > kMaxContentLength)
        refuse(kContentTooLong);
    else
        accept();
}

void CVZFrequentSentenceEditWidget::moveWindow(int dx, int dy)
{
    move(vzboxframe::draggedPosition(pos(), dx, dy));
}
