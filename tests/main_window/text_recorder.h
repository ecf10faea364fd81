#pragma once
// A paint device that keeps the texts a delegate draws and where they start,
// so tests can read what a row shows and check that it stays on one line
// inside its box.

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>

#include <climits>
#include <vector>

namespace vztest {

class CTextRecorder : public QPaintDevice
{
public:
    struct SItem
    {
        QString text;
        QPointF at; // the start of the baseline
        qreal width;
    };

    explicit CTextRecorder(QSize size) : m_size(size), m_engine(this) {}
    QPaintEngine* paintEngine() const override { return const_cast<CEngine*>(&m_engine); }
    const std::vector<SItem>& items() const { return m_items; }
    QString joined() const
    {
        QString all;
        for (const SItem& item : m_items)
            all += item.text;
        return all;
    }
    // The texts that start inside a box, joined.
    QString textIn(const QRect& box) const
    {
        QString all;
        for (const SItem& item : m_items) {
            if (box.contains(item.at.toPoint()))
                all += item.text;
        }
        return all;
    }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return 1 * QPaintDevice::devicePixelRatioFScale();
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        default:
            return 100;
        }
    }

private:
    class CEngine : public QPaintEngine
    {
    public:
        explicit CEngine(CTextRecorder* owner) : QPaintEngine(AllFeatures), m_owner(owner) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        // Lines and shapes are not recorded (the base engine would draw them
        // as polygons, and its polygon calls each other without end).
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF& at, const QTextItem& item) override
        {
            m_owner->m_items.push_back({item.text(), painter()->transform().map(at), item.width()});
        }
        Type type() const override { return User; }

    private:
        CTextRecorder* m_owner;
    };

    QSize m_size;
    CEngine m_engine;
    std::vector<SItem> m_items;
};

} // namespace vztest
