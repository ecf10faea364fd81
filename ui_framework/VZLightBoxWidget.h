#pragma once
// Overlays that lie over a window for a short time.
//
// CVZLightBoxWidget darkens a widget by covering it with a dimmed picture of
// itself; it follows the widget's size while visible. With onTopLevel it
// covers the whole top-level window of the widget it is given.
//
// CVZSynchronousLoadingWidget is a light box with an animation and the text
// "同步云端数据..." that a panel shows while it synchronises with the service:
// start() shows it, setFinished() lets it go at a later tick, at least two
// ticks (of 800 ms) after the start; unfinished work gives up after the 31st
// tick. Both are children of the widget they cover; GUI thread.

#include <QPixmap>
#include <QWidget>

#include <cstdint>

class QTimer;

class CVZLightBoxWidget : public QWidget
{
    Q_OBJECT
public:
    // parent must not be null.
    CVZLightBoxWidget(QWidget* parent, bool onTopLevel);

    // Takes a new picture of the covered widget (without the overlay), sized
    // to it, and shows the overlay. Does nothing while a picture is taken.
    void refreshBackground();
    const QPixmap& backgroundPicture() const { return m_background; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_updating = false;
    QPixmap m_background;
};

class CVZSynchronousLoadingWidget : public CVZLightBoxWidget
{
    Q_OBJECT
public:
    static constexpr int kTickMs = 800;
    static constexpr uint32_t kLeastTicks = 2;   // shown at least this many ticks
    static constexpr uint32_t kGiveUpAfter = 30; // hidden at the tick after this many

    explicit CVZSynchronousLoadingWidget(QWidget* parent);

    void start();
    void setFinished();
    void stop();

    uint32_t ticks() const { return m_ticks; }
    bool isFinished() const { return m_finished; }
    QTimer* timer() const { return m_timer; }

public slots:
    void onTimeOut();

private:
    void finish();

    QTimer* m_timer = nullptr;
    uint32_t m_ticks = 0;
    bool m_finished = false;
};
