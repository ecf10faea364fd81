#pragma once
// Keeps a frame of another origin than the top page's from navigating the top
// at all, as an iframe's sandbox without allow-top-navigation does (the
// engine of the time knows no sandbox that lets a user's activation through).
// The engine never says which document asks for a navigation of the top:
// once every frame of another origin is held, whatever asks is of the top's
// origin. All else stays the frame's: its scripts, its origin, its forms
// and its windows (which go to the system browser as ever); its links aimed
// at the top ask for a new window instead, which also goes to the browser.
// The engine reads the owner's flags when it makes the frame's next document,
// so they are put on while that navigation is decided. GUI thread only.

class QUrl;
class QWebFrame;

namespace vzweb {

// The flags put on: everything but navigating the top.
extern const char* const kFrameSandbox;

// Before frame (not the top) loads target: holds the frame's next document
// from the top when target is not of topOrigin, lets it go when it is and
// the hold was ours. An owner that holds no sandbox (a frame of a frameset,
// an object) is left as it is.
void holdFromTop(QWebFrame* frame, const QUrl& target, const QUrl& topOrigin);

// Whether every frame of the page whose document is not of the top's origin
// is held from the top (by its owner or an owner above it).
bool everyOtherOriginHeld(QWebFrame* top);

// Whether frame's document may act for the top: it and every frame above it
// are of the top's origin, and no owner on the way holds it from the top.
// The top speaks for itself.
bool speaksForTop(QWebFrame* frame);

} // namespace vzweb
