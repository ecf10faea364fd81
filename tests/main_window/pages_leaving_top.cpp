// The management page's address holds the session's token: when its own
// script or form sends the top page to another origin, the new page learns
// only the origin it came from, by document.referrer (the getter, its
// original, another realm's) and by the Referer header alike.
#include "VZManagementContent.h"
#include "VZWebPage.h"
#include "pages_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <QWebView>

#include <memory>

using pagestest::PageServer;

// Named: the test programs are unity builds.
namespace pages_leaving_top {

// What the new top page reads as its referrer, by each way its page has; into
// the title as JSON.
const char kReadReferrer[] =
    "<script>"
    "var r = [document.referrer];"
    "r.push(Object.getOwnPropertyDescriptor(Document.prototype, 'referrer').get.call(document));"
    "var c = document.createElement('iframe'); document.documentElement.appendChild(c);"
    "var w = c.contentWindow;"
    "r.push(w.Object.getOwnPropertyDescriptor(w.Document.prototype, 'referrer').get.call(document));"
    "document.title = JSON.stringify(r);"
    "</script>";

// The top page's own way to leave: by location, or a form it makes and sends.
const char kGoScript[] =
    "<p id='desk'>desk</p><script>"
    "function go(way, url, b64) {"
    "  if (way === 'location') { location.href = url; return; }"
    "  var f = document.createElement('form'); f.method = way; f.action = url;"
    "  var i = document.createElement('input'); i.type = 'hidden'; i.name = 'b64'; i.value = b64;"
    "  f.appendChild(i); document.body.appendChild(f); f.submit();"
    "}</script>";

class TopLeavingItsOrigin : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }

    // Shows the top page with the token in its address.
    void showTop()
    {
        QUrl top = server.page(QString::fromLatin1(kGoScript));
        QUrlQuery query(top);
        query.addQueryItem(QStringLiteral("tokenkey"), QStringLiteral("T0KEN-4711"));
        top.setQuery(query);
        content = pagestest::showManagementContent(top);
        ASSERT_NE(content, nullptr) << "the page did not load";
    }

    // The top's script sends it away by way to route on the other origin;
    // the page there has the given body. False when the top did not arrive.
    bool leave(const QString& way, const QString& route, const QString& body)
    {
        const QString b64 = QString::fromLatin1(body.toUtf8().toBase64(QByteArray::Base64UrlEncoding));
        QString url = server.origin(QStringLiteral("localhost")) + route;
        if (way != QStringLiteral("get"))
            url += QStringLiteral("?b64=") + b64;
        QWebFrame* frame = content->page()->mainFrame();
        frame->evaluateJavaScript(QStringLiteral("go('%1', '%2', '%3')").arg(way, url, b64));
        return vztest::pumpUntil(
            [&] {
                return frame->url().host() == QStringLiteral("localhost") &&
                       (!frame->title().isEmpty() ||
                        frame->toPlainText().contains(QStringLiteral("headers")));
            },
            pagestest::kLoadTimeoutMs);
    }

    PageServer server;
    std::unique_ptr<CVZManagementContent> content;
};

TEST_F(TopLeavingItsOrigin, TheNewTopPageReadsOnlyTheOriginItCameFrom)
{
    const QString origin = server.origin() + QStringLiteral("/");
    for (const QString& way : {QStringLiteral("location"), QStringLiteral("get"), QStringLiteral("post")}) {
        SCOPED_TRACE(way.toStdString());
        showTop();
        ASSERT_TRUE(leave(way, QStringLiteral("/html"), QString::fromLatin1(kReadReferrer)));
        const QStringList seen = QJsonDocument::fromJson(content->page()->mainFrame()->title().toUtf8())
                                     .toVariant()
                                     .toStringList();
        ASSERT_EQ(seen.size(), 3) << content->page()->mainFrame()->title().toStdString();
        for (const QString& referrer : seen)
            EXPECT_EQ(referrer, origin);
    }
}

TEST_F(TopLeavingItsOrigin, TheRequestCarriesNoAddressOfTheTop)
{
    for (const QString& way : {QStringLiteral("location"), QStringLiteral("get"), QStringLiteral("post")}) {
        SCOPED_TRACE(way.toStdString());
        showTop();
        ASSERT_TRUE(leave(way, QStringLiteral("/echo"), QString()));
        const QString echoed = content->page()->mainFrame()->toPlainText();
        const QJsonArray headers =
            QJsonDocument::fromJson(echoed.toUtf8()).object().value("headers").toArray();
        ASSERT_FALSE(headers.isEmpty()) << echoed.toStdString();
        EXPECT_FALSE(echoed.contains(QStringLiteral("T0KEN"))) << echoed.toStdString();
        for (const QJsonValue& header : headers) {
            const QJsonArray pair = header.toArray();
            if (pair.at(0).toString().compare(QStringLiteral("Referer"), Qt::CaseInsensitive) == 0) {
                EXPECT_TRUE(pair.at(1).toString().isEmpty() || pair.at(1).toString() == server.origin() + "/")
                    << pair.at(1).toString().toStdString();
            }
        }
    }
}

// The top's own next page, of its own origin, still reads the whole address.
TEST_F(TopLeavingItsOrigin, APageOfTheSameOriginReadsTheWholeAddress)
{
    showTop();
    QWebFrame* frame = content->page()->mainFrame();
    const QString whole = QString::fromLatin1(frame->url().toEncoded());
    const QString b64 =
        QString::fromLatin1(QByteArray(kReadReferrer).toBase64(QByteArray::Base64UrlEncoding));
    frame->evaluateJavaScript(QStringLiteral("go('location', '/html?b64=%1', '')").arg(b64));
    ASSERT_TRUE(vztest::pumpUntil([&] { return !frame->title().isEmpty(); }, pagestest::kLoadTimeoutMs));
    const QStringList seen = QJsonDocument::fromJson(frame->title().toUtf8()).toVariant().toStringList();
    ASSERT_EQ(seen.size(), 3);
    for (const QString& referrer : seen)
        EXPECT_EQ(referrer, whole);
}

} // namespace pages_leaving_top
