#include "VZFrequentSenteneGroupEditWidget.h"

#include "VZBoxFrame.h"
#include "VZButton.h"
#include "VZModalRunner.h"
#include "VZSkinnedMessageBox.h"
#include "VZTitleBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

const char* const CVZFrequentSenteneGroupEditWidget::kNameEmpty = "常用语分类不能为空！";
const char* const CVZFrequentSenteneGroupEditWidget::kRefusalTitle = "提示";

namespace vzgroupdialog {

const char* const kAddTitle = "添加常用语分组信息";
const char* const kModifyTitle = "修改常用语分组信息";
const char* const kNameCaption = "常用语分类(60字以内)";
const char* const kNamePlaceholder = "请输入分类名称";
const char* const kOkText = "确定";
const char* const kCancelText = "取消";
const char* const kCaptionPattern = "<font color=\"#436195\">%1:</font>";

constexpr int kBottomMargin = 8;
constexpr int kSpacing = 7;
constexpr int kTopGap = 25;
constexpr int kSideMargin = 12;
constexpr int kNameTextMargin = 10;
constexpr int kButtonSpacing = 8;

} // namespace vzgroupdialog

CVZFrequentSenteneGroupEditWidget::CVZFrequentSenteneGroupEditWidget(QWidget* parent) : CVZWindowBase(parent)
{
    setObjectName(QStringLiteral("sentenceGroupEditDialog"));

    m_nameLabel = new QLabel(
        QString::fromUtf8(vzgroupdialog::kCaptionPattern).arg(tr(vzgroupdialog::kNameCaption)), this);
    m_nameLabel->setTextFormat(Qt::RichText);

    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setObjectName(QStringLiteral("sentenceGroupName"));
    m_nameEdit->setPlaceholderText(tr(vzgroupdialog::kNamePlaceholder));
    m_nameEdit->setMaxLength(kMaxNameLength);
    m_nameEdit->setTextMargins(vzgroupdialog::kNameTextMargin, 0, 0, 0);

    m_okButton =
        new CVZButton(this, vzboxframe::kButtonNormal, vzboxframe::kButtonPressed, vzboxframe::kButtonHover);
    m_okButton->setObjectName(QStringLiteral("sentenceGroupOk"));
    m_okButton->setButtonText(tr(vzgroupdialog::kOkText));
    m_cancelButton =
        new CVZButton(this, vzboxframe::kButtonNormal, vzboxframe::kButtonPressed, vzboxframe::kButtonHover);
    m_cancelButton->setObjectName(QStringLiteral("sentenceGroupCancel"));
    m_cancelButton->setButtonText(tr(vzgroupdialog::kCancelText));

    m_titleBar = vzboxframe::buildTitleBar(*this, *m_skin, QString());
    setMode(ModeAdd);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, vzgroupdialog::kBottomMargin);
    outer->setSpacing(vzgroupdialog::kSpacing);
    outer->addWidget(m_titleBar, 0, Qt::AlignTop);
    outer->addSpacing(vzgroupdialog::kTopGap);
    auto* caption = new QHBoxLayout;
    caption->setContentsMargins(vzgroupdialog::kSideMargin, 0, 0, 0);
    caption->addWidget(m_nameLabel);
    outer->addLayout(caption);
    auto* name = new QHBoxLayout;
    name->setContentsMargins(vzgroupdialog::kSideMargin, 0, vzgroupdialog::kSideMargin, 0);
    name->addWidget(m_nameEdit);
    outer->addLayout(name);
    outer->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(vzgroupdialog::kSideMargin, 0, vzgroupdialog::kSideMargin, 0);
    buttons->setSpacing(vzgroupdialog::kButtonSpacing);
    buttons->addStretch();
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    outer->addLayout(buttons);

    connect(m_okButton, &QPushButton::clicked, this, &CVZFrequentSenteneGroupEditWidget::onOkClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_titleBar, &CVZTitleBar::closeWindow, this, &QDialog::reject);
    connect(m_titleBar, &CVZTitleBar::moveWindow, this, &CVZFrequentSenteneGroupEditWidget::moveWindow);

    setStyleSheet(vzboxframe::backgroundStyle("CVZFrequentSenteneGroupEditWidget") +
                  vzboxframe::textFieldStyle());
    setFixedSize(kWidth, kHeight);
    setLargeCornerMask();
}

CVZFrequentSenteneGroupEditWidget::~CVZFrequentSenteneGroupEditWidget() = default;

int CVZFrequentSenteneGroupEditWidget::exec()
{
    return runModal(*this);
}

void CVZFrequentSenteneGroupEditWidget::setMode(int mode)
{
    m_mode = mode;
    if (mode == ModeAdd)
        m_titleBar->setTitleText(tr(vzgroupdialog::kAddTitle));
    else if (mode == ModeModify)
        m_titleBar->setTitleText(tr(vzgroupdialog::kModifyTitle));
}

void CVZFrequentSenteneGroupEditWidget::setGroupName(const QString& name)
{
    m_nameEdit->setText(name);
}

QString CVZFrequentSenteneGroupEditWidget::groupName() const
{
    return m_nameEdit->text();
}

void CVZFrequentSenteneGroupEditWidget::onOkClicked()
{
    if (!groupName().isEmpty()) {
        accept();
        return;
    }
    // Unparented, as the group dialog's refusal always was.
    CVZMessageBox box(tr(kRefusalTitle), tr(kNameEmpty), CVZMessageBox::kOk, nullptr);
    box.exec();
}

void CVZFrequentSenteneGroupEditWidget::moveWindow(int dx, int dy)
{
    move(vzboxframe::draggedPosition(pos(), dx, dy));
}
