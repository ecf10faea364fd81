// The frequent files panel under the mouse: the send and download icons, the
// double click that sends, the delayed single click that opens or closes a
// folder, the icons drawn only on the hovered file row, and a disabled list.

#include "frequent_files_fixture.h"

#include <QPainter>
#include <QToolTip>

namespace vzfrequentfilestest {
namespace {

class FrequentFilesClicks : public FrequentFilesTest
{
protected:
    void SetUp() override
    {
        FrequentFilesTest::SetUp();
        handler->addFolder(folder(7, 10, "产品手册"));
        handler->addFolder(folder(7, 20, "空文件夹"));
        handler->addFile(file(7, 10, 101, "manual.pdf"));
        handler->addFile(file(7, 10, 102, "prices.xlsx"));
        showPanel();
        widget->loadFrequentFiles(7);
        view().doItemsLayout();
    }

    QRect fileRow(int row = 0) { return rowRect(fileIndex(0, row)); }
    QRect folderRow(int row = 0) { return rowRect(folderIndex(row)); }
    QPoint sendIcon(int row = 0) { return CVZFrequentFileDelegate::sendBox(fileRow(row)).center(); }
    QPoint downloadIcon(int row = 0) { return CVZFrequentFileDelegate::downloadBox(fileRow(row)).center(); }
    QPoint fileName(int row = 0) { return CVZFrequentFileDelegate::fileNameBox(fileRow(row)).center(); }
};

TEST_F(FrequentFilesClicks, ThePressOnAnIconSendsOrDownloadsThatFileAtOnce)
{
    press(sendIcon(1));
    EXPECT_EQ(sent, std::vector<int>{102});
    EXPECT_TRUE(downloaded.empty());
    release(sendIcon(1));

    press(downloadIcon(0));
    EXPECT_EQ(downloaded, std::vector<int>{101});
    release(downloadIcon(0));
    EXPECT_EQ(sent, std::vector<int>{102}) << "no second request";

    // The same places on a folder row ask for nothing.
    const QPoint folderSend = CVZFrequentFileDelegate::sendBox(folderRow()).center();
    click(folderSend);
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(downloaded.size(), 1u);
}

TEST_F(FrequentFilesClicks, ADoubleClickOnAFileSendsItOnceAndOnAFolderDoesNothing)
{
    doubleClick(fileName(0));
    EXPECT_EQ(sent, std::vector<int>{101});
    EXPECT_TRUE(downloaded.empty());
    EXPECT_FALSE(view().clickTimerActive()) << "the double click cancels the pending toggle";

    doubleClick(folderRow(0).center());
    clock->advance(CVZFrequentFileView::kClickDelayMs * 2);
    EXPECT_EQ(sent, std::vector<int>{101});
    EXPECT_TRUE(view().isExpanded(folderIndex(0))) << "neither sent nor toggled";
}

TEST_F(FrequentFilesClicks, ADoubleClickOnAnIconAsksOnceForWhatItsPressAskedFor)
{
    // Its press sends; the double click adds no second file notice.
    doubleClick(sendIcon(0));
    EXPECT_EQ(sent, std::vector<int>{101});

    // Its press downloads; the double click must not send the file to the
    // visitor as well.
    doubleClick(downloadIcon(1));
    EXPECT_EQ(downloaded, std::vector<int>{102});
    EXPECT_EQ(sent, std::vector<int>{101});
}

TEST_F(FrequentFilesClicks, ASingleClickTogglesAFolderWhenTheClickTimeIsOver)
{
    const QModelIndex docs = folderIndex(0);
    click(folderRow(0).center());
    EXPECT_TRUE(view().clickTimerActive());
    clock->advance(CVZFrequentFileView::kClickDelayMs - 1);
    EXPECT_TRUE(view().isExpanded(docs));
    clock->advance(1);
    EXPECT_FALSE(view().isExpanded(docs));
    EXPECT_FALSE(view().clickTimerActive());

    // Two clicks more than the click time apart toggle twice.
    click(folderRow(0).center());
    clock->advance(CVZFrequentFileView::kClickDelayMs + 50);
    EXPECT_TRUE(view().isExpanded(docs));
    click(folderRow(0).center());
    clock->advance(CVZFrequentFileView::kClickDelayMs + 50);
    EXPECT_FALSE(view().isExpanded(docs));

    // A click beside the rows toggles nothing.
    view().expandAll();
    click(QPoint(10, viewport()->height() - 5));
    clock->advance(CVZFrequentFileView::kClickDelayMs);
    EXPECT_TRUE(view().isExpanded(docs));
}

TEST_F(FrequentFilesClicks, AReloadBetweenTheClickAndItsToggleLeavesTheNewTreeAlone)
{
    click(folderRow(0).center());
    widget->loadFrequentFiles(7);
    clock->advance(CVZFrequentFileView::kClickDelayMs);
    EXPECT_TRUE(view().isExpanded(folderIndex(0)));
    EXPECT_TRUE(view().isExpanded(folderIndex(1)));
}

TEST_F(FrequentFilesClicks, MovingOverAnIconTellsWhatItDoes)
{
    move(sendIcon(0));
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QString::fromUtf8("发送常用文件"));
    move(downloadIcon(0));
    EXPECT_EQ(QToolTip::text(), QString::fromUtf8("下载常用文件"));
    QToolTip::hideText();
}

// One row painted by the delegate, with or without the pointer over it.
QImage paintedRow(CVZFrequentFileDelegate* delegate, const QModelIndex& index, QStyle::State state)
{
    QImage image(260, CVZFrequentFileDelegate::kRowHeight, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = image.rect();
    option.state = state;
    delegate->paint(&painter, option, index);
    return image;
}

// The pixels of a box that are neither white nor the hover colour.
int inkIn(const QImage& image, const QRect& box)
{
    int ink = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            ink += p != qRgb(255, 255, 255) && p != CVZFrequentFileDelegate::kHoverColour.rgb() ? 1 : 0;
        }
    return ink;
}

TEST_F(FrequentFilesClicks, OnlyTheHoveredFileRowShowsItsIcons)
{
    CVZFrequentFileDelegate* delegate = view().fileDelegate();
    const QStyle::State enabled = QStyle::State_Enabled | QStyle::State_Active;
    const QStyle::State hovered = enabled | QStyle::State_MouseOver;
    const QRect row(0, 0, 260, CVZFrequentFileDelegate::kRowHeight);
    const QRect send = CVZFrequentFileDelegate::sendBox(row);
    const QRect download = CVZFrequentFileDelegate::downloadBox(row);

    const QImage fileHovered = paintedRow(delegate, fileIndex(0, 0), hovered);
    EXPECT_GT(inkIn(fileHovered, send), 0);
    EXPECT_GT(inkIn(fileHovered, download), 0);
    EXPECT_EQ(fileHovered.pixel(row.right() - 2, row.top() + 2), CVZFrequentFileDelegate::kHoverColour.rgb());
    EXPECT_GT(inkIn(fileHovered, CVZFrequentFileDelegate::fileIconBox(row)), 0);

    const QImage fileAtRest = paintedRow(delegate, fileIndex(0, 0), enabled);
    EXPECT_EQ(inkIn(fileAtRest, send), 0);
    EXPECT_EQ(inkIn(fileAtRest, download), 0);

    const QImage folderHovered = paintedRow(delegate, folderIndex(0), hovered);
    EXPECT_EQ(inkIn(folderHovered, send), 0);
    EXPECT_EQ(inkIn(folderHovered, download), 0);
    EXPECT_GT(inkIn(folderHovered, CVZFrequentFileDelegate::folderIconBox(row)), 0);

    // Disabled, the hovered row shows no icons either.
    const QImage fileDisabled = paintedRow(delegate, fileIndex(0, 0), hovered & ~QStyle::State_Enabled);
    EXPECT_EQ(inkIn(fileDisabled, send), 0);

    const QImage selected = paintedRow(delegate, fileIndex(0, 0), enabled | QStyle::State_Selected);
    EXPECT_EQ(selected.pixel(row.right() - 2, row.top() + 2), CVZFrequentFileDelegate::kSelectedColour.rgb());
}

TEST_F(FrequentFilesClicks, ADisabledListSendsNothingUntilItIsEnabledAgain)
{
    widget->setListDisabled(true);
    EXPECT_FALSE(view().isEnabled());
    click(sendIcon(0));
    doubleClick(fileName(1));
    click(folderRow(0).center());
    clock->advance(CVZFrequentFileView::kClickDelayMs);
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(downloaded.empty());
    EXPECT_TRUE(view().isExpanded(folderIndex(0)));

    widget->setListDisabled(false);
    click(sendIcon(0));
    EXPECT_EQ(sent, std::vector<int>{101});
}

TEST_F(FrequentFilesClicks, RowsAreOfTheirFixedHeight)
{
    EXPECT_EQ(fileRow(0).height(), CVZFrequentFileDelegate::kRowHeight);
    EXPECT_EQ(folderRow(1).height(), CVZFrequentFileDelegate::kRowHeight);
}

TEST(FrequentFilesGeometry, EachBoxSpansItsColumnsOverTheRowsFullHeight)
{
    // A row 260 pixels wide from x 10: its right edge is x 269.
    const QRect row(10, 48, 260, CVZFrequentFileDelegate::kRowHeight);
    struct Case
    {
        const char* what;
        QRect box;
        int left;
        int right;
    };
    const Case cases[] = {
        {"folder picture", CVZFrequentFileDelegate::folderIconBox(row), 18, 36},
        {"folder name", CVZFrequentFileDelegate::folderNameBox(row), 39, 269},
        {"file picture", CVZFrequentFileDelegate::fileIconBox(row), 25, 43},
        {"file name", CVZFrequentFileDelegate::fileNameBox(row), 46, 221},
        {"send icon", CVZFrequentFileDelegate::sendBox(row), 229, 240},
        {"download icon", CVZFrequentFileDelegate::downloadBox(row), 248, 259},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.box.left(), c.left);
        EXPECT_EQ(c.box.right(), c.right);
        EXPECT_EQ(c.box.top(), row.top());
        EXPECT_EQ(c.box.bottom(), row.bottom());
    }
}

} // namespace
} // namespace vzfrequentfilestest
