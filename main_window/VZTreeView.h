#pragma once
// The plain tree on which the client's trees are built: no header, no root
// decoration, no frame, no indentation and no branch pictures, so that each
// tree draws its rows alone. GUI thread only.

#include <QTreeView>

class CVZTreeView : public QTreeView
{
    Q_OBJECT
public:
    explicit CVZTreeView(QWidget* parent = nullptr);
};
