#include "VZSettingItemModel.h"

// Translated in this class's context wherever they are shown (the panel sets
// the header, the settings window the rows).
const char* const CVZSettingItemModel::kRowNames[kReminderRowCount] = {
    QT_TRANSLATE_NOOP("CVZSettingItemModel", "访客进入网站"),
    QT_TRANSLATE_NOOP("CVZSettingItemModel", "访客请求与我对话"),
    QT_TRANSLATE_NOOP("CVZSettingItemModel", "访客向我发送消息"),
    QT_TRANSLATE_NOOP("CVZSettingItemModel", "访客向我发送文件"),
    QT_TRANSLATE_NOOP("CVZSettingItemModel", "客服向我转接访客"),
};

const char* const CVZSettingItemModel::kHeaderTexts[kReminderColumnCount] = {
    QT_TRANSLATE_NOOP("CVZSettingItemModel", "提醒场景"),
    QT_TRANSLATE_NOOP("CVZSettingItemModel", "冒泡窗口"),
    QT_TRANSLATE_NOOP("CVZSettingItemModel", "试听"),
    QT_TRANSLATE_NOOP("CVZSettingItemModel", "声音"),
};

CVZSettingItemModel::CVZSettingItemModel(QObject* parent) : QAbstractTableModel(parent)
{
}

void CVZSettingItemModel::setHeaderLabels(const QList<QString>& labels)
{
    beginResetModel();
    m_headerLabels = labels;
    endResetModel();
}

void CVZSettingItemModel::setReminderRow(int row, const QString& name, const QString& soundPath,
                                         bool remindWindow, bool soundOn)
{
    beginResetModel();
    SVZSettingItem record;
    record.name = name;
    record.soundPath = soundPath;
    record.flags = 0;
    record.set(SVZSettingItem::kRemindWindowOn, remindWindow);
    record.set(SVZSettingItem::kSoundOn, soundOn);
    m_rows[row] = record;
    endResetModel();
}

SVZSettingItem& CVZSettingItemModel::item(int row)
{
    return m_rows[row];
}

void CVZSettingItemModel::rowChanged(int row)
{
    if (row < 0 || row >= rowCount() || columnCount() == 0)
        return;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

int CVZSettingItemModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int CVZSettingItemModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_headerLabels.size();
}

QVariant CVZSettingItemModel::data(const QModelIndex&, int) const
{
    return QVariant();
}

QVariant CVZSettingItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_headerLabels.size())
        return m_headerLabels.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags CVZSettingItemModel::flags(const QModelIndex&) const
{
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}
