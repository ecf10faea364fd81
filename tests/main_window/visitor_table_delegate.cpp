// The visitor table's cell delegate on a shown table of known size: which
// press in the action column emits which action, to the pixel; what each
// visitor state paints; hostile visitor texts drawn as one elided line.
#include "VZDataModule.h"
#include "VZSortFilterProxyVisitorModel.h"
#include "VZTableDelegate.h"
#include "VZTableWidget.h"
#include "VZTableWidgetContent.h"
#include "VZVisitorKinds.h"
#include "VZVisitorTableModel.h"
#include "text_recorder.h"
#include "vztest_hostile_visitors.h"

#include <QApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QTest>
#include <QTextItem>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace table_delegate_tests {
namespace {

const int kActionColumn = 11;
const int kNameColumn = 2;
const int kPageColumn = 8;

struct SVisitorFields
{
    int id;
    int state = VisitorBrowsing;
    int checkFlag = 0;
    bool siteInvite = true;
    int directChat = 0;
    int website = 1;
    std::string name = "visitor";
};

TVZVisitorRefer makeVisitor(const SVisitorFields& fields)
{
    TVZVisitorRefer visitor;
    visitor->setKey(CVZContact::KindVisitor, fields.id);
    visitor->setName(fields.name);
    visitor->setState(fields.state);
    visitor->setCheckedFlag(fields.checkFlag);
    visitor->setSiteInviteEnabled(fields.siteInvite);
    visitor->setDirectChatFlag(fields.directChat);
    visitor->setWebsiteId(fields.website);
    visitor->setPageTitle("Page of " + fields.name);
    return visitor;
}

// The panel shown at a fixed size over a clean store; the table's geometry
// is real, so visualRect gives the cells the delegate paints and hit-tests.
class VisitorTablePanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CVZDataModule::instance()->clear();
        m_panel = std::make_unique<CVZTableWidgetContent>();
        m_panel->resize(1300, 300);
        m_panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_panel.get()));
        connect(&CVZTableWidgetContent::inviteVisitor, m_invited);
        connect(&CVZTableWidgetContent::activeVisitor, m_chatted);
    }
    void TearDown() override
    {
        m_panel.reset();
        CVZDataModule::instance()->clear();
    }

    template <class Signal> void connect(Signal signal, std::vector<int>& into)
    {
        QObject::connect(m_panel.get(), signal, [&into](TVZVisitorRefer v) { into.push_back(v->key().id); });
    }

    TVZVisitorRefer add(const SVisitorFields& fields)
    {
        TVZVisitorRefer visitor = makeVisitor(fields);
        CVZDataModule::instance()->addVisitor(visitor);
        QApplication::processEvents();
        return visitor;
    }

    CVZTableWidget* table() const { return m_panel->table(); }
    // The cell of the visitor's row in a source column, in viewport pixels.
    // The row is scrolled into view first.
    QRect cell(int visitorId, int column) const
    {
        QAbstractItemModel* proxy = table()->model();
        for (int row = 0; row < proxy->rowCount(); ++row) {
            const QModelIndex index = proxy->index(row, column);
            CVZVisitorTableModel* model = m_panel->model();
            if (model->visitorAt(m_panel->proxy()->mapToSource(index))->key().id == visitorId) {
                table()->scrollTo(index);
                return table()->visualRect(index);
            }
        }
        ADD_FAILURE() << "no row for visitor " << visitorId;
        return {};
    }
    void press(QPoint at)
    {
        QTest::mousePress(table()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(table()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    QImage grabTable() const { return table()->viewport()->grab().toImage(); }
    // The text the delegate draws in one cell.
    QString drawnText(int visitorId, int column);

    std::unique_ptr<CVZTableWidgetContent> m_panel;
    std::vector<int> m_invited;
    std::vector<int> m_chatted;
};

// The button places, worked out from the cell's pixel columns and rows
// the way the table lays them out: half = w / 2; the left half starts at
// x1, the right half at (x1 + x2) / 2; a 60 x 18 button is centred on the
// middle of its run and on the middle row (integer division throughout).
QRect expectedButton(int middleX, int middleY)
{
    return QRect(middleX - 29, middleY - 8, 60, 18);
}
struct SPlaces
{
    QRect chat;
    QRect invite;
};
SPlaces expectedPlaces(const QRect& cell, bool twoPlaces)
{
    const int x1 = cell.left(), x2 = cell.left() + cell.width() - 1;
    const int y1 = cell.top(), y2 = cell.top() + cell.height() - 1;
    const int midY = (y1 + y2) / 2;
    if (!twoPlaces)
        return {expectedButton((x1 + x2) / 2, midY), expectedButton((x1 + x2) / 2, midY)};
    const int half = cell.width() / 2;
    const int leftStart = x1, rightStart = (x1 + x2) / 2;
    return {expectedButton((leftStart + leftStart + half - 1) / 2, midY),
            expectedButton((rightStart + rightStart + half - 1) / 2, midY)};
}

std::vector<QPoint> corners(const QRect& r)
{
    return {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()};
}
std::vector<QPoint> justOutside(const QRect& r)
{
    return {r.topLeft() + QPoint(-1, 0),    r.topRight() + QPoint(1, 0),    r.topLeft() + QPoint(0, -1),
            r.bottomRight() + QPoint(0, 1), r.bottomLeft() + QPoint(-1, 0), r.bottomRight() + QPoint(1, 0)};
}

TEST(VisitorTableButtonPlaces, FollowTheCellsPixelColumnsAndRows)
{
    for (const QRect cell : {QRect(0, 0, 125, 25), QRect(907, 50, 125, 25), QRect(10, 3, 124, 24),
                             QRect(1, 1, 61, 19), QRect(300, 200, 200, 40)}) {
        for (bool two : {false, true}) {
            SCOPED_TRACE(QString("%1,%2 %3x%4 two=%5")
                             .arg(cell.x())
                             .arg(cell.y())
                             .arg(cell.width())
                             .arg(cell.height())
                             .arg(two)
                             .toStdString());
            const auto places = CVZTableDelegate::buttonPlaces(cell, two);
            const SPlaces expected = expectedPlaces(cell, two);
            EXPECT_EQ(places.chat, expected.chat);
            EXPECT_EQ(places.invite, expected.invite);
        }
    }
}

// A press at each corner of each button area (inside) and one pixel outside
// each edge, for both check flags and every state, on sites that allow and
// forbid invitations.
TEST_F(VisitorTablePanel, ButtonAreasAnswerPressesToThePixel)
{
    struct Case
    {
        const char* what;
        SVisitorFields visitor;
        bool chatAnswers;
        bool inviteAnswers;
    };
    const std::vector<Case> cases = {
        {"browsing, one place", {1, VisitorBrowsing, 0, true}, false, true},
        {"browsing, two places", {2, VisitorBrowsing, 1, true}, true, true},
        {"browsing, site forbids, one place", {3, VisitorBrowsing, 0, false}, false, false},
        {"browsing, site forbids, two places", {4, VisitorBrowsing, 1, false}, true, false},
        {"offline, one place", {5, VisitorOffline, 0, true}, false, false},
        {"offline, two places: the chat area still answers", {6, VisitorOffline, 1, true}, true, false},
        {"in chat, one place", {7, VisitorChatting, 0, true}, false, false},
        {"in chat, two places", {8, VisitorChatting, 1, true}, true, false},
        {"refused, one place", {9, VisitorRefused, 0, true}, false, false},
        {"refused, two places", {10, VisitorRefused, 1, true}, true, false},
        {"invited, one place", {11, VisitorInvited, 0, true}, false, false},
        {"invited, two places", {12, VisitorInvited, 1, true}, true, false},
        {"direct chat under way does not change the areas", {13, VisitorBrowsing, 1, true, 1}, true, true},
        {"an unknown state", {14, 7, 1, true}, true, false},
    };
    for (const Case& c : cases)
        add(c.visitor);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int id = c.visitor.id;
        const QRect action = cell(id, kActionColumn);
        ASSERT_EQ(action.width(), 125);
        const SPlaces places = expectedPlaces(action, c.visitor.checkFlag == 1);
        const bool sameArea = places.chat == places.invite;
        for (const QPoint& at : corners(places.chat)) {
            m_chatted.clear();
            m_invited.clear();
            press(at);
            EXPECT_EQ(m_chatted, c.chatAnswers ? std::vector<int>{id} : std::vector<int>{})
                << "chat corner " << at.x() << "," << at.y();
            if (!sameArea) {
                EXPECT_TRUE(m_invited.empty());
            }
        }
        for (const QPoint& at : corners(places.invite)) {
            m_chatted.clear();
            m_invited.clear();
            press(at);
            EXPECT_EQ(m_invited, c.inviteAnswers ? std::vector<int>{id} : std::vector<int>{})
                << "invite corner " << at.x() << "," << at.y();
            if (!sameArea) {
                EXPECT_TRUE(m_chatted.empty());
            }
        }
        for (const QRect& area : {places.chat, places.invite}) {
            for (const QPoint& at : justOutside(area)) {
                if (places.chat.contains(at) || places.invite.contains(at))
                    continue;
                m_chatted.clear();
                m_invited.clear();
                press(at);
                EXPECT_TRUE(m_chatted.empty()) << "outside " << at.x() << "," << at.y();
                EXPECT_TRUE(m_invited.empty()) << "outside " << at.x() << "," << at.y();
            }
        }
    }
}

TEST_F(VisitorTablePanel, PressesOutsideTheActionColumnAndKeysAnswerNothing)
{
    add({1, VisitorBrowsing, 1, true});
    const QRect name = cell(1, kNameColumn);
    press(name.center());
    QTest::keyClick(table()->viewport(), Qt::Key_Space);
    QTest::keyClick(table(), Qt::Key_Return);
    EXPECT_TRUE(m_chatted.empty());
    EXPECT_TRUE(m_invited.empty());

    CVZTableDelegate* delegate = table()->tableDelegate();
    const QModelIndex index = table()->model()->index(0, kActionColumn);
    QStyleOptionViewItem option;
    option.rect = cell(1, kActionColumn);
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, Qt::Key_Space, Qt::NoModifier, " ");
        EXPECT_FALSE(delegate->editorEvent(&key, table()->model(), option, index));
    }
}

// What the action cell shows, state by state.
TEST(VisitorTableActionLook, ShowsTheStatesTextsAndButtons)
{
    using D = CVZTableDelegate;
    struct Case
    {
        const char* what;
        SVisitorFields visitor;
        QString text;
        QColor textColour;
        bool invite;
        D::EVZButtonLook inviteLook;
        QString inviteText;
        QColor inviteColour;
        bool chat;
    };
    const QColor none;
    const QColor black(Qt::black), red(255, 0, 0), green(0, 128, 0), grey(120, 120, 120);
    const std::vector<Case> cases = {
        {"direct chat, whatever the state",
         {1, VisitorOffline, 1, true, 1},
         "请求对话中",
         QColor(70, 33, 90),
         false,
         D::ButtonNormal,
         "",
         none,
         false},
        {"direct chat in chat",
         {1, VisitorChatting, 0, false, 1},
         "请求对话中",
         QColor(70, 33, 90),
         false,
         D::ButtonNormal,
         "",
         none,
         false},
        {"offline",
         {1, VisitorOffline, 1},
         "离线",
         QColor(140, 140, 140),
         false,
         D::ButtonNormal,
         "",
         none,
         false},
        {"offline, one place",
         {1, VisitorOffline, 0},
         "离线",
         QColor(140, 140, 140),
         false,
         D::ButtonNormal,
         "",
         none,
         false},
        {"in chat", {1, VisitorChatting, 1}, "对话中", red, false, D::ButtonNormal, "", none, false},
        {"browsing", {1, VisitorBrowsing, 1, true}, "", none, true, D::ButtonNormal, "邀请", black, true},
        {"browsing, one place",
         {1, VisitorBrowsing, 0, true},
         "",
         none,
         true,
         D::ButtonNormal,
         "邀请",
         black,
         false},
        {"browsing, forbidden",
         {1, VisitorBrowsing, 1, false},
         "",
         none,
         true,
         D::ButtonDisabled,
         "禁止邀请",
         grey,
         true},
        {"refused", {1, VisitorRefused, 1, true}, "", none, true, D::ButtonDisabled, "已拒绝", red, true},
        {"refused, forbidden, one place",
         {1, VisitorRefused, 0, false},
         "",
         none,
         true,
         D::ButtonDisabled,
         "禁止邀请",
         grey,
         false},
        {"invited", {1, VisitorInvited, 0, true}, "", none, true, D::ButtonDisabled, "已邀请", green, false},
        {"invited, forbidden",
         {1, VisitorInvited, 1, false},
         "",
         none,
         true,
         D::ButtonDisabled,
         "禁止邀请",
         grey,
         true},
        {"unknown state", {1, 9, 1, true}, "", none, false, D::ButtonNormal, "", none, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TVZVisitorRefer visitor = makeVisitor(c.visitor);
        const D::SVZActionLook look = D::actionLook(*visitor);
        EXPECT_EQ(look.text, c.text);
        if (!c.text.isEmpty()) {
            EXPECT_EQ(look.textColour, c.textColour);
        }
        EXPECT_EQ(look.inviteButton, c.invite);
        if (c.invite) {
            EXPECT_EQ(look.inviteLook, c.inviteLook);
            EXPECT_EQ(look.inviteText, c.inviteText);
            EXPECT_EQ(look.inviteColour, c.inviteColour);
        }
        EXPECT_EQ(look.chatButton, c.chat);
    }
}

bool near(QRgb pixel, const QColor& colour, int slack = 6)
{
    return std::abs(qRed(pixel) - colour.red()) <= slack &&
           std::abs(qGreen(pixel) - colour.green()) <= slack &&
           std::abs(qBlue(pixel) - colour.blue()) <= slack;
}

// Whether some pixel of the area is drawn mostly in the colour (text is
// antialiased, so the test looks for its darkest, fullest strokes).
template <class Pred> bool anyPixel(const QImage& image, const QRect& area, Pred pred)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (pred(image.pixel(x, y)))
                return true;
    return false;
}

bool reddish(QRgb p)
{
    return qRed(p) > 200 && qGreen(p) < 90 && qBlue(p) < 90;
}
bool greenish(QRgb p)
{
    return qGreen(p) > 90 && qRed(p) < 60 && qBlue(p) < 60;
}
bool darkText(QRgb p)
{
    return qRed(p) < 80 && qGreen(p) < 80 && qBlue(p) < 80;
}
bool greyText(QRgb p)
{
    return qRed(p) < 190 && std::abs(qRed(p) - qGreen(p)) < 10 && std::abs(qRed(p) - qBlue(p)) < 10;
}
bool purplish(QRgb p)
{
    return qRed(p) < 140 && qBlue(p) < 170 && qGreen(p) + 25 < qRed(p) && qGreen(p) + 25 < qBlue(p);
}

// The buttons' borders, fills and text colours at known pixels of a
// rendered table, and the texts that stand alone.
TEST_F(VisitorTablePanel, EachStatePaintsItsButtonsAndTexts)
{
    const QColor normalBorder(65, 130, 175), disabledBorder(160, 160, 160), disabledFill(242, 242, 242);
    const QColor gradientTop(226, 224, 254);
    add({1, VisitorBrowsing, 1, true});
    add({2, VisitorRefused, 0, true});
    add({3, VisitorInvited, 1, true});
    add({4, VisitorBrowsing, 0, false});
    add({5, VisitorOffline, 1, true});
    add({6, VisitorChatting, 0, true});
    add({7, VisitorBrowsing, 1, true, 1});
    const QImage image = grabTable();

    const auto checkButton = [&](int id, bool two, bool invitePlace, const QColor& border, const QColor& fill,
                                 bool (*textPred)(QRgb)) {
        const SPlaces places = expectedPlaces(cell(id, kActionColumn), two);
        const QRect button = invitePlace ? places.invite : places.chat;
        for (const QPoint& corner : corners(button))
            EXPECT_TRUE(near(image.pixel(corner), border, 2)) << "corner " << corner.x() << "," << corner.y();
        EXPECT_TRUE(near(image.pixel(button.topLeft() + QPoint(2, 1)), fill, 8));
        for (const QPoint& out : {button.topLeft() - QPoint(1, 0), button.bottomRight() + QPoint(1, 0)}) {
            EXPECT_FALSE(near(image.pixel(out), border, 2)) << "outside " << out.x() << "," << out.y();
        }
        EXPECT_TRUE(anyPixel(image, button.adjusted(2, 2, -2, -2), textPred));
    };
    {
        SCOPED_TRACE("browsing, two places: 对话 left, 邀请 right, both normal");
        checkButton(1, true, false, normalBorder, gradientTop, darkText);
        checkButton(1, true, true, normalBorder, gradientTop, darkText);
    }
    {
        SCOPED_TRACE("refused: one disabled button, red text");
        checkButton(2, false, true, disabledBorder, disabledFill, reddish);
    }
    {
        SCOPED_TRACE("invited: disabled green 已邀请 on the right, 对话 on the left");
        checkButton(3, true, true, disabledBorder, disabledFill, greenish);
        checkButton(3, true, false, normalBorder, gradientTop, darkText);
    }
    {
        SCOPED_TRACE("site forbids invitations: a grey disabled button");
        checkButton(4, false, true, disabledBorder, disabledFill, greyText);
        const QRect button = expectedPlaces(cell(4, kActionColumn), false).invite;
        EXPECT_FALSE(anyPixel(image, button, darkText));
    }
    const auto noButton = [&](int id, bool (*textPred)(QRgb)) {
        const QRect action = cell(id, kActionColumn);
        EXPECT_FALSE(anyPixel(image, action, [&](QRgb p) { return near(p, normalBorder, 2); }));
        EXPECT_TRUE(anyPixel(image, action, textPred));
    };
    {
        SCOPED_TRACE("offline: grey text, no button");
        noButton(5, greyText);
    }
    {
        SCOPED_TRACE("in chat: red text, no button");
        noButton(6, reddish);
    }
    {
        SCOPED_TRACE("direct chat: purple text, no button");
        noButton(7, purplish);
    }
}

TEST_F(VisitorTablePanel, ASelectedRowIsFilledBehindItsCells)
{
    add({1, VisitorOffline, 0});
    add({2, VisitorOffline, 0});
    table()->selectRow(0);
    QApplication::processEvents();
    const QImage image = grabTable();
    const QRect selected = table()->visualRect(table()->model()->index(0, 3));
    const QRect other = table()->visualRect(table()->model()->index(1, 3));
    EXPECT_EQ(QColor(image.pixel(selected.topLeft() + QPoint(1, 1))), QColor(155, 213, 254));
    EXPECT_NE(QColor(image.pixel(other.topLeft() + QPoint(1, 1))), QColor(155, 213, 254));
}

using vztest::CTextRecorder;

QString VisitorTablePanel::drawnText(int visitorId, int column)
{
    CTextRecorder device(table()->viewport()->size());
    {
        QPainter painter(&device);
        painter.setFont(table()->font());
        QStyleOptionViewItem option;
        option.rect = cell(visitorId, column);
        table()->tableDelegate()->paint(&painter, option, table()->indexAt(option.rect.center()));
    }
    return device.joined();
}

// Every hostile text of the shared table, in every text column: drawn as
// text on one line (one baseline inside the row), elided at the right inside
// the cell, without control characters, line breaks or bidirectional
// controls, and with markup, placeholders and "&" as written.
TEST_F(VisitorTablePanel, HostileTextsDrawAsOneElidedLineInsideTheirCell)
{
    const auto& texts = vztest::hostileTexts();
    const std::vector<TVZVisitorRefer> visitors = vztest::hostileVisitors(9000, VisitorBrowsing, 1);
    for (const TVZVisitorRefer& v : visitors)
        CVZDataModule::instance()->addVisitor(v);
    QApplication::processEvents();
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i].what);
        const int id = visitors[i]->key().id;
        for (int column : {kNameColumn, 4, 7, kPageColumn}) {
            SCOPED_TRACE("column " + std::to_string(column));
            const QRect rect = cell(id, column);
            CTextRecorder recorder(table()->viewport()->size());
            {
                QPainter painter(&recorder);
                painter.setFont(table()->font());
                QStyleOptionViewItem option;
                option.rect = rect;
                option.font = table()->font();
                table()->tableDelegate()->paint(&painter, option, table()->indexAt(rect.center()));
            }
            const QString drawn = recorder.joined();
            if (texts[i].text.empty()) {
                continue; // the model's own texts for an empty one
            }
            ASSERT_FALSE(recorder.items().empty());
            for (QChar ch : drawn) {
                EXPECT_FALSE(ch.category() == QChar::Other_Control) << "control character " << ch.unicode();
                EXPECT_FALSE(ch == QChar::LineSeparator || ch == QChar::ParagraphSeparator);
                EXPECT_FALSE((ch.unicode() >= 0x202A && ch.unicode() <= 0x202E) ||
                             (ch.unicode() >= 0x2066 && ch.unicode() <= 0x2069))
                    << "bidirectional control " << ch.unicode();
            }
            for (const auto& item : recorder.items()) {
                EXPECT_GE(item.at.x(), rect.left()) << drawn.toStdString();
                EXPECT_LE(item.at.x() + item.width, rect.left() + rect.width()) << drawn.toStdString();
                EXPECT_EQ(item.at.y(), recorder.items().front().at.y()) << "a second line";
                EXPECT_GT(item.at.y(), rect.top());
                EXPECT_LE(item.at.y(), rect.bottom());
            }
            if (texts[i].text.size() >= 10000) {
                EXPECT_TRUE(drawn.endsWith(QChar(0x2026))) << "elided";
            }
        }
        const QString name = drawnText(id, kNameColumn);
        const std::string what = texts[i].what;
        if (what == "markup and script") {
            EXPECT_TRUE(name.startsWith("<b>x")) << name.toStdString();
        }
        if (what == "placeholders" || what == "mnemonic markers") {
            EXPECT_TRUE(name.startsWith(QString::fromStdString(texts[i].text).left(5))) << name.toStdString();
        }
        if (what == "right-to-left override") {
            EXPECT_TRUE(name.startsWith("abc")) << name.toStdString();
        }
        // The stored text is kept as it came.
        EXPECT_EQ(CVZDataModule::instance()->visitorByKey({CVZContact::KindVisitor, id})->storedName(),
                  texts[i].text);
    }
}

TEST_F(VisitorTablePanel, ACellNarrowerThanItsTextCutsItWithAnEllipsis)
{
    add({1, VisitorBrowsing, 1, true, 0, 1, "A rather long visitor name that does not fit"});
    const QString drawn = drawnText(1, kNameColumn);
    EXPECT_TRUE(drawn.startsWith("A rather")) << drawn.toStdString();
    EXPECT_TRUE(drawn.endsWith(QChar(0x2026))) << drawn.toStdString();
}

} // namespace
} // namespace table_delegate_tests
