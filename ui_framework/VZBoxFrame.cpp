#include "VZBoxFrame.h"

#include "VZSkinObject.h"
#include "VZTitleBar.h"
#include "VZWindowBase.h"

#include <QIcon>
#include <QPoint>

namespace vzboxframe {

CVZTitleBar* buildTitleBar(CVZWindowBase& box, CVZSkinObject& skin, const QString& title)
{
    box.setWindowIcon(QIcon(skin.pixmap(kWindowIconId)));
    auto* bar = new CVZTitleBar(&box);
    bar->setFixedHeight(kTitleBarHeight);
    bar->setButtonFlags(bar->buttonFlags() & ~(CVZTitleBar::kMinimize | CVZTitleBar::kMaximize));
    bar->initLayout();
    if (!title.isEmpty()) {
        bar->setTitleText(title);
        // The task bar and the window list name the box as its title bar does.
        box.setWindowTitle(title);
    }
    bar->setTitleIcon(skin.pixmap(kTitleIconId));
    return bar;
}

QString backgroundStyle(const char* className)
{
    return QStringLiteral(
               "%1{border-width: 37px 3px 45px 3px;border-image: url(:/Skins/setting_bg.png) 37 3 45 3 "
               "stretch stretch;}")
        .arg(QString::fromLatin1(className));
}

QString textFieldStyle()
{
    return QStringLiteral("QLineEdit,QPlainTextEdit,QTextEdit{border: 1px solid #81a1b6;}"
                          "QLineEdit:hover,QPlainTextEdit:hover,QTextEdit:hover{border: 1px solid #569de5;}");
}

QPoint draggedPosition(const QPoint& from, int dx, int dy)
{
    if (from == QPoint(0, 0)) {
        return from;
    }
    return from + QPoint(dx, dy);
}

} // namespace vzboxframe
