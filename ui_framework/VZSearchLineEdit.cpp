#include "VZSearchLineEdit.h"

#include "VZSearchButton.h"

#include <QHBoxLayout>
#include <QKeyEvent>

namespace {
// search_normal, search_press, search_hover
constexpr int kNormalId = 91;
constexpr int kPressedId = 93;
constexpr int kHoverId = 92;
const char* const kStyle =
    "QLineEdit{border-width: 2px;border-image:url(:/Skins/LineEdit_Normal.png) 2 2 2 2 stretch stretch;}"
    "QLineEdit:hover{border-width: 2px;border-image:url(:/Skins/LineEdit_Hover.png) 2 2 2 2 stretch "
    "stretch;}";
} // namespace

CVZSearchLineEdit::CVZSearchLineEdit(QWidget* parent) : QLineEdit(parent)
{
    m_button = new CVZSearchButton(this, kNormalId, kPressedId, kHoverId);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    layout->addWidget(m_button);
    setTextMargins(0, 1, m_button->width(), 1);
    connect(m_button, &QPushButton::clicked, this, &CVZSearchLineEdit::searchButtonClicked);
    setStyleSheet(QString::fromLatin1(kStyle));
}

void CVZSearchLineEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit searchButtonClicked();
        return;
    }
    QLineEdit::keyPressEvent(event);
    if (text().isEmpty()) {
        emit clearAllLineEditSignals();
    }
}
