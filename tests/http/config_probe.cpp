// The custom-server probes of server.xml edition 100 through the HTTP worker
// pool, against local servers: the candidate that answers "200 OK" becomes the
// remembered custom server.

#include "../foundation/config_test_env.h"
#include "VZHttpRequestAsync.h"
#include "VZServerProbeHttp.h"
#include "vztest_pump.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

namespace {

// Answers every request with one fixed status line and records the request lines.
class StatusServer
{
public:
    explicit StatusServer(const char* statusLine) : m_statusLine(statusLine)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] { onData(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    std::string host() const { return "127.0.0.1:" + std::to_string(m_server.serverPort()); }

    std::vector<std::string> requestLines;

private:
    void onData(QTcpSocket* socket)
    {
        m_pending[socket] += socket->readAll().toStdString();
        const std::string& text = m_pending[socket];
        if (text.find("\r\n\r\n") == std::string::npos)
            return;
        requestLines.push_back(text.substr(0, text.find("\r\n")));
        const std::string reply =
            std::string(m_statusLine) + "\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
        socket->write(reply.data(), static_cast<qint64>(reply.size()));
        socket->disconnectFromHost();
        m_pending.erase(socket);
    }

    const char* m_statusLine;
    QTcpServer m_server;
    std::map<QTcpSocket*, std::string> m_pending;
};

class ServerProbeHttp : public vztest::ConfigTestEnv
{
protected:
    void TearDown() override
    {
        CVZGlobalConfig::setServerProbe(nullptr);
        vztest::ConfigTestEnv::TearDown();
    }

    static bool poolIdle()
    {
        return CVZHttpRequestAsync::freeSlots() == 4 && CVZHttpRequestAsync::waitingCount() == 0;
    }

    CVZServerProbeHttp probe;
};

TEST_F(ServerProbeHttp, TheCandidateAnswering200BecomesTheCustomServer)
{
    StatusServer notFound("HTTP/1.1 404 Not Found");
    StatusServer good("HTTP/1.1 200 OK");
    ASSERT_TRUE(notFound.listen());
    ASSERT_TRUE(good.listen());
    std::string refused;
    {
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        refused = "127.0.0.1:" + std::to_string(closed.serverPort());
    }
    writeFile(program + "server.xml", "<zjserver><ServerEdition>100</ServerEdition><Server>" +
                                          notFound.host() + "</Server><Server>" + good.host() +
                                          "</Server><Server>" + refused + "</Server></zjserver>");
    CVZGlobalConfig::setServerProbe(&probe);
    ASSERT_TRUE(CVZGlobalConfig::loadServerXml());
    EXPECT_EQ(CVZGlobalConfig::apiURL(), "http://" + notFound.host() + "/api/api.action.php");

    ASSERT_TRUE(vztest::pumpUntil([&] { return poolIdle() && !notFound.requestLines.empty(); }, 10000));
    EXPECT_EQ(notFound.requestLines, (std::vector<std::string>{"GET /api/api.action.php HTTP/1.1"}));
    EXPECT_EQ(good.requestLines, (std::vector<std::string>{"GET /api/api.action.php HTTP/1.1"}));
    EXPECT_TRUE(CVZGlobalConfig::hasCustomServer());
    EXPECT_EQ(CVZGlobalConfig::customServer(), good.host());
    EXPECT_EQ(CVZGlobalConfig::apiURL(), "http://" + good.host() + "/api/api.action.php");
    EXPECT_EQ(query(globalDb(), "SELECT ConfigValue FROM TConfig WHERE ConfigName='CustomServer'"),
              (std::vector<std::string>{good.host()}));
}

TEST_F(ServerProbeHttp, NoAnswer200ChangesNothing)
{
    StatusServer first("HTTP/1.1 500 Internal Server Error");
    StatusServer second("HTTP/1.1 302 Found");
    ASSERT_TRUE(first.listen());
    ASSERT_TRUE(second.listen());
    writeFile(program + "server.xml", "<zjserver><ServerEdition>100</ServerEdition><Server>" + first.host() +
                                          "</Server><Server>" + second.host() + "</Server></zjserver>");
    CVZGlobalConfig::setServerProbe(&probe);
    ASSERT_TRUE(CVZGlobalConfig::loadServerXml());
    ASSERT_TRUE(vztest::pumpUntil(
        [&] { return poolIdle() && first.requestLines.size() == 1 && second.requestLines.size() == 1; },
        10000));
    EXPECT_FALSE(CVZGlobalConfig::hasCustomServer());
    EXPECT_FALSE(exists(globalDb())); // nothing saved
}

} // namespace
