#pragma once
// The reminder table of the settings window's 提醒 page: a table view over
// CVZSettingItemModel painted by CVZSettingDelegate. It plays a row's sound
// through the process-wide sound player (VZSoundPlayer.h), picks a row's
// sound file (a WAV file under 4 MiB) in a file dialog run through the modal
// runner, and emits one signal per change of a row, named after the row's
// event (row dispatch: 0 SignIn, 1 Dialogue, 2 Message, 3 ReceiveFile,
// 4 Transfer; other rows emit nothing). The settings window configures it
// with the sizes below and keeps the changes in its own copy. GUI thread.

#include <QModelIndex>
#include <QString>
#include <QTableView>

class CVZSettingItemModel;

class CVZSettingTableView : public QTableView
{
    Q_OBJECT
public:
    // The layout the settings window gives the table; the delegate's
    // geometry relies on it.
    static constexpr int kTableWidth = 370;
    static constexpr int kTableHeight = 155;
    static constexpr int kRowHeight = 25;
    static constexpr int kNameColumnWidth = 110;
    static constexpr int kBubbleColumnWidth = 58;
    static constexpr int kPlayColumnWidth = 32;
    // What the five rows leave of the table inside its 1-px frame: the
    // header keeps this height whatever its font's, so no row is hidden.
    static constexpr int kHeaderHeight = kTableHeight - 2 - 5 * kRowHeight;
    // A sound file of this size or more is refused.
    static constexpr qint64 kMaxSoundFileBytes = 4194304;

    explicit CVZSettingTableView(QWidget* parent = nullptr);

    // Row dispatch: the change signal of the row's event.
    void emitBubbleWin(int row, bool on);
    void emitSoundEnabled(int row, bool on);
    void emitSoundPath(int row, const QString& path);

signals:
    void signalPlaySound(QModelIndex index);
    void signalOpenFilder(QModelIndex index);
    void signalMessageBubbleWin(bool on);
    void signalMessageSoundPath(QString path);
    void signalMessageSoundEnabled(bool on);
    void signalDialogueBubbleWin(bool on);
    void signalDialogueSoundPath(QString path);
    void signalDialogueSoundEnabled(bool on);
    void signalReceiveFileBubbleWin(bool on);
    void signalRecevieFileSoundPath(QString path);
    void signalReceiveFileSoundEnabled(bool on);
    void signalSignInBubbleWin(bool on);
    void signalSignInSoundPath(QString path);
    void signalSignInSoundEnabled(bool on);
    void signalTransferSoundPath(QString path);
    void signalTransferBubbleWin(bool on);
    void signalTransferSoundEnabled(bool on);

public slots:
    // Picks the row's sound file; cancelling changes nothing.
    void onOpenFilder(QModelIndex index);
    // Plays the row's sound file when it exists and ends in "wav".
    void onPlaySound(QModelIndex index);

private:
    CVZSettingItemModel* settingModel() const;

    bool m_toldNoSoundCommand = false; // the clerk hears of it once
};
