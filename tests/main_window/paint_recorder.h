#pragma once
// Records the paint events widgets receive and the region of each, so tests
// can check that a change repaints only what it changed, and once a turn.

#include <QApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <ostream>
#include <vector>

// A region in a failure message: its rectangles.
inline void PrintTo(const QRegion& region, std::ostream* out)
{
    *out << "{";
    for (const QRect& r : region)
        *out << " " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    *out << " }";
}

namespace vztest {

class CPaintRecorder : public QObject
{
public:
    struct SPaint
    {
        const QObject* widget;
        QRegion region;
    };

    // Events already waiting (an earlier layout, the first showing) are
    // painted before recording starts.
    explicit CPaintRecorder(std::vector<QWidget*> widgets)
    {
        settle();
        for (QWidget* widget : widgets) {
            m_widgets.emplace_back(widget);
            widget->installEventFilter(this);
        }
    }
    ~CPaintRecorder() override
    {
        for (const QPointer<QWidget>& widget : m_widgets) {
            if (widget)
                widget->removeEventFilter(this);
        }
    }
    CPaintRecorder(const CPaintRecorder&) = delete;
    CPaintRecorder& operator=(const CPaintRecorder&) = delete;

    // Lets the event loop paint what is due: a layout put off to the next
    // turn, the update it asks for, and the paint.
    static void settle()
    {
        for (int turn = 0; turn < 3; ++turn)
            QApplication::processEvents();
    }

    // Paints what is due and hands over what was recorded since the last call.
    std::vector<SPaint> take()
    {
        settle();
        std::vector<SPaint> taken;
        taken.swap(m_paints);
        return taken;
    }
    static std::vector<SPaint> of(const std::vector<SPaint>& paints, const QWidget* widget)
    {
        std::vector<SPaint> out;
        for (const SPaint& paint : paints) {
            if (paint.widget == widget)
                out.push_back(paint);
        }
        return out;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            m_paints.push_back({watched, static_cast<QPaintEvent*>(event)->region()});
        return false;
    }

private:
    std::vector<QPointer<QWidget>> m_widgets;
    std::vector<SPaint> m_paints;
};

} // namespace vztest
