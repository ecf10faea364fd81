#pragma once
// The rows of the reminder table on the settings window's 提醒 page: one
// record per reminder event (its name, its sound file and four flag bits).
// The model shows nothing by itself (data() is always empty): the delegate
// paints every cell from the records and changes them in place through
// item(), then reports the row with rowChanged() so the view repaints it.
// The settings window fills the rows with setReminderRow() and learns of
// changes only through the view's signals. GUI thread.

#include <QAbstractTableModel>
#include <QList>
#include <QMap>
#include <QString>

struct SVZSettingItem
{
    enum EVZFlag
    {
        kRemindWindowOn = 0x1,
        kSoundOn = 0x2,
        kPlayPressed = 0x4,
        kOpenPressed = 0x8,
    };

    QString name;
    QString soundPath;
    int flags = kRemindWindowOn | kSoundOn;

    bool has(EVZFlag flag) const { return (flags & flag) != 0; }
    void set(EVZFlag flag, bool on) { flags = on ? (flags | flag) : (flags & ~flag); }
};

class CVZSettingItemModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The rows, in table order; each names the prefix of the view's signals.
    enum EVZReminderRow
    {
        kSignInRow = 0,
        kDialogueRow = 1,
        kMessageRow = 2,
        kReceiveFileRow = 3,
        kTransferRow = 4,
        kReminderRowCount = 5,
    };
    enum EVZReminderColumn
    {
        kNameColumn = 0,
        kBubbleColumn = 1,
        kPlayColumn = 2,
        kSoundColumn = 3,
        kReminderColumnCount = 4,
    };
    // Source texts of the row names and of the header labels, in order;
    // translated with CVZSettingItemModel::tr.
    static const char* const kRowNames[kReminderRowCount];
    static const char* const kHeaderTexts[kReminderColumnCount];

    explicit CVZSettingItemModel(QObject* parent = nullptr);

    void setHeaderLabels(const QList<QString>& labels);
    // Stores the row with both pressed bits clear, then resets the model.
    void setReminderRow(int row, const QString& name, const QString& soundPath, bool remindWindow,
                        bool soundOn);
    // The row's record, to read or change in place; a missing row is made
    // with the defaults.
    SVZSettingItem& item(int row);
    // Tells the views that the row's record changed (dataChanged over the row).
    void rowChanged(int row);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QList<QString> m_headerLabels;
    QMap<int, SVZSettingItem> m_rows;
};
