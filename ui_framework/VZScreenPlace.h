#pragma once
// Where a top-level window is first put: centred in the free area of the
// screen the clerk works on (the one under the cursor). An explicit place is
// kept by every window manager, where one left to it may be anywhere, even
// partly off the screen, and Qt would not learn it before the first move.

#include <QRect>

class QScreen;

namespace vzscreenplace {

// The screen under the cursor, else the primary one; null without screens.
QScreen* clerkScreen();

// A rectangle of `size`, shrunk to the screen's free area where it is larger,
// centred in that area. An empty rectangle without screens.
QRect centredOnClerkScreen(const QSize& size);

} // namespace vzscreenplace
