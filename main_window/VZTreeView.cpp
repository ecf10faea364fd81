#include "VZTreeView.h"

#include <QHeaderView>

namespace vztreeview {
const char* const kTreeStyle = "QTreeView::branch {image:none;}";
} // namespace vztreeview

CVZTreeView::CVZTreeView(QWidget* parent) : QTreeView(parent)
{
    header()->hide();
    setRootIsDecorated(false);
    setFrameShape(QFrame::NoFrame);
    setIndentation(0);
    setAnimated(true);
    setStyleSheet(QString::fromLatin1(vztreeview::kTreeStyle));
}
