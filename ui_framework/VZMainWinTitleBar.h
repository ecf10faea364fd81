#pragma once
// The main window's title bar: the common bar plus the status (menu) button
// showing the clerk's state, the two
// page tabs (work area, management page), a skin button and the two mode
// buttons. Its flag word adds profession 0x10, simple 0x20 and skin 0x40;
// the main window leaves them clear, so those buttons stay hidden. It lays
// itself out and has a fixed height of 37. A child of its window.
// GUI thread only.

#include "VZTitleBar.h"

#include <QPoint>

#include "VZSystemButton.h"

#include <QPixmap>

class CVZAnimateButton;
class CVZTabButton;

// The status button at the top left: the menu button's artwork (its face
// and the menu's arrow at the right) with the picture of the clerk's state
// and the state's word before the arrow.
class CVZStatusButton : public CVZSystemButton
{
    Q_OBJECT

public:
    using CVZSystemButton::CVZSystemButton;

    void setStatePicture(const QPixmap& picture);
    QPixmap statePicture() const { return m_statePicture; }
    void setStateWord(const QString& word);
    QString stateWord() const { return m_stateWord; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_statePicture;
    QString m_stateWord;
};

class CVZMainWinTitleBar : public CVZTitleBar
{
    Q_OBJECT

public:
    enum EVZMainButtonFlag
    {
        kProfession = 0x10,
        kSimple = 0x20,
        kSkin = 0x40,
    };

    explicit CVZMainWinTitleBar(QWidget* parent = nullptr);
    ~CVZMainWinTitleBar() override = default;

    void initLayout() override;
    void showButtons(int flags) override;
    int buttonsWidth() override;

    // The clerk's state on the status button: its picture and its word.
    void showClerkState(const QPixmap& picture, const QString& word);

    // Where the main window places its skin chooser.
    QPoint skinPreviewAnchor();

    CVZStatusButton* menuButton() const { return m_menuButton; }
    CVZSystemButton* professionButton() const { return m_professionButton; }
    CVZSystemButton* simpleButton() const { return m_simpleButton; }
    CVZTabButton* firstTab() const { return m_firstTab; }
    CVZTabButton* secondTab() const { return m_secondTab; }
    CVZAnimateButton* skinButton() const { return m_skinButton; }

signals:
    void showProfession();
    void showSimple();
    void showSkinPreview();
    void popSystemMenu();
    void changeTitleTab(int index);
    void onMenuButtonClickSignal(const QPoint& globalPos);

public slots:
    void onTabButtonClick(CVZTabButton* button);
    void onMenuClicked();

private:
    CVZSystemButton* m_professionButton;
    CVZSystemButton* m_simpleButton;
    CVZStatusButton* m_menuButton;
    CVZTabButton* m_firstTab;
    CVZTabButton* m_secondTab;
    CVZAnimateButton* m_skinButton;
};
