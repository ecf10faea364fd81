#pragma once
// Where the screenshot tool takes its picture of the desktop. The tool asks
// the process-wide grabber for the desktop's size and for a picture of it,
// so that tests and the screenshot program hand it a picture of their own
// and only the real client reads the screen. GUI thread.

#include <QPixmap>
#include <QSize>

#include <utility>

class IVZScreenGrabber
{
public:
    virtual ~IVZScreenGrabber() = default;
    // The whole virtual desktop, which the tool covers.
    virtual QSize desktopSize() const = 0;
    // The desktop from (0, 0) at `size`; a null pixmap when it cannot be read.
    virtual QPixmap grabDesktop(const QSize& size) = 0;
};

// The real screen: the desktop window of the primary screen, which spans
// every screen of the virtual desktop.
class CVZDesktopScreenGrabber : public IVZScreenGrabber
{
public:
    QSize desktopSize() const override;
    QPixmap grabDesktop(const QSize& size) override;
};

// A desktop that is a given picture; counts the grabs. A picture with a
// device pixel ratio stands for a scaled screen.
class CVZPictureScreenGrabber : public IVZScreenGrabber
{
public:
    explicit CVZPictureScreenGrabber(QPixmap desktop) : m_desktop(std::move(desktop)) {}
    QSize desktopSize() const override;
    QPixmap grabDesktop(const QSize& size) override;

    void setDesktop(const QPixmap& desktop) { m_desktop = desktop; }
    int grabs() const { return m_grabs; }

private:
    QPixmap m_desktop;
    int m_grabs = 0;
};

// The process-wide grabber; a CVZDesktopScreenGrabber until one is installed.
IVZScreenGrabber& vzScreenGrabber();
// Installs a grabber (nullptr restores the real one) and returns the previous
// installed one. The caller keeps ownership.
IVZScreenGrabber* setScreenGrabber(IVZScreenGrabber* grabber);

class CVZScreenGrabberScope
{
public:
    explicit CVZScreenGrabberScope(IVZScreenGrabber& grabber) : m_previous(setScreenGrabber(&grabber)) {}
    ~CVZScreenGrabberScope() { setScreenGrabber(m_previous); }
    CVZScreenGrabberScope(const CVZScreenGrabberScope&) = delete;
    CVZScreenGrabberScope& operator=(const CVZScreenGrabberScope&) = delete;

private:
    IVZScreenGrabber* m_previous;
};
