// The sign-up page's script bridge: given only to the configured https
// sign-up origin, with only the page's three calls, and what it passes on is
// checked.
#include "VZRegisterBridge.h"
#include "VZRegisterWidget.h"
#include "pages_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QWebElement>

namespace {

using pagestest::PageServer;

// Tries every call of the bridge, from the page and from its parent.
const char* const kHostileScript =
    "<script>"
    "function hit(w){try{w.objectWin.copyClerkCode('stolen')}catch(e){}"
    "try{w.objectWin.openLoginWindow('evil','pw')}catch(e){}"
    "try{w.objectWin.exitRegisterWindow()}catch(e){}}"
    "hit(window);try{hit(window.parent)}catch(e){}try{hit(window.top)}catch(e){}"
    "</script>";

class BridgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tls.isValid());
        ASSERT_TRUE(signUp.start(tls.path()));
        ASSERT_TRUE(elsewhere.start(tls.path()));
        ASSERT_TRUE(plain.start());
        setHttpCaFile(tls.filePath(QStringLiteral("ca.pem")).toStdString());
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        widget = new CVZRegisterWidget();
        accounts = std::make_unique<QSignalSpy>(widget.data(), &CVZRegisterWidget::signalRegisterAccount);
    }
    void TearDown() override
    {
        delete widget.data();
        setHttpCaFile("");
    }

    bool load(const QUrl& url)
    {
        bool ok = false;
        return pagestest::loadAndWait(
                   *widget->page(), [&] { widget->load(QString::fromLatin1(url.toEncoded())); }, &ok) &&
               ok;
    }
    bool navigate(const QUrl& url)
    {
        bool ok = false;
        return pagestest::loadAndWait(
                   *widget->page(), [&] { widget->page()->openAddress(url); }, &ok) &&
               ok;
    }
    QString js(const QString& script) { return pagestest::evaluate(widget->page()->mainFrame(), script); }
    bool hasBridge() { return js(QStringLiteral("typeof window.objectWin")) == QStringLiteral("object"); }
    int bridgeCalls() const { return widget && widget->bridge() ? widget->bridge()->callCount() : 0; }
    void expectUntouched(const char* what)
    {
        EXPECT_EQ(bridgeCalls(), 0) << what;
        EXPECT_EQ(accounts->count(), 0) << what;
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before")) << what;
        EXPECT_FALSE(widget.isNull()) << what;
    }

    QTemporaryDir tls;
    PageServer signUp;
    PageServer elsewhere;
    PageServer plain;
    QPointer<CVZRegisterWidget> widget;
    std::unique_ptr<QSignalSpy> accounts;
};

TEST_F(BridgeTest, TheSignUpOriginGetsOnlyThePagesThreeCalls)
{
    ASSERT_TRUE(load(signUp.page(QStringLiteral("<p>注册</p>"))));
    ASSERT_TRUE(hasBridge());
    const QString members =
        js(QStringLiteral("var n=[];for(var k in window.objectWin)n.push(k);n.sort().join(',')"));
    for (const char* hidden : {"close", "show", "setGeometry", "signalRegisterAccount", "addObjectToJs",
                               "openLoginWindowInternal", "windowTitle"})
        EXPECT_FALSE(members.split(',').contains(QString::fromLatin1(hidden))) << members.toStdString();
    EXPECT_TRUE(members.contains(QStringLiteral("copyClerkCode"))) << members.toStdString();

    js(QStringLiteral("objectWin.copyClerkCode('KF-2046')"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("KF-2046"));
    js(QStringLiteral("objectWin.copyClerkCode('')"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("KF-2046"))
        << "an empty code copies nothing";

    // Outside input: a line break or an endless text is refused, the window stays.
    js(QStringLiteral("objectWin.openLoginWindow('a\\nb','pw')"));
    js(QStringLiteral("objectWin.openLoginWindow(new Array(2000).join('x'),'pw')"));
    EXPECT_EQ(accounts->count(), 0);
    ASSERT_FALSE(widget.isNull());

    js(QStringLiteral("objectWin.openLoginWindow('alice@demo.example','')"));
    ASSERT_EQ(accounts->count(), 1);
    EXPECT_EQ(accounts->first().at(0).toString(), QStringLiteral("alice@demo.example"));
    EXPECT_EQ(accounts->first().at(1).toString(), QString());
    EXPECT_TRUE(vztest::pumpUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return widget.isNull();
    })) << "closed and deleted";
}

TEST_F(BridgeTest, NoOtherOriginFrameOrRedirectTargetGetsTheBridge)
{
    const QString hostile = QString::fromLatin1(kHostileScript);
    // The configured page is the only one with the bridge; leaving it takes
    // the bridge away.
    ASSERT_TRUE(load(signUp.page(QStringLiteral("<p>注册</p>"))));
    ASSERT_TRUE(hasBridge());

    struct Case
    {
        const char* what;
        QUrl page;
    };
    const std::vector<Case> cases = {
        {"lookalike host", signUp.page(hostile, QStringLiteral("localhost"))},
        {"another port", elsewhere.page(hostile)},
        {"plain http on another port", plain.page(hostile)},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(navigate(c.page)) << c.what;
        EXPECT_FALSE(hasBridge()) << c.what;
        expectUntouched(c.what);
    }

    // A frame from elsewhere inside the sign-up page: none for the frame,
    // and the page's own bridge is out of its reach.
    const QUrl inner = elsewhere.page(hostile + QStringLiteral("<p id='inner'>i</p>"));
    const QUrl outer =
        signUp.page(QStringLiteral("<iframe src='%1'></iframe>").arg(QString::fromLatin1(inner.toEncoded())));
    ASSERT_TRUE(navigate(outer));
    ASSERT_TRUE(vztest::pumpUntil(
        [&] {
            const auto children = widget->page()->mainFrame()->childFrames();
            return !children.isEmpty() &&
                   children.first()->findFirstElement(QStringLiteral("#inner")).isNull() == false;
        },
        pagestest::kLoadTimeoutMs));
    QWebFrame* child = widget->page()->mainFrame()->childFrames().first();
    EXPECT_EQ(pagestest::evaluate(child, QStringLiteral("typeof window.objectWin")),
              QStringLiteral("undefined"));
    expectUntouched("frame from elsewhere");
}

TEST_F(BridgeTest, AnHttpSignUpAddressGetsNoBridge)
{
    ASSERT_TRUE(load(plain.page(QString::fromLatin1(kHostileScript))));
    EXPECT_FALSE(hasBridge());
    expectUntouched("http sign-up address");
}

TEST_F(BridgeTest, ARedirectFromTheSignUpOriginToAnotherGetsNone)
{
    // The sign-up address answers with a page that sends the frame elsewhere.
    const QUrl target =
        elsewhere.page(QString::fromLatin1(kHostileScript) + QStringLiteral("<p id='there'>t</p>"));
    const QUrl start = signUp.page(QStringLiteral("<script>location.replace('%1')</script>")
                                       .arg(QString::fromLatin1(target.toEncoded())));
    widget->load(QString::fromLatin1(start.toEncoded()));
    ASSERT_TRUE(vztest::pumpUntil(
        [&] { return !widget->page()->mainFrame()->findFirstElement(QStringLiteral("#there")).isNull(); },
        pagestest::kLoadTimeoutMs));
    EXPECT_FALSE(hasBridge());
    expectUntouched("redirect target");
}

} // namespace
