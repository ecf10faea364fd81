// The frequent files panel's tree: what a load shows, in which order, what a
// reload or a clear leaves, and that the rows hold the files' handles.

#include "frequent_files_fixture.h"

#include "vztest_hostile_visitors.h"

#include <QRegularExpression>
#include <QToolTip>

namespace vzfrequentfilestest {
namespace {

using FrequentFilesTree = FrequentFilesTest;

TEST_F(FrequentFilesTree, ShowsTheSitesFoldersInIdOrderWithTheirFilesExpanded)
{
    handler->addFolder(folder(7, 30, "价格表"));
    handler->addFolder(folder(7, 10, "产品手册"));
    handler->addFolder(folder(7, 20, "产品手册"));
    handler->addFolder(folder(8, 15, "other site"));
    handler->addFile(file(7, 10, 102, "b.pdf"));
    handler->addFile(file(7, 10, 101, "a.pdf"));
    handler->addFile(file(7, 30, 103, "prices.xlsx"));
    handler->addFile(file(7, 99, 104, "orphan.doc"));
    handler->addFile(file(8, 15, 105, "elsewhere.doc"));

    EXPECT_EQ(widget->loadFrequentFiles(7), 0);

    // Two folders of one name both show, in ascending folder id.
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"产品手册", "产品手册", "价格表"}));
    EXPECT_EQ(fileNames(0), (std::vector<std::string>{"a.pdf", "b.pdf"}));
    EXPECT_TRUE(fileNames(1).empty());
    EXPECT_EQ(fileNames(2), (std::vector<std::string>{"prices.xlsx"}));
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_TRUE(view().isExpanded(folderIndex(r)));
        EXPECT_EQ(folderIndex(r).data(CVZFrequentFileView::RowKindRole).toInt(),
                  CVZFrequentFileView::FolderRow);
    }
    EXPECT_EQ(folderIndex(0).data(CVZFrequentFileView::RowKeyRole).toInt(), 10);
    EXPECT_EQ(folderIndex(1).data(CVZFrequentFileView::RowKeyRole).toInt(), 20);

    const QModelIndex a = fileIndex(0, 0);
    EXPECT_EQ(a.data(CVZFrequentFileView::RowKindRole).toInt(), CVZFrequentFileView::FileRow);
    const TVZFrequentFileRefer held = a.data(CVZFrequentFileView::RowKeyRole).value<TVZFrequentFileRefer>();
    EXPECT_EQ(held.get(), handler->files[7][101].get()) << "the row shares the manager's record";
}

TEST_F(FrequentFilesTree, AFolderOfAnotherSiteDoesNotTakeInAFileOfThisOne)
{
    // The file's folder id exists only on another site: the file stays out,
    // the site's other files still show.
    handler->addFolder(folder(7, 10, "mine"));
    handler->addFolder(folder(8, 20, "theirs"));
    handler->addFile(file(7, 20, 201, "lost.doc"));
    handler->addFile(file(7, 10, 202, "kept.doc"));

    widget->loadFrequentFiles(7);

    EXPECT_EQ(folderNames(), std::vector<std::string>{"mine"});
    EXPECT_EQ(fileNames(0), std::vector<std::string>{"kept.doc"});
}

TEST_F(FrequentFilesTree, EachLoadReplacesTheWholeTreeAndAClearEmptiesIt)
{
    handler->addFolder(folder(7, 10, "seven"));
    handler->addFile(file(7, 10, 101, "seven.doc"));
    handler->addFolder(folder(8, 11, "eight"));
    handler->addFile(file(8, 11, 111, "eight.doc"));

    widget->loadFrequentFiles(7);
    widget->loadFrequentFiles(8);
    EXPECT_EQ(folderNames(), std::vector<std::string>{"eight"});
    EXPECT_EQ(fileNames(0), std::vector<std::string>{"eight.doc"});

    // The same site again is read again: a file added meanwhile shows.
    handler->addFile(file(8, 11, 112, "new.doc"));
    widget->loadFrequentFiles(8);
    EXPECT_EQ(folderNames(), std::vector<std::string>{"eight"});
    EXPECT_EQ(fileNames(0), (std::vector<std::string>{"eight.doc", "new.doc"}));
    EXPECT_EQ(handler->fileReads, 3);
    EXPECT_EQ(handler->folderReads, 3);

    widget->clearFrequentFiles();
    EXPECT_EQ(model().rowCount(), 0);
    EXPECT_EQ(view().findFolderItem(11), nullptr);

    // A site without folders or files gives an empty tree.
    EXPECT_EQ(widget->loadFrequentFiles(9), 0);
    EXPECT_EQ(model().rowCount(), 0);
}

// An empty tab says that it has no files, and says nothing once rows show.
TEST_F(FrequentFilesTree, AnEmptyTreeSaysItHasNoFilesInPlaceOfABlankBox)
{
    // How many pixels of the viewport differ from its blank background.
    const auto inked = [this]() {
        const QImage picture = viewport()->grab().toImage();
        const QRgb blank = picture.pixel(1, 1);
        int count = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x)
                count += picture.pixel(x, y) != blank ? 1 : 0;
        }
        return count;
    };
    showPanel();
    EXPECT_EQ(view().emptyText(), "暂无常用文件");
    EXPECT_GT(inked(), 50) << "the text and its folder are painted";

    handler->addFolder(folder(7, 10, "docs"));
    widget->loadFrequentFiles(7);
    EXPECT_EQ(view().emptyText(), "");
    widget->clearFrequentFiles();
    EXPECT_EQ(view().emptyText(), "暂无常用文件");
}

TEST_F(FrequentFilesTree, RowsReleaseTheirHandlesWhenTheTreeIsCleared)
{
    handler->addFolder(folder(7, 10, "docs"));
    handler->addFile(file(7, 10, 101, "a.doc"));
    const TVZFrequentFileRefer kept = handler->files[7][101];
    const int before = kept.refCount();

    widget->loadFrequentFiles(7);
    EXPECT_EQ(kept.refCount(), before + 1) << "the row holds one reference";
    widget->clearFrequentFiles();
    EXPECT_EQ(kept.refCount(), before);
}

TEST_F(FrequentFilesTree, WithoutAHandlerALoadShowsAnEmptyTree)
{
    handler->addFolder(folder(7, 10, "docs"));
    widget->loadFrequentFiles(7);
    ASSERT_EQ(model().rowCount(), 1);

    widget->setHandlerSource([]() -> IVZOnlineClerkMainDialogHandler* { return nullptr; });
    EXPECT_EQ(widget->loadFrequentFiles(7), 0);
    EXPECT_EQ(model().rowCount(), 0);
}

TEST_F(FrequentFilesTree, OutsideNamesStayAsTheyCameAndTheirTipShowsThemAsText)
{
    showPanel();
    handler->addFolder(folder(7, 10, "<b>folder</b>"));
    int id = 100;
    for (const vztest::SHostileText& hostile : vztest::hostileTexts())
        handler->addFile(file(7, 10, ++id, hostile.text));
    widget->loadFrequentFiles(7);
    view().doItemsLayout();

    EXPECT_EQ(folderNames(), std::vector<std::string>{"<b>folder</b>"});
    ASSERT_EQ(model().item(0)->rowCount(), int(vztest::hostileTexts().size()));
    // The markup row: the tip escapes it, so it shows as written.
    const QModelIndex markup = fileIndex(0, 0);
    EXPECT_EQ(markup.data().toString(), QString::fromUtf8(vztest::hostileTexts()[0].text.c_str()));
    const QPoint at = rowRect(markup).center();
    QHelpEvent tip(QEvent::ToolTip, at, viewport()->mapToGlobal(at));
    QApplication::sendEvent(viewport(), &tip);
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(QToolTip::text().contains("&lt;b&gt;x&lt;/b&gt;")) << QToolTip::text().toStdString();
    EXPECT_FALSE(QToolTip::text().contains("<b>x"));
    QToolTip::hideText();

    // Every hostile name paints without trouble.
    QImage image(widget->size(), QImage::Format_ARGB32);
    widget->render(&image);
}

TEST_F(FrequentFilesTree, AFileRowsTipShowsItsWholeNameAndAFolderGivesNone)
{
    const std::string longName = "一份很长很长的产品说明书，名字比这一栏宽得多，需要省略号_final_v2.pdf";
    handler->addFolder(folder(7, 10, "docs"));
    handler->addFile(file(7, 10, 101, longName));
    showPanel();
    widget->loadFrequentFiles(7);
    view().doItemsLayout();

    const QPoint overFile = rowRect(fileIndex(0, 0)).center();
    QHelpEvent onFile(QEvent::ToolTip, overFile, viewport()->mapToGlobal(overFile));
    EXPECT_TRUE(QApplication::sendEvent(viewport(), &onFile));
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text().remove(QRegularExpression("<[^>]*>")).remove('\n'),
              QString::fromStdString(longName));

    const QPoint overFolder = rowRect(folderIndex(0)).center();
    QHelpEvent onFolder(QEvent::ToolTip, overFolder, viewport()->mapToGlobal(overFolder));
    QApplication::sendEvent(viewport(), &onFolder);
    EXPECT_FALSE(onFolder.isAccepted());
}

} // namespace
} // namespace vzfrequentfilestest
