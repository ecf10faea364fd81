#include "VZSkinnedMessageBox.h"

#include "VZBoxFrame.h"
#include "VZButton.h"
#include "VZModalRunner.h"
#include "VZSkinObject.h"
#include "VZTitleBar.h"
#include "VZUIUtility.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

using namespace vzboxframe;

namespace {
const QSize kTextSize(243, 100);
} // namespace

CVZMessageBox::CVZMessageBox(const QString& title, const QString& text, int buttons, QWidget* parent)
    : CVZWindowBase(parent), m_title(title), m_text(text), m_buttons(buttons)
{
    m_titleBar = buildTitleBar(*this, *m_skin, m_title);

    m_okButton = new CVZButton(this, kButtonNormal, kButtonPressed, kButtonHover);
    m_okButton->setButtonText(tr("确定"));
    m_cancelButton = new CVZButton(this, kButtonNormal, kButtonPressed, kButtonHover);
    m_cancelButton->setButtonText(tr("取消"));

    m_textLabel = new QLabel(this);
    m_textLabel->setFixedSize(kTextSize);
    m_textLabel->setWordWrap(true);
    // Texts often carry names from outside: shown as written, never as markup.
    m_textLabel->setTextFormat(Qt::PlainText);
    if (!m_text.isEmpty()) {
        m_textLabel->setText(m_text);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(0);
    layout->addWidget(m_titleBar, 0, Qt::AlignTop);
    layout->addWidget(m_textLabel, 0, Qt::AlignCenter);
    layout->addStretch();
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_okButton, 0, Qt::AlignCenter);
    row->addWidget(m_cancelButton, 0, Qt::AlignCenter);
    layout->addLayout(row);

    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_titleBar, &CVZTitleBar::closeWindow, this, &QDialog::reject);
    connect(m_titleBar, &CVZTitleBar::moveWindow, this, &CVZMessageBox::moveWindow);

    setStyleSheet(backgroundStyle("CVZMessageBox"));
    setFixedSize(kWidth, kHeight);
    setLargeCornerMask();
    m_okButton->setVisible(m_buttons & kOk);
    m_cancelButton->setVisible(m_buttons & kCancel);
}

int CVZMessageBox::exec()
{
    return runModal(*this);
}

void CVZMessageBox::moveWindow(int dx, int dy)
{
    move(draggedPosition(pos(), dx, dy));
}

CVZPermissionMessageBox::CVZPermissionMessageBox(const QString& title, const QString& text, int buttons,
                                                 QWidget* parent)
    : CVZMessageBox(title, text, buttons, parent)
{
    // This box's text is the caller's own markup with its link.
    textLabel()->setTextFormat(Qt::RichText);
    connect(textLabel(), &QLabel::linkActivated, this, &CVZPermissionMessageBox::onLinkClick);
}

void CVZPermissionMessageBox::onLinkClick()
{
    if (m_link.isEmpty()) {
        return;
    }
    openUrl(QUrl::fromEncoded(m_link.toUtf8()));
}
