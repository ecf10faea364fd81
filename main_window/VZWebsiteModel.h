#pragma once
// The company's web sites as a list of names, one row per site. Nothing in
// the client shows it yet. GUI thread only.

#include "VZReferObject.h"

#include <QAbstractListModel>

#include <vector>

class CVZWebsiteModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit CVZWebsiteModel(QObject* parent = nullptr);

    // A new list of sites replaces the old one (a model reset).
    void setWebsites(std::vector<TVZWebsiteRefer> websites);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // The site's name for the display role; nothing for any other.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::vector<TVZWebsiteRefer> m_websites;
};
