#pragma once
// The settings window's 提醒 page: the reminder table of the five events
// (remind window, sound on, sound file). The window fills the rows; every
// change the clerk makes in the table leaves as one of the view's fifteen
// change signals, re-emitted here under the same names. The page reads
// nothing back from the table. A child of the window's page stack. GUI
// thread only.

#include <QFrame>
#include <QString>

class CVZSettingDelegate;
class CVZSettingItemModel;
class CVZSettingTableView;
class QLabel;

class CVZRemindPanel : public QFrame
{
    Q_OBJECT

public:
    explicit CVZRemindPanel(QWidget* parent = nullptr);
    ~CVZRemindPanel() override = default;

    // One event's row; nothing without a model.
    void setReminderRow(int row, const QString& name, const QString& soundPath, bool remindWindow,
                        bool soundOn);

    CVZSettingTableView* tableView() const { return m_tableView; }
    CVZSettingItemModel* model() const { return m_model; }

signals:
    void signalMessageBubbleWin(bool on);
    void signalMessageSoundPath(const QString& path);
    void signalMessageSoundEnabled(bool on);
    void signalDialogueBubbleWin(bool on);
    void signalDialogueSoundPath(const QString& path);
    void signalDialogueSoundEnabled(bool on);
    void signalReceiveFileBubbleWin(bool on);
    void signalRecevieFileSoundPath(const QString& path);
    void signalReceiveFileSoundEnabled(bool on);
    void signalSignInBubbleWin(bool on);
    void signalSignInSoundPath(const QString& path);
    void signalSignInSoundEnabled(bool on);
    void signalTransferSoundPath(const QString& path);
    void signalTransferBubbleWin(bool on);
    void signalTransferSoundEnabled(bool on);

private:
    QLabel* m_caption = nullptr;
    CVZSettingTableView* m_tableView = nullptr;
    CVZSettingItemModel* m_model = nullptr;
    CVZSettingDelegate* m_delegate = nullptr;
};
