#include "VZTransferClerkListDataModule.h"

#include "VZDataModule.h"
#include "VZRecords.h"
#include "VZUIUtility.h"
#include "VZVisitorKinds.h"
#include "VZVisitorText.h"

const char* const CVZTransferClerkListDataModule::kNameLabel = "姓名";
const char* const CVZTransferClerkListDataModule::kNickNameLabel = "昵称";

CVZTransferClerkListDataModule::CVZTransferClerkListDataModule(QObject* parent)
    : QStandardItemModel(parent), m_store(CVZDataModule::instance())
{
    m_store->addListener(ListenerClerks, this);
}

CVZTransferClerkListDataModule::~CVZTransferClerkListDataModule()
{
    m_store->removeListener(this);
}

QVariant CVZTransferClerkListDataModule::data(const QModelIndex& index, int role) const
{
    if (role != Qt::ToolTipRole) {
        return QStandardItemModel::data(index, role);
    }
    if (!index.isValid()) {
        return QVariant();
    }
    const QString name = index.data(RoleClerkName).toString();
    const QString nick = index.data(RoleClerkNickName).toString();
    return QStringLiteral("%3:%1<br>%4:%2")
        .arg(htmlEscaped(vzvisitortext::plainLine(name, vzvisitortext::kMaxToolTipChars)),
             htmlEscaped(vzvisitortext::plainLine(nick, vzvisitortext::kMaxToolTipChars)), tr(kNameLabel),
             tr(kNickNameLabel));
}

void CVZTransferClerkListDataModule::fill(QStandardItem& item, const CVZClerk& clerk)
{
    item.setData(clerk.status(), RoleClerkStatus);
    item.setData(QString::fromStdString(clerk.nickName()), RoleClerkNickName);
    item.setData(clerk.key().id, RoleClerkUserId);
    item.setData(clerk.clerkId(), RoleClerkId);
    item.setData(QString::fromStdString(clerk.name()), RoleClerkName);
}

int CVZTransferClerkListDataModule::onAddClerk(TVZClerkRefer clerk)
{
    if (m_rows.count(clerk->key()) != 0) {
        return onUpdateClerk(clerk);
    }
    auto* item = new QStandardItem;
    item->setEditable(false);
    fill(*item, *clerk);
    m_rows.emplace(clerk->key(), item);
    appendRow(item);
    return 0;
}

int CVZTransferClerkListDataModule::onDeleteClerk(TVZClerkRefer)
{
    return 0;
}

int CVZTransferClerkListDataModule::onUpdateClerk(TVZClerkRefer clerk)
{
    auto it = m_rows.find(clerk->key());
    if (it != m_rows.end()) {
        // One dataChanged for the row (QStandardItem would send one per role).
        QSignalBlocker quiet(this);
        fill(*it->second, *clerk);
        quiet.unblock();
        const QModelIndex row = it->second->index();
        emit dataChanged(row, row);
    }
    return 0;
}

int CVZTransferClerkListDataModule::onClerkStatusChange(TVZClerkRefer clerk, int oldStatus)
{
    auto it = m_rows.find(clerk->key());
    if (clerk->status() == oldStatus || it == m_rows.end()) {
        return 1;
    }
    it->second->setData(clerk->status(), RoleClerkStatus);
    return 0;
}

QModelIndex CVZTransferClerkListDataModule::indexOfKey(const ContactKey& key) const
{
    auto it = m_rows.find(key);
    return it != m_rows.end() ? it->second->index() : QModelIndex();
}
