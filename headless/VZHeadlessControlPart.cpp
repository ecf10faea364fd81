#include "VZHeadlessControlPart.h"

#include "VZHeadlessRecorder.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <vector>

namespace {

std::vector<vzuibase::CVZDialogBase*>& pendingDeletions()
{
    static std::vector<vzuibase::CVZDialogBase*> pending;
    return pending;
}

} // namespace

CVZHeadlessControlPart::CVZHeadlessControlPart(std::string window, vzuibase::CVZDialogBase* owner)
    : m_window(std::move(window)), m_owner(owner)
{
}

void CVZHeadlessControlPart::showControl()
{
    CVZHeadlessRecorder::instance().record(m_window, "showControl", std::string());
    m_visible = true;
    if (m_onShow)
        m_onShow();
}

void CVZHeadlessControlPart::hideControl()
{
    CVZHeadlessRecorder::instance().record(m_window, "hideControl", std::string());
    m_visible = false;
}

void CVZHeadlessControlPart::getControlRect(int* left, int* top, int* right, int* bottom)
{
    *left = m_left;
    *top = m_top;
    *right = m_right;
    *bottom = m_bottom;
}

void CVZHeadlessControlPart::setControlRect(int x, int y, int width, int height)
{
    m_left = x;
    m_top = y;
    m_right = x + width;
    m_bottom = y + height;
}

int CVZHeadlessControlPart::closeControl()
{
    if (m_closed)
        return 0;
    CVZHeadlessRecorder::instance().record(m_window, "closeControl", std::string());
    m_closed = true;
    m_visible = false;
    closeLater(m_owner);
    return 0;
}

void closeLater(vzuibase::CVZDialogBase* dialog)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        delete dialog;
        return;
    }
    pendingDeletions().push_back(dialog);
    QMetaObject::invokeMethod(
        app,
        [dialog]() {
            auto& pending = pendingDeletions();
            auto it = std::find(pending.begin(), pending.end(), dialog);
            if (it == pending.end())
                return;
            pending.erase(it);
            delete dialog;
        },
        Qt::QueuedConnection);
}

void deleteClosedWindows()
{
    auto& pending = pendingDeletions();
    while (!pending.empty()) {
        vzuibase::CVZDialogBase* dialog = pending.back();
        pending.pop_back();
        delete dialog;
    }
}
