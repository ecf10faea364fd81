#pragma once
// The clerk's own states as the core and the windows exchange them; the
// values are the system's own.

enum EVZClerkState
{
    ClerkOffline = 0,
    ClerkOnline = 1,
    ClerkBusy = 2,
    ClerkAway = 3,
};
