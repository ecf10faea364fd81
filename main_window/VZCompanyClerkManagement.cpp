#include "VZCompanyClerkManagement.h"

#include "VZHttpRequest.h"
#include "VZLogText.h"
#include "VZTransferClerkListDataModule.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrl>
#include <QtDebug>

namespace {

// Which core a reply was asked for: replies for an earlier one are dropped.
const char* const kGenerationProperty = "kwzkfClerkListGeneration";
// Set on a reply stopped at the size bound.
const char* const kTooLargeProperty = "kwzkfClerkListTooLarge";

} // namespace

CVZCompanyClerkManagement* CVZCompanyClerkManagement::instance()
{
    // Lives as long as the process: built without parent and never deleted.
    static CVZCompanyClerkManagement* management = new CVZCompanyClerkManagement;
    return management;
}

CVZCompanyClerkManagement::CVZCompanyClerkManagement()
{
    m_network = new QNetworkAccessManager(this);
    connect(m_network, &QNetworkAccessManager::finished, this, &CVZCompanyClerkManagement::onFinishedReply);
    m_clerkListModel = new CVZTransferClerkListDataModule(this);
}

SVZCompanyClerkList CVZCompanyClerkManagement::parseClerkList(const QByteArray& body)
{
    return readCompanyClerkList(std::string(body.constData(), static_cast<std::size_t>(body.size())));
}

void CVZCompanyClerkManagement::setHandler(IVZOnlineClerkMainDialogHandler* handler)
{
    if (handler != nullptr && handler == m_handlerCore.handler && m_core == &m_handlerCore) {
        return;
    }
    m_handlerCore.handler = handler;
    setCore(handler != nullptr ? &m_handlerCore : nullptr);
}

void CVZCompanyClerkManagement::setCore(IVZClerkListCore* core)
{
    abandonRequests();
    m_core = core;
}

void CVZCompanyClerkManagement::abandonRequests()
{
    ++m_generation;
    for (QNetworkReply* reply : m_network->findChildren<QNetworkReply*>()) {
        if (reply->isRunning()) {
            reply->abort();
        }
    }
}

void CVZCompanyClerkManagement::requestClerkList()
{
    if (m_network == nullptr) {
        return;
    }
    if (m_core == nullptr) {
        fail(QStringLiteral("no session"), std::string());
        return;
    }
    const std::string address = m_core->clerkListUrl();
    const QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(address), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https")) {
        fail(QStringLiteral("not an http or https address"), address);
        return;
    }
    QNetworkRequest request(url);
    if (scheme == "https") {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        const std::string caFile = httpCaFile();
        if (!caFile.empty()) {
            tls.addCaCertificates(QString::fromStdString(caFile));
        }
        request.setSslConfiguration(tls);
    }
    QNetworkReply* reply = m_network->get(request);
    reply->setProperty(kGenerationProperty, m_generation);
    // Stops a reply that grows past the bound before it is all in memory.
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, reply](qint64, qint64) { onReplyBytes(reply); });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply]() { onReplyBytes(reply); });
}

void CVZCompanyClerkManagement::onReplyBytes(QNetworkReply* reply)
{
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    const qint64 held = reply->bytesAvailable();
    const auto bound = static_cast<qint64>(kMaxReplyBytes);
    if ((announced > bound || held > bound) && reply->isRunning()) {
        reply->setProperty(kTooLargeProperty, true);
        reply->abort();
    }
}

void CVZCompanyClerkManagement::onFinishedReply(QNetworkReply* reply)
{
    if (reply == nullptr) {
        return;
    }
    reply->deleteLater();
    if (reply->property(kGenerationProperty).toInt() != m_generation || m_core == nullptr) {
        return;
    }
    const std::string address = reply->url().toEncoded().toStdString();
    if (reply->property(kTooLargeProperty).toBool()) {
        fail(QStringLiteral("the reply is larger than allowed"), address);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        // Not errorString(): Qt writes the whole address, token and all, into it.
        fail(QStringLiteral("network error %1").arg(static_cast<int>(reply->error())), address);
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299) {
        fail(QStringLiteral("HTTP status %1").arg(status), address);
        return;
    }
    const QByteArray body = reply->read(static_cast<qint64>(kMaxReplyBytes) + 1);
    const SVZCompanyClerkList list = parseClerkList(body);
    switch (list.kind) {
    case SVZCompanyClerkList::Unreadable:
        fail(QStringLiteral("the reply is no readable clerk list"), address);
        return;
    case SVZCompanyClerkList::ServiceError:
        fail(QStringLiteral("service error %1: %2")
                 .arg(list.errorNo)
                 .arg(QString::fromStdString(escapedForLog(list.errorMessage))),
             address);
        return;
    case SVZCompanyClerkList::Empty:
    case SVZCompanyClerkList::Clerks:
        break;
    }
    for (const CVZClerk& clerk : list.clerks) {
        m_core->addOrUpdateClerk(TVZClerkRefer(clerk));
        m_clerkListModel->onAddClerk(TVZClerkRefer(clerk));
    }
    emit clerkListLoaded();
}

void CVZCompanyClerkManagement::fail(const QString& why, const std::string& url)
{
    qWarning().noquote() << "company clerk list not loaded:" << why
                         << QString::fromStdString(escapedForLog(maskUrlSecrets(url)));
    // Queued: the dialog that asked may still be connecting.
    QMetaObject::invokeMethod(this, &CVZCompanyClerkManagement::clerkListFailed, Qt::QueuedConnection);
}
