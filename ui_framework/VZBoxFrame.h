#pragma once
// The frame every message box of the client shares: the window icon, a
// 37-pixel title bar with the close button alone, and the skinned background
// "setting_bg.png" cut 37 / 3 / 45 / 3 under a style sheet whose selector is
// the box's class. Used by the message boxes and the small dialogs drawn in
// the same frame; GUI thread.

#include <QPoint>
#include <QString>

class CVZSkinObject;
class CVZTitleBar;
class CVZWindowBase;

namespace vzboxframe {

constexpr int kTitleBarHeight = 37;
constexpr int kWindowIconId = 164;
constexpr int kTitleIconId = 168;
// Skin ids of the boxes' buttons: normal, pressed, hover, disabled.
constexpr int kButtonNormal = 39;
constexpr int kButtonPressed = 41;
constexpr int kButtonHover = 40;
constexpr int kButtonDisabled = 42;

// Sets the window icon and builds the title bar; a title that is not empty
// names the bar and the window.
CVZTitleBar* buildTitleBar(CVZWindowBase& box, CVZSkinObject& skin, const QString& title);
// The background style sheet for the box's class name.
QString backgroundStyle(const char* className);
// The one look of the dialogs' text fields (line, plain and rich text
// edits): a square blue-grey frame that turns blue under the mouse.
QString textFieldStyle();
// The new position of a box at `from` dragged by (dx, dy): a box standing at
// (0, 0) stays where it is.
QPoint draggedPosition(const QPoint& from, int dx, int dy);

} // namespace vzboxframe
