#include "VZSynchronousMessageBox.h"

#include "VZBoxFrame.h"
#include "VZModalRunner.h"
#include "VZPushButton.h"
#include "VZSkinObject.h"
#include "VZTitleBar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace vzboxframe;

namespace {
// Two lines of text with room around them; the check box below it stays
// above the button band.
const QSize kSynchronousTextSize(243, 66);
const char* const kCheckBoxStyle =
    "QCheckBox{color:#105d79;}QCheckBox::indicator:unchecked {image: url(:/Skins/checkbox_normal.png);}"
    "QCheckBox::indicator:unchecked:hover {image: url(:/Skins/checkbox_over.png);}"
    "QCheckBox::indicator:checked{image: url(:/Skins/checkbox_check.png);}";
} // namespace

CVZSynchronousMessageBox::CVZSynchronousMessageBox(QWidget* parent) : CVZWindowBase(parent)
{
    m_titleBar = buildTitleBar(*this, *m_skin, tr("系统提醒"));

    m_syncButton = new CVZPushButton(this, kButtonNormal, kButtonPressed, kButtonHover, kButtonDisabled);
    m_syncButton->setButtonText(tr("同步"));
    m_syncButton->setEnabled(false);
    m_ignoreButton = new CVZPushButton(this, kButtonNormal, kButtonPressed, kButtonHover, kButtonDisabled);
    m_ignoreButton->setButtonText(tr("忽略"));

    m_textLabel = new QLabel(tr("\"我的常用语\"支持漫游服务了,即使更换电脑,常用语也能实时同步。"), this);
    m_textLabel->setFixedSize(kSynchronousTextSize);
    m_textLabel->setWordWrap(true);
    m_checkBox = new QCheckBox(tr("同步本机\"我的常用语\"到云端"), this);
    m_checkBox->setStyleSheet(QString::fromLatin1(kCheckBoxStyle));
    m_checkBox->setChecked(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(0);
    layout->addWidget(m_titleBar, 0, Qt::AlignTop);
    auto* body = new QVBoxLayout();
    body->setContentsMargins(10, 0, 10, 0);
    body->addWidget(m_textLabel, 0, Qt::AlignCenter);
    body->addWidget(m_checkBox);
    layout->addLayout(body);
    layout->addStretch();
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(m_syncButton, 0, Qt::AlignRight);
    row->addWidget(m_ignoreButton, 0, Qt::AlignLeft);
    addButtonBand(layout, row, 8);

    connect(m_checkBox, &QCheckBox::clicked, m_syncButton, &QWidget::setEnabled);
    connect(m_syncButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ignoreButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_titleBar, &CVZTitleBar::closeWindow, this, &QDialog::reject);
    connect(m_titleBar, &CVZTitleBar::moveWindow, this, &CVZSynchronousMessageBox::moveWindow);

    setStyleSheet(backgroundStyle("CVZSynchronousMessageBox"));
    setFixedSize(kWidth, kHeight);
    setLargeCornerMask();
}

int CVZSynchronousMessageBox::exec()
{
    return runModal(*this);
}

void CVZSynchronousMessageBox::moveWindow(int dx, int dy)
{
    move(draggedPosition(pos(), dx, dy));
}
