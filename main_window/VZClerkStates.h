#pragma once
// The clerk's own states as the core and the windows exchange them; the
// values are the system's own. One picture and one word per state, the same
// in the tray, on the status button and in the menus.

#include <QtGlobal>

enum EVZClerkState
{
    ClerkOffline = 0,
    ClerkOnline = 1,
    ClerkBusy = 2,
    ClerkAway = 3,
};

// The skin picture of a state (the tray's pictures; offline for an unknown state).
inline int clerkStatePicture(int state)
{
    switch (state) {
    case ClerkOnline:
        return 161;
    case ClerkBusy:
        return 162;
    case ClerkAway:
        return 163;
    default:
        return 160;
    }
}

// The word of a state, for translation by the caller's context "CVZClerkState".
inline const char* clerkStateWord(int state)
{
    switch (state) {
    case ClerkOnline:
        return QT_TRANSLATE_NOOP("CVZClerkState", "在线");
    case ClerkBusy:
        return QT_TRANSLATE_NOOP("CVZClerkState", "忙碌");
    case ClerkAway:
        return QT_TRANSLATE_NOOP("CVZClerkState", "离开");
    default:
        return QT_TRANSLATE_NOOP("CVZClerkState", "离线");
    }
}
