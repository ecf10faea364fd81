#pragma once
// The numbers of a visitor record that the store, the models and the painters
// of the main window share; the values are the system's own.

// CVZVisitorInfo::state()
enum EVZVisitorState
{
    VisitorOffline = 0,
    VisitorBrowsing = 1,
    VisitorChatting = 2,
    VisitorRefused = 3, // refused an invitation
    VisitorInvited = 4,
};

// CVZVisitorInfo::identity()
enum EVZVisitorIdentity
{
    IdentityNew = 1,
    IdentityReturning = 2,
    IdentityPurpose = 3, // a visitor with a purpose
    IdentityVip = 4,
};

// CVZVisitorInfo::chatMark(): the channel the visitor came through.
enum EVZVisitorChannel
{
    ChannelComputer = 0,
    ChannelMobile = 1,
    ChannelWeChat = 2,
};

// What the store casts a registered view to when it tells it of a change.
enum EVZListenerKind
{
    ListenerClerks = 1,   // CVZClerkDataInterface
    ListenerVisitors = 3, // CVZVisitorDataInterface
};
