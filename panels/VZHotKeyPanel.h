#pragma once
// The settings window's 热键 page: the screenshot hot key (the default Alt+C
// or a combination the clerk presses into the capture edit) and the key that
// sends a chat message.
//
// The capture edit takes no typed text: the page filters its key events and
// composes the hot-key text of the held modifiers ("Win+" for the Meta key,
// "Ctrl+", "Alt+", "Shift+", in this order) and one key name, which the chat
// panel's hot-key reader turns back into the same combination. A combination
// is accepted when its last key is released; keys outside the rules leave the
// last accepted one in place, and Backspace empties it.
//
// A child of the window's page stack. GUI thread only.

#include <QFrame>
#include <QString>

class QButtonGroup;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QRadioButton;

class CVZHotKeyPanel : public QFrame
{
    Q_OBJECT

public:
    // The radios' ids in their button groups, which radioButtonClick carries.
    enum EVZHotKeyRadio
    {
        DefaultShotKeyRadio = 2,
        CustomShotKeyRadio = 3,
        CtrlEnterRadio = 4,
        EnterRadio = 5,
    };

    explicit CVZHotKeyPanel(QWidget* parent = nullptr);
    ~CVZHotKeyPanel() override = default;

    // The last accepted combination.
    QString hotKeyText() const { return m_acceptedText; }
    // The page filled from the settings: the accepted combination, shown.
    void setHotKeyText(const QString& text);
    void setCustomHotKey(bool on);
    void setCtrlEnter(bool on);
    bool isDefaultHotKey() const;

    QLineEdit* captureEdit() const { return m_captureEdit; }
    QRadioButton* radio(int id) const;

signals:
    void radioButtonClick(int id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void capturePress(const QKeyEvent& event);
    void captureRelease(const QKeyEvent& event);
    QRadioButton* makeRadio(const char* text, const char* objectName);

    QLabel* m_shotCaption = nullptr;
    QLabel* m_sendCaption = nullptr;
    QRadioButton* m_defaultShotRadio = nullptr;
    QRadioButton* m_customShotRadio = nullptr;
    QRadioButton* m_ctrlEnterRadio = nullptr;
    QRadioButton* m_enterRadio = nullptr;
    QButtonGroup* m_shotGroup = nullptr;
    QButtonGroup* m_sendGroup = nullptr;
    QLineEdit* m_captureEdit = nullptr;
    QString m_composedText;
    QString m_acceptedText;
};
