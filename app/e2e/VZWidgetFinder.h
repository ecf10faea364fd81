#pragma once
// The real windows' widgets for the test driver: found by objectName among
// the shown top-level widgets and their children, clicked, read, chosen from
// and photographed as the clerk would see them. Owns nothing; lives as long
// as the program's driver. GUI thread.

#include "VZHeadlessDriver.h"

#include <string>
#include <vector>

class QPointF;
class QWidget;

namespace vzapp {

class CVZWidgetFinder : public IVZDriverWidgets
{
public:
    bool click(const std::string& objectName) override;
    bool text(const std::string& objectName, std::string& out) override;
    // Cells as the delegate draws them (paintedText), rows and columns in
    // the order the view shows them.
    bool rows(const std::string& objectName, std::string& json) override;
    // A combo box entry, chosen as a click in its list chooses it: the box
    // reports the activation, so its owner reacts as to the clerk.
    bool choose(const std::string& objectName, const std::string& entry) override;
    // Every shown top-level window drawn at its place on one picture.
    bool screenshot(const std::string& path, std::string& error) override;
    // The mouse and keyboard on any widget (VZInputCommands.h), the real
    // windows' own commands (VZRealWindowCommands.h), the pop-ups'
    // (VZPopupCommands.h) and the chat panel's (VZChatWindowCommands.h).
    bool command(const std::vector<std::string>& words, CVZOnlineClerkClient& client,
                 std::vector<std::string>& out) override;

    // The shown widget of that name, else the shown unnamed one of that
    // class (a Q_OBJECT class name), or null.
    static QWidget* find(const std::string& objectName);
    // A click as the mouse gives it: the pointer enters the widget (rows
    // that take a release only under the mouse), then press and release at
    // its centre.
    static void mouseClick(QWidget& widget);
    // The pointer moves onto the widget at that point: the widget it was on
    // gets a Leave (its hover look ends), then this one an Enter. Where the
    // pointer already is, nothing is sent.
    static void pointerTo(QWidget& widget, const QPointF& at);
    // The widget under the pointer, or null.
    static QWidget* underPointer();
};

} // namespace vzapp
