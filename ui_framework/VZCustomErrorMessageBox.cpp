#include "VZCustomErrorMessageBox.h"

#include "VZBoxFrame.h"
#include "VZModalRunner.h"
#include "VZPushButton.h"
#include "VZSkinObject.h"
#include "VZTitleBar.h"
#include "VZUIUtility.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

using namespace vzboxframe;

CVZCustomErrorMessageBox::CVZCustomErrorMessageBox(QWidget* parent) : CVZWindowBase(parent)
{
    m_titleBar = buildTitleBar(*this, *m_skin, tr("提示信息"));

    m_textLabel = new QLabel(this);
    m_textLabel->setWordWrap(true);
    m_textLabel->setTextFormat(Qt::RichText);
    m_okButton = new CVZPushButton(this, kButtonNormal, kButtonPressed, kButtonHover, kButtonDisabled);
    m_okButton->setButtonText(tr("确定"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(0);
    layout->addWidget(m_titleBar);
    auto* body = new QVBoxLayout();
    body->setContentsMargins(10, 5, 12, 8);
    body->addWidget(m_textLabel);
    layout->addLayout(body);
    layout->addStretch();
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 8, 0);
    row->setSpacing(20);
    row->addStretch();
    row->addWidget(m_okButton, 0, Qt::AlignRight);
    addButtonBand(layout, row, 8);

    connect(m_textLabel, &QLabel::linkActivated, this, &CVZCustomErrorMessageBox::onLabelLinkClick);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_titleBar, &CVZTitleBar::closeWindow, this, &QDialog::accept);
    connect(m_titleBar, &CVZTitleBar::moveWindow, this, &CVZCustomErrorMessageBox::moveWindow);

    setStyleSheet(backgroundStyle("CVZCustomErrorMessageBox"));
    setFixedSize(kWidth, kHeight);
    setLargeCornerMask();
}

void CVZCustomErrorMessageBox::setText(const QString& richText)
{
    m_textLabel->setText(richText);
}

int CVZCustomErrorMessageBox::exec()
{
    return runModal(*this);
}

void CVZCustomErrorMessageBox::moveWindow(int dx, int dy)
{
    move(draggedPosition(pos(), dx, dy));
}

void CVZCustomErrorMessageBox::onLabelLinkClick(const QString& link)
{
    openUrl(QUrl::fromEncoded(link.toUtf8()));
}
