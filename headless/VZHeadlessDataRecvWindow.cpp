#include "VZHeadlessDataRecvWindow.h"

CVZHeadlessDataRecvWindow::CVZHeadlessDataRecvWindow(Delivery delivery) : m_delivery(std::move(delivery))
{
}

CVZHeadlessDataRecvWindow::~CVZHeadlessDataRecvWindow()
{
    // No block arrives once the receiving end is gone; queued ones are dropped.
    m_copyData.destroy();
    if (m_window != 0)
        vzplat::destroyWindow(m_window);
}

bool CVZHeadlessDataRecvWindow::create(const std::string& title)
{
    if (m_window == 0) {
        m_window = vzplat::createWindow(
            [this](vzplat::HWND window, vzplat::UINT message, vzplat::WPARAM wParam, vzplat::LPARAM lParam) {
                return message == kDeliverMessage ? onMessage(message)
                                                  : vzplat::defWindowProc(window, message, wParam, lParam);
            },
            title);
        if (m_window == 0)
            return false;
    }
    return m_copyData.create(title, [this](std::uint64_t, const std::string& bytes) {
        m_queue.push_back(bytes);
        vzplat::postMessage(m_window, kDeliverMessage, 0, 0);
    });
}

vzplat::LRESULT CVZHeadlessDataRecvWindow::onMessage(vzplat::UINT)
{
    // Several blocks before the first deferred message all go with it; the
    // later messages find the queue empty.
    while (!m_queue.empty()) {
        const std::string block = std::move(m_queue.front());
        m_queue.pop_front();
        if (m_delivery)
            m_delivery(block.data(), int(block.size()));
    }
    return 0;
}
