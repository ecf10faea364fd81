#pragma once
// The chat panel's row of chat tools: font, emoticon, screenshot, picture
// and calculator at the left, chat history at the far right. It turns
// clicks into signals and holds no data; the panel connects them. Buttons
// are children of the bar; GUI thread only.

#include <QFrame>
#include <QString>

class CVZPushButton;

class CVZChatCenterToolBar : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kHeight = 28;

    explicit CVZChatCenterToolBar(QWidget* parent = nullptr);

    // The screenshot button's shortcut and tool tip ("屏幕截图" + keyText).
    void setScreenShotShortcut(const QString& keyText);
    // Unchecks the history button (it then emits onHistoryClick(false)).
    void closeHistory();
    // Every tool but the calculator.
    virtual void setToolsDisabled(bool disabled);

    CVZPushButton* fontButton() const { return m_fontButton; }
    CVZPushButton* historyButton() const { return m_historyButton; }
    CVZPushButton* faceButton() const { return m_faceButton; }
    CVZPushButton* screenShotButton() const { return m_screenShotButton; }
    CVZPushButton* pictureButton() const { return m_pictureButton; }
    CVZPushButton* calcButton() const { return m_calcButton; }

signals:
    void onCutScreenClick();
    void onSendPictureClick();
    void onFontClick(bool checked);
    void onFaceClick();
    void onHistoryClick(bool checked);
    void onRunCalcClick();

private:
    CVZPushButton* m_fontButton;
    CVZPushButton* m_historyButton;
    CVZPushButton* m_faceButton;
    CVZPushButton* m_screenShotButton;
    CVZPushButton* m_pictureButton;
    CVZPushButton* m_calcButton;
};
