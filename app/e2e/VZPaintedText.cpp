#include "VZPaintedText.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct STextRun
{
    QPointF origin;
    qreal width;
    QString text;
};

// Keeps the text items and draws nothing else. Every feature is claimed so
// that the painter hands text over as text, never as outlines.
class CTextOnlyEngine : public QPaintEngine
{
public:
    CTextOnlyEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & QPaintEngine::DirtyTransform)
            m_transform = state.transform();
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        m_runs.push_back({m_transform.map(p), item.width(), item.text()});
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    Type type() const override { return QPaintEngine::User; }

    const std::vector<STextRun>& runs() const { return m_runs; }

private:
    QTransform m_transform;
    std::vector<STextRun> m_runs;
};

// A device of the view's resolution, so that text is laid out and elided as
// on the screen.
class CTextOnlyDevice : public QPaintDevice
{
public:
    CTextOnlyDevice(const QSize& size, int dpiX, int dpiY) : m_size(size), m_dpiX(dpiX), m_dpiY(dpiY) {}
    ~CTextOnlyDevice() override = default;

    QPaintEngine* paintEngine() const override { return &m_engine; }
    const std::vector<STextRun>& runs() const { return m_engine.runs(); }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return m_size.width() * 254 / (m_dpiX * 10);
        case PdmHeightMM:
            return m_size.height() * 254 / (m_dpiY * 10);
        case PdmNumColors:
            return 1 << 24;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmPhysicalDpiX:
            return m_dpiX;
        case PdmDpiY:
        case PdmPhysicalDpiY:
            return m_dpiY;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize m_size;
    int m_dpiX;
    int m_dpiY;
    mutable CTextOnlyEngine m_engine;
};

bool isDirectionMark(QChar c)
{
    const ushort u = c.unicode();
    return u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

QString withoutDirectionMarks(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (!isDirectionMark(c))
            out += c;
    }
    return out;
}

// Read as the clerk reads: line by line, left to right, whatever the order
// of painting. Runs of one drawn text (split where the font changes) follow
// each other on one baseline; anything else is another text.
QString readRuns(std::vector<STextRun> runs)
{
    std::stable_sort(runs.begin(), runs.end(), [](const STextRun& a, const STextRun& b) {
        if (std::abs(a.origin.y() - b.origin.y()) >= 1.0)
            return a.origin.y() < b.origin.y();
        return a.origin.x() < b.origin.x();
    });
    QString out;
    const STextRun* previous = nullptr;
    for (const STextRun& run : runs) {
        const QString text = withoutDirectionMarks(run.text);
        if (text.isEmpty())
            continue;
        const bool continues = previous != nullptr && std::abs(run.origin.y() - previous->origin.y()) < 1.0 &&
                               std::abs(run.origin.x() - (previous->origin.x() + previous->width)) < 1.5;
        if (!out.isEmpty() && !continues)
            out += ' ';
        out += text;
        previous = &run;
    }
    return out;
}

// The runs a cell's delegate draws; at: the cell's place in the viewport,
// else its own rectangle from (0, 0).
std::vector<STextRun> cellRuns(QAbstractItemView& view, const QModelIndex& index, bool atPlace,
                               QFontMetrics* metrics)
{
    QAbstractItemDelegate* delegate = view.itemDelegate(index);
    if (delegate == nullptr || !index.isValid())
        return {};

    // The options the view itself paints a cell with.
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.widget = &view;
    option.state &= ~QStyle::State_MouseOver;
    option.font = view.font();
    option.fontMetrics = QFontMetrics(option.font);
    option.decorationSize = view.iconSize().isValid()
                                ? view.iconSize()
                                : QSize(view.style()->pixelMetric(QStyle::PM_SmallIconSize),
                                        view.style()->pixelMetric(QStyle::PM_SmallIconSize));
    option.decorationAlignment = Qt::AlignCenter;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.textElideMode = view.textElideMode();
    if (view.selectionModel() != nullptr && view.selectionModel()->isSelected(index))
        option.state |= QStyle::State_Selected;
    QRect rect = view.visualRect(index);
    if (!atPlace) {
        if (auto* table = qobject_cast<QTableView*>(&view))
            rect = QRect(0, 0, table->columnWidth(index.column()), table->rowHeight(index.row()));
        if (rect.isEmpty())
            rect = QRect(QPoint(0, 0), delegate->sizeHint(option, index));
    } else if (rect.isEmpty()) {
        return {};
    }
    option.rect = rect;
    if (metrics != nullptr)
        *metrics = option.fontMetrics;

    const QSize deviceSize = atPlace ? QSize(rect.right() + 1, rect.bottom() + 1) : rect.size();
    CTextOnlyDevice device(deviceSize.expandedTo(QSize(1, 1)), view.logicalDpiX(), view.logicalDpiY());
    {
        QPainter painter(&device);
        painter.setFont(option.font);
        delegate->paint(&painter, option, index);
    }
    return device.runs();
}

} // namespace

namespace vzapp {

QString paintedText(QAbstractItemView& view, const QModelIndex& index)
{
    return readRuns(cellRuns(view, index, false, nullptr));
}

bool paintedTextPoint(QAbstractItemView& view, const QModelIndex& index, const QString& text, QPoint& at)
{
    QFontMetrics metrics(view.font());
    for (const STextRun& run : cellRuns(view, index, true, &metrics)) {
        if (!withoutDirectionMarks(run.text).contains(text))
            continue;
        // The run's baseline is its origin: the middle of its letters lies
        // half their height above it.
        at = QPointF(run.origin.x() + run.width / 2, run.origin.y() - metrics.ascent() / 2.0).toPoint();
        return true;
    }
    return false;
}

QString paintedText(QWidget& widget)
{
    const QSize size = widget.size().expandedTo(QSize(1, 1));
    CTextOnlyDevice device(size, widget.logicalDpiX(), widget.logicalDpiY());
    widget.render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
    return readRuns(device.runs());
}

} // namespace vzapp
