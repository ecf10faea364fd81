#pragma once
// What the data-receiving window needs of the main window that owns it: the
// bytes another local process sent, handed on to the main window's handler
// (-1 when it has none). GUI thread only.

class IVZDataRecvOwner
{
public:
    virtual ~IVZDataRecvOwner() = default;
    virtual int onBoundProcessData(const char* bytes, int length) = 0;
};
