#pragma once
// The emoticon picker: a pop-up grid of the emoticon set, ten cells of 32 x 32
// pixels to a row, 33 pixels apart, over a white picture with light grid
// lines. A click on a cell emits the emoticon's symbol. The work area builds
// it once and the chat panel moves, shows and hides it; it reads the set once
// (CVZEmotionSet's loaded flag) and does not follow later changes of the set.
// Widgets are owned by their Qt parents; GUI thread.

#include <QFrame>
#include <QPixmap>
#include <QSize>
#include <QString>

class QLabel;
class QMovie;

// One cell: the emoticon's picture, played while the mouse is over it.
class CVZEmotionLabel : public QFrame
{
    Q_OBJECT
public:
    CVZEmotionLabel(const QString& symbol, const QString& picPath, const QSize& size,
                    QWidget* parent = nullptr);

    const QString& symbol() const { return m_symbol; }
    QMovie* movie() const { return m_movie; }

signals:
    void onClicked(const QString& symbol);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* m_label = nullptr;
    QMovie* m_movie = nullptr; // a child of the cell
    QString m_picPath;
    QString m_symbol;
    QSize m_size;
};

class CVZEmotionWidget : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kColumns = 10;
    static constexpr int kCellSize = 32;
    static constexpr int kPitch = 33; // a cell and one pixel of grid line
    static constexpr int kWidth = 331;
    static constexpr int kHeight = 199;

    explicit CVZEmotionWidget(QWidget* parent = nullptr);

    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    const QPixmap& background() const { return m_background; }

    // The cell index under a point of the picker, and a cell's top left corner.
    static int indexAt(const QPoint& point);
    static QPoint cellCorner(int index);

signals:
    void onEmotionClicked(const QString& symbol);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawBackground();

    int m_columns = kColumns;
    int m_rows = 0;
    QPixmap m_background;
};

CVZEmotionWidget* createEmotionWidget(QWidget* parent);
