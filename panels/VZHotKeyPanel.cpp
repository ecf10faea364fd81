#include "VZHotKeyPanel.h"

#include "VZSystemSettingStyle.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace vzhotkeypage {

const char* const kShotCaption = "屏幕截图";
const char* const kSendCaption = "发送消息";
const char* const kDefaultShotText = "默认热键 Alt + C";
const char* const kCustomShotText = "自定义热键";
const char* const kCtrlEnterText = "使用Ctrl+Enter发送消息";
const char* const kEnterText = "使用Enter发送消息";
// Refuses any CJK ideograph an input method may bring.
const char* const kCapturePattern = "^[^一-龥]+$";
const QMargins kPageMargins(18, 13, 18, 13);
constexpr int kPageSpacing = 10;
constexpr int kCaptureRowSpacing = 5;

// Modifier prefixes in the order the text holds them.
const struct
{
    Qt::KeyboardModifier modifier;
    const char* prefix;
} kHotKeyPrefixes[] = {
    {Qt::MetaModifier, "Win+"},
    {Qt::ControlModifier, "Ctrl+"},
    {Qt::AltModifier, "Alt+"},
    {Qt::ShiftModifier, "Shift+"},
};

const struct
{
    int key;
    const char* name;
} kHotKeyNames[] = {
    {Qt::Key_Escape, "Esc"},        {Qt::Key_Home, "Home"},
    {Qt::Key_End, "End"},           {Qt::Key_Insert, "Ins"},
    {Qt::Key_Delete, "Del"},        {Qt::Key_PageUp, "PageUp"},
    {Qt::Key_PageDown, "PageDown"}, {Qt::Key_Left, "Left"},
    {Qt::Key_Right, "Right"},       {Qt::Key_Up, "Up"},
    {Qt::Key_Down, "Down"},
};

// The modifier a modifier key holds once it is down: a press of the key
// itself may report the modifiers from before it.
Qt::KeyboardModifiers ownModifier(int key)
{
    switch (key) {
    case Qt::Key_Shift:
        return Qt::ShiftModifier;
    case Qt::Key_Control:
        return Qt::ControlModifier;
    case Qt::Key_Alt:
        return Qt::AltModifier;
    default:
        return Qt::NoModifier;
    }
}

bool isPrefixKey(int key)
{
    return ownModifier(key) != Qt::NoModifier;
}

} // namespace vzhotkeypage

CVZHotKeyPanel::CVZHotKeyPanel(QWidget* parent) : QFrame(parent)
{
    using namespace vzhotkeypage;
    setObjectName(QStringLiteral("settingsHotKeyPage"));
    m_shotCaption = new QLabel(vzsettingstyle::sectionCaption(tr(kShotCaption)), this);
    m_shotCaption->setTextFormat(Qt::RichText);
    m_sendCaption = new QLabel(vzsettingstyle::sectionCaption(tr(kSendCaption)), this);
    m_sendCaption->setTextFormat(Qt::RichText);
    m_defaultShotRadio = makeRadio(kDefaultShotText, "settingsDefaultShotKey");
    m_customShotRadio = makeRadio(kCustomShotText, "settingsCustomShotKey");
    m_ctrlEnterRadio = makeRadio(kCtrlEnterText, "settingsCtrlEnter");
    m_enterRadio = makeRadio(kEnterText, "settingsEnter");

    m_captureEdit = new QLineEdit(this);
    m_captureEdit->setObjectName(QStringLiteral("settingsShotKeyEdit"));
    m_captureEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QString::fromUtf8(kCapturePattern)), m_captureEdit));
    m_captureEdit->installEventFilter(this);

    m_shotGroup = new QButtonGroup(this);
    m_shotGroup->addButton(m_defaultShotRadio, DefaultShotKeyRadio);
    m_shotGroup->addButton(m_customShotRadio, CustomShotKeyRadio);
    m_sendGroup = new QButtonGroup(this);
    m_sendGroup->addButton(m_ctrlEnterRadio, CtrlEnterRadio);
    m_sendGroup->addButton(m_enterRadio, EnterRadio);
    m_defaultShotRadio->setChecked(true);
    m_ctrlEnterRadio->setChecked(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPageMargins);
    column->setSpacing(kPageSpacing);
    // Each radio as wide as its text: a click beside it is no click on it.
    column->addWidget(m_shotCaption);
    column->addWidget(m_defaultShotRadio, 0, Qt::AlignLeft);
    auto* captureRow = new QHBoxLayout;
    captureRow->setContentsMargins(0, 0, 0, 0);
    captureRow->setSpacing(kCaptureRowSpacing);
    captureRow->addWidget(m_customShotRadio);
    captureRow->addWidget(m_captureEdit);
    captureRow->addStretch();
    column->addLayout(captureRow);
    column->addWidget(m_sendCaption);
    column->addWidget(m_ctrlEnterRadio, 0, Qt::AlignLeft);
    column->addWidget(m_enterRadio, 0, Qt::AlignLeft);
    column->addStretch();
    setStyleSheet(QString::fromLatin1(vzsettingstyle::kRadioButtonStyle));

    for (QButtonGroup* group : {m_shotGroup, m_sendGroup}) {
        connect(group, &QButtonGroup::idClicked, this, &CVZHotKeyPanel::radioButtonClick);
    }
}

QRadioButton* CVZHotKeyPanel::makeRadio(const char* text, const char* objectName)
{
    auto* radio = new QRadioButton(tr(text), this);
    radio->setObjectName(QString::fromLatin1(objectName));
    radio->setFocusPolicy(Qt::NoFocus);
    return radio;
}

QRadioButton* CVZHotKeyPanel::radio(int id) const
{
    switch (id) {
    case DefaultShotKeyRadio:
        return m_defaultShotRadio;
    case CustomShotKeyRadio:
        return m_customShotRadio;
    case CtrlEnterRadio:
        return m_ctrlEnterRadio;
    case EnterRadio:
        return m_enterRadio;
    default:
        return nullptr;
    }
}

void CVZHotKeyPanel::setHotKeyText(const QString& text)
{
    m_acceptedText = text;
    m_captureEdit->setText(text);
}

void CVZHotKeyPanel::setCustomHotKey(bool on)
{
    (on ? m_customShotRadio : m_defaultShotRadio)->setChecked(true);
}

void CVZHotKeyPanel::setCtrlEnter(bool on)
{
    (on ? m_ctrlEnterRadio : m_enterRadio)->setChecked(true);
}

bool CVZHotKeyPanel::isDefaultHotKey() const
{
    return m_defaultShotRadio->isChecked();
}

// ---- key capture ----

bool CVZHotKeyPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_captureEdit) {
        switch (event->type()) {
        case QEvent::KeyPress:
            capturePress(static_cast<const QKeyEvent&>(*event));
            return true;
        case QEvent::KeyRelease:
            captureRelease(static_cast<const QKeyEvent&>(*event));
            return true;
        case QEvent::ShortcutOverride:
            // Every combination is the edit's to capture, not a shortcut's.
            event->accept();
            return true;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void CVZHotKeyPanel::capturePress(const QKeyEvent& event)
{
    using namespace vzhotkeypage;
    const int key = event.key();
    const Qt::KeyboardModifiers held = event.modifiers() | ownModifier(key);
    m_composedText.clear();
    for (const auto& prefix : kHotKeyPrefixes) {
        if (held & prefix.modifier)
            m_composedText += QLatin1String(prefix.prefix);
    }

    if (isPrefixKey(key)) {
        // The prefixes alone, until a key completes them.
    } else if (key >= Qt::Key_F1 && key <= Qt::Key_F35) {
        m_composedText += QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    } else if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) {
        // A letter or digit alone would be typing, not a hot key.
        if (m_composedText.isEmpty())
            m_composedText = m_acceptedText;
        else
            m_composedText += QChar(key);
    } else if (key == Qt::Key_Backspace) {
        m_composedText.clear();
        m_acceptedText.clear();
    } else {
        const char* name = nullptr;
        for (const auto& entry : kHotKeyNames) {
            if (entry.key == key)
                name = entry.name;
        }
        if (name != nullptr)
            m_composedText += QLatin1String(name);
        else
            m_composedText = m_acceptedText;
    }
    m_captureEdit->setText(m_composedText);
}

void CVZHotKeyPanel::captureRelease(const QKeyEvent& event)
{
    using namespace vzhotkeypage;
    if (isPrefixKey(event.key())) {
        m_captureEdit->setText(m_acceptedText);
        return;
    }
    if (m_composedText != m_acceptedText)
        m_acceptedText = m_composedText;
}
