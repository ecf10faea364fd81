#include "VZBoundedSyncRequest.h"

#include "VZScriptTimeLimit.h"

#include <QBuffer>
#include <QDebug>
#include <QEventLoop>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// How often a request that waits looks whether a way out began.
constexpr int kWayOutLookMs = 100;

// The request's thread uses the page's jar through this one (a jar belongs to
// one manager, and the page's lives on the GUI thread, which waits meanwhile).
class CVZBorrowedCookieJar : public QNetworkCookieJar
{
public:
    explicit CVZBorrowedCookieJar(QNetworkCookieJar* page) : m_page(page) {}

    QList<QNetworkCookie> cookiesForUrl(const QUrl& url) const override
    {
        return m_page != nullptr ? m_page->cookiesForUrl(url) : QList<QNetworkCookie>();
    }
    bool setCookiesFromUrl(const QList<QNetworkCookie>& cookies, const QUrl& url) override
    {
        return m_page != nullptr && m_page->setCookiesFromUrl(cookies, url);
    }

private:
    QNetworkCookieJar* m_page;
};

// What the request's thread brings back.
struct SVZAnswer
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorString;
    QList<QNetworkReply::RawHeaderPair> headers;
    QVariant status;
    QVariant reason;
    QVariant redirect;
    QByteArray body;
    bool timedOut = false;
};

// A reply that is finished from the start, reading from its bytes.
class CVZFinishedReply : public QNetworkReply
{
public:
    CVZFinishedReply(QObject* parent, QNetworkAccessManager::Operation op, const QNetworkRequest& request,
                     const SVZAnswer& answer)
        : QNetworkReply(parent), m_body(answer.body)
    {
        setOperation(op);
        setRequest(request);
        setUrl(request.url());
        for (const RawHeaderPair& header : answer.headers)
            setRawHeader(header.first, header.second);
        if (answer.status.isValid())
            setAttribute(QNetworkRequest::HttpStatusCodeAttribute, answer.status);
        if (answer.reason.isValid())
            setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, answer.reason);
        if (answer.redirect.isValid())
            setAttribute(QNetworkRequest::RedirectionTargetAttribute, answer.redirect);
        if (answer.error != NoError)
            setError(answer.error, answer.errorString);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        setFinished(true);
    }

    void abort() override {}
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        return (m_body.size() - m_offset) + QNetworkReply::bytesAvailable();
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = std::min<qint64>(maxSize, m_body.size() - m_offset);
        if (n <= 0)
            return -1;
        std::memcpy(data, m_body.constData() + m_offset, size_t(n));
        m_offset += n;
        return n;
    }

private:
    QByteArray m_body;
    qint64 m_offset = 0;
};

QNetworkReply* send(QNetworkAccessManager& manager, QNetworkAccessManager::Operation op,
                    const QNetworkRequest& request, QIODevice* data)
{
    switch (op) {
    case QNetworkAccessManager::HeadOperation:
        return manager.head(request);
    case QNetworkAccessManager::GetOperation:
        return manager.get(request);
    case QNetworkAccessManager::PutOperation:
        return manager.put(request, data);
    case QNetworkAccessManager::PostOperation:
        return manager.post(request, data);
    case QNetworkAccessManager::DeleteOperation:
        return manager.deleteResource(request);
    case QNetworkAccessManager::CustomOperation:
        return manager.sendCustomRequest(
            request, request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray(), data);
    case QNetworkAccessManager::UnknownOperation:
        break;
    }
    return nullptr;
}

} // namespace

namespace vzweb {

bool isSynchronousRequest(const QNetworkRequest& request)
{
    return request.attribute(QNetworkRequest::SynchronousRequestAttribute).toBool();
}

QNetworkReply* runSynchronousRequest(QNetworkAccessManager* owner, QNetworkAccessManager::Operation op,
                                     const QNetworkRequest& original, QIODevice* data, int limitMs)
{
    if (limitMs < 0)
        limitMs = std::min(kSynchronousRequestLimitMs, scriptRunTimeLeftMs());
    QNetworkRequest request(original);
    request.setAttribute(QNetworkRequest::SynchronousRequestAttribute, false);
    // The body is read here: its device belongs to the GUI thread.
    const QByteArray body = data != nullptr ? data->readAll() : QByteArray();
    const bool withBody = data != nullptr;
    QNetworkCookieJar* pageJar = owner->cookieJar();

    SVZAnswer answer;
    std::unique_ptr<QThread> thread(QThread::create([&]() {
        QNetworkAccessManager manager;
        manager.setCookieJar(new CVZBorrowedCookieJar(pageJar));
        QBuffer buffer;
        buffer.setData(body);
        buffer.open(QIODevice::ReadOnly);
        QNetworkReply* reply = send(manager, op, request, withBody ? &buffer : nullptr);
        if (reply == nullptr) {
            answer.error = QNetworkReply::ProtocolUnknownError;
            answer.errorString = QStringLiteral("unknown operation");
            return;
        }
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, reply, [&]() {
            answer.timedOut = true;
            reply->abort();
        });
        bound.start(limitMs);
        // A way out does not wait for the page's server.
        QTimer wayOut;
        QObject::connect(&wayOut, &QTimer::timeout, reply, [&]() {
            if (scriptsToStop()) {
                answer.timedOut = true;
                reply->abort();
            }
        });
        wayOut.start(kWayOutLookMs);
        if (!reply->isFinished())
            loop.exec();
        answer.error = reply->error();
        answer.errorString = reply->errorString();
        if (answer.timedOut) {
            answer.error = QNetworkReply::TimeoutError;
            answer.errorString = QStringLiteral("no answer within %1 ms").arg(limitMs);
        } else {
            answer.headers = reply->rawHeaderPairs();
            answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            answer.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute);
            answer.redirect = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
            answer.body = reply->readAll();
        }
        delete reply;
    }));
    thread->start();
    thread->wait();
    if (answer.timedOut)
        qWarning().noquote() << "web page: a synchronous request got no answer within" << limitMs
                             << "ms and was given up, to" << original.url().host();
    return new CVZFinishedReply(owner, op, original, answer);
}

} // namespace vzweb
