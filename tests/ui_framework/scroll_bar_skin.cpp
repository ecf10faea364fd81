// The scroll-bar skin: its sheet on the scroll bars under one window, those
// made or moved there later included, and on nothing else.
#include "VZScrollBarSkin.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHeaderView>
#include <QListView>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Wider than any desktop's own bars, so that a bar shows it wears the sheet.
constexpr int kSkinnedExtent = 23;
const char* const kSheet = "QScrollBar:vertical { width: 23px; background: #f0f0f0; }"
                           "QScrollBar:horizontal { height: 23px; background: #f0f0f0; }";

bool styledBySheet(const QWidget* widget)
{
    return widget->style()->inherits("QStyleSheetStyle");
}

bool wears(const QScrollBar* bar)
{
    return bar->styleSheet() == QString::fromLatin1(kSheet);
}

class ScrollBarSkin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(400, 300);
        auto* layout = new QVBoxLayout(&window);
        inner = new QWidget;
        table = new QTableView;
        auto* model = new QStandardItemModel(50, 8, table);
        table->setModel(model);
        layout->addWidget(inner);
        layout->addWidget(table);
        skin = std::make_unique<CVZScrollBarSkin>(&window, QString::fromLatin1(kSheet));
        window.show();
    }
    void TearDown() override { skin.reset(); }

    QWidget window;
    QWidget* inner = nullptr;
    QTableView* table = nullptr;
    std::unique_ptr<CVZScrollBarSkin> skin;
};

TEST_F(ScrollBarSkin, TheWindowsScrollBarsWearTheSheetAndNothingElseIsRestyled)
{
    EXPECT_TRUE(wears(table->verticalScrollBar()));
    EXPECT_TRUE(wears(table->horizontalScrollBar()));
    EXPECT_EQ(table->verticalScrollBar()->sizeHint().width(), kSkinnedExtent) << "the sheet acts";
    EXPECT_EQ(table->horizontalScrollBar()->sizeHint().height(), kSkinnedExtent);
    for (const QWidget* plain : {&window, inner, static_cast<QWidget*>(table), table->viewport(),
                                 static_cast<QWidget*>(table->horizontalHeader())}) {
        SCOPED_TRACE(plain->metaObject()->className());
        EXPECT_TRUE(plain->styleSheet().isEmpty());
        EXPECT_FALSE(styledBySheet(plain)) << "only the bars go through the style-sheet style";
    }
    // A header never shows its bars.
    EXPECT_FALSE(wears(table->horizontalHeader()->verticalScrollBar()));
}

TEST_F(ScrollBarSkin, ScrollBarsThatComeLaterWearItOnlyUnderTheWindow)
{
    struct Case
    {
        const char* what;
        std::function<QAbstractScrollArea*()> make;
        bool skinned;
    };
    std::unique_ptr<QWidget> elsewhere;
    const Case cases[] = {
        {"a list made in the shown window",
         [&]() {
             auto* list = new QListView(inner);
             list->show();
             return list;
         },
         true},
        {"a list in a dialog of the window",
         [&]() {
             auto* dialog = new QDialog(&window);
             auto* list = new QListView(dialog);
             dialog->show();
             return list;
         },
         true},
        {"a list shown on its own, then moved into the window",
         [&]() {
             auto* list = new QListView;
             list->show();
             list->setParent(inner);
             list->show();
             return list;
         },
         true},
        {"a list in a window of its own",
         [&]() {
             elsewhere = std::make_unique<QWidget>();
             auto* list = new QListView(elsewhere.get());
             elsewhere->show();
             return list;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QAbstractScrollArea* area = c.make();
        EXPECT_EQ(wears(area->verticalScrollBar()), c.skinned);
        EXPECT_EQ(wears(area->horizontalScrollBar()), c.skinned);
        EXPECT_EQ(area->verticalScrollBar()->sizeHint().width() == kSkinnedExtent, c.skinned);
        EXPECT_FALSE(styledBySheet(area));
    }
}

TEST_F(ScrollBarSkin, ABarTurnedOffWearsTheSheetOnceItShowsAndAnOwnSheetIsKept)
{
    // Made before the skin, as the window's own areas are: a new area's
    // bars are polished before a policy can be set, and wear the sheet.
    skin.reset();
    auto* edit = new QPlainTextEdit(inner);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->setPlainText(QString(500, QLatin1Char('x')));
    const QString own = QStringLiteral("QScrollBar:vertical { width: 9px; }");
    edit->verticalScrollBar()->setStyleSheet(own);
    skin = std::make_unique<CVZScrollBarSkin>(&window, QString::fromLatin1(kSheet));
    edit->show();
    EXPECT_FALSE(wears(edit->horizontalScrollBar())) << "never shown, left plain";
    EXPECT_EQ(edit->verticalScrollBar()->styleSheet(), own);

    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ASSERT_TRUE(edit->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(wears(edit->horizontalScrollBar()));
    EXPECT_EQ(edit->horizontalScrollBar()->sizeHint().height(), kSkinnedExtent);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(edit->horizontalScrollBar()->height(), kSkinnedExtent) << "the area laid out again";
}

} // namespace
