#pragma once
// The window part of a stand-in window: visibility, geometry and closing,
// each recorded. Closing hands the window to closeLater(), which deletes it
// from the event loop the way a real window deletes itself on close (the
// caller may still be inside one of the window's operations).
// GUI thread only.

#include "VZUIBase.h"

#include <functional>
#include <string>

class CVZHeadlessControlPart : public vzuibase::IVZUIControlBase
{
public:
    CVZHeadlessControlPart(std::string window, vzuibase::CVZDialogBase* owner);

    void showControl() override;
    void hideControl() override;
    void getControlRect(int* left, int* top, int* right, int* bottom) override;
    void setControlRect(int x, int y, int width, int height) override;
    bool isControlVisible() override { return m_visible; }
    int closeControl() override;

    bool isClosed() const { return m_closed; }
    // Called after each showControl (the main window shows its next chat).
    void setOnShow(std::function<void()> onShow) { m_onShow = std::move(onShow); }

private:
    std::string m_window;
    vzuibase::CVZDialogBase* m_owner;
    bool m_visible = false;
    bool m_closed = false;
    int m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    std::function<void()> m_onShow;
};

// Deletes the dialog from the event loop (at once when none runs).
void closeLater(vzuibase::CVZDialogBase* dialog);
// Deletes every window whose deletion is still pending; the program calls it after
// the controller is gone.
void deleteClosedWindows();
