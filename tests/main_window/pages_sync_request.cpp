// A page's synchronous request runs on a thread of its own within its bound:
// it carries the page's cookies and body as a request of the page would, its
// answer reads as the page's manager would give it, and a server that never
// answers is given up at the bound as a timed-out request.
#include "VZBoundedSyncRequest.h"
#include "pages_fixture.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <gtest/gtest.h>

#include <memory>

namespace {

class SynchronousRequest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_server.start()); }

    QUrl at(const QString& pathAndQuery) const { return QUrl(m_server.origin() + pathAndQuery); }

    std::unique_ptr<QNetworkReply> run(QNetworkAccessManager::Operation op, const QUrl& url,
                                       QIODevice* body = nullptr, int limitMs = 60000)
    {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::SynchronousRequestAttribute, true);
        if (body != nullptr)
            request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain"));
        return std::unique_ptr<QNetworkReply>(
            vzweb::runSynchronousRequest(&m_manager, op, request, body, limitMs));
    }

    pagestest::PageServer m_server;
    QNetworkAccessManager m_manager;
};

TEST_F(SynchronousRequest, CarriesThePagesCookiesAndBodyAndAnswersFinished)
{
    ASSERT_TRUE(
        m_manager.cookieJar()->setCookiesFromUrl({QNetworkCookie("session", "s1")}, at(QStringLiteral("/"))));
    QBuffer body;
    body.setData("订单=42");
    body.open(QIODevice::ReadOnly);
    const auto reply = run(QNetworkAccessManager::PostOperation, at(QStringLiteral("/echo")), &body);
    ASSERT_TRUE(reply->isFinished());
    EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_EQ(reply->header(QNetworkRequest::ContentTypeHeader).toString(), "application/json");
    const QJsonObject echo = QJsonDocument::fromJson(reply->readAll()).object();
    EXPECT_EQ(echo.value("method").toString(), "POST");
    EXPECT_EQ(QByteArray::fromBase64(echo.value("body").toString().toLatin1()), QByteArray("订单=42"));
    QString cookie;
    for (const QJsonValue& header : echo.value("headers").toArray()) {
        if (header.toArray().at(0).toString().compare("Cookie", Qt::CaseInsensitive) == 0)
            cookie = header.toArray().at(1).toString();
    }
    EXPECT_EQ(cookie, "session=s1");
    EXPECT_EQ(reply->bytesAvailable(), 0);
}

TEST_F(SynchronousRequest, AnAnswerOtherThanSuccessReadsAsTheManagerWouldGiveIt)
{
    const auto reply =
        run(QNetworkAccessManager::GetOperation, at(QStringLiteral("/text?status=404&body=gone")));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
    EXPECT_EQ(reply->error(), QNetworkReply::ContentNotFoundError);
    EXPECT_EQ(reply->readAll(), QByteArray("gone"));
}

TEST_F(SynchronousRequest, AServerThatNeverAnswersIsGivenUpAtTheBound)
{
    // The server holds it for 20 s; the bound is a fraction of that.
    const auto reply = run(QNetworkAccessManager::GetOperation, at(QStringLiteral("/hold?id=never")), nullptr,
                           vzweb::kSynchronousRequestLimitMs);
    ASSERT_TRUE(reply->isFinished());
    EXPECT_EQ(reply->error(), QNetworkReply::TimeoutError);
    EXPECT_FALSE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
    EXPECT_TRUE(reply->readAll().isEmpty());
}

} // namespace
