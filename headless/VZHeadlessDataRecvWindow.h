#pragma once
// The main window's hidden data-receiving window: other local processes of
// this user find it by its title and hand it byte blocks (the copy-data
// stand-in of WM_COPYDATA). Each block is copied into a queue and a deferred
// message (WM_USER + 100) is posted to the window itself; that message hands
// every queued block, oldest first, to the delivery function, so the sender's
// call returns before the client reads the bytes. Owned by the main window;
// GUI thread only.

#include "VZCopyData.h"
#include "VZMessageWindow.h"

#include <deque>
#include <functional>
#include <string>

class CVZHeadlessDataRecvWindow
{
public:
    using Delivery = std::function<void(const char* bytes, int length)>;

    static constexpr vzplat::UINT kDeliverMessage = vzplat::WM_USER + 100;

    explicit CVZHeadlessDataRecvWindow(Delivery delivery);
    ~CVZHeadlessDataRecvWindow();
    CVZHeadlessDataRecvWindow(const CVZHeadlessDataRecvWindow&) = delete;
    CVZHeadlessDataRecvWindow& operator=(const CVZHeadlessDataRecvWindow&) = delete;

    // False when the title is taken or no private folder exists.
    bool create(const std::string& title);
    bool isCreated() const { return m_copyData.isCreated(); }
    std::string title() const { return m_copyData.title(); }
    std::size_t queued() const { return m_queue.size(); }

private:
    vzplat::LRESULT onMessage(vzplat::UINT message);

    Delivery m_delivery;
    std::deque<std::string> m_queue;
    vzplat::HWND m_window = 0;
    vzplat::CVZCopyDataWindow m_copyData;
};
