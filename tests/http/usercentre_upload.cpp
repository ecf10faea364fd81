// Picture and file uploads: the multipart form as the simulated user centre
// takes it apart, and every result code of the upload events.

#include "VZUserCentreProtocol.h"
#include "VZUserManagementRequests.h"
#include "usercentre_service.h"

#include <gtest/gtest.h>

#include <memory>

using uctest::kToken;

namespace {

class UserCentreUpload : public vztest::SharedServerTest<uctest::UserCentreService>
{
protected:
    void SetUp() override
    {
        ASSERT_NE(s_server, nullptr);
        s_server->reset();
        client.setServerUrl(s_server->apiUrl());
        client.addHandler(&handler);
    }

    void signIn()
    {
        client.login("clerk1", "secret", 1);
        ASSERT_TRUE(handler.waitFor(1));
        ASSERT_EQ(handler.last().code, 0);
        handler.events.clear();
    }

    enum Kind
    {
        Image,
        File
    };
    uctest::UserEvent upload(Kind kind, const std::string& name, const std::string& bytes, void* context)
    {
        handler.events.clear();
        if (kind == Image)
            client.uploadImage(name, bytes.data(), int(bytes.size()), 7, context);
        else
            client.uploadFile(name, bytes.data(), int(bytes.size()), 7, context);
        EXPECT_TRUE(handler.waitFor(1));
        vztest::pumpFor(20);
        EXPECT_EQ(handler.events.size(), 1u);
        return handler.events.empty() ? uctest::UserEvent{} : handler.events.front();
    }

    CVZUserManagementClient client;
    uctest::RecordingHandler handler;
};

QJsonObject part(const QJsonObject& request, int i)
{
    return request.value("parts").toArray().at(i).toObject();
}

QByteArray partData(const QJsonObject& request, int i)
{
    return QByteArray::fromBase64(part(request, i).value("data").toString().toLatin1());
}

} // namespace

TEST_F(UserCentreUpload, PartsGoInOrderWithTheBytesUnchanged)
{
    signIn();
    const std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18);
    for (Kind kind : {Image, File}) {
        int marker = 0;
        const uctest::UserEvent e = upload(kind, "C:\\pics\\a b.png", bytes, &marker);
        EXPECT_EQ(e.kind, kind == Image ? "image" : "file");
        EXPECT_EQ(e.code, VZUC_OK);
        EXPECT_EQ(e.fileName, "C:\\pics\\a b.png");
        EXPECT_EQ(e.filePath.substr(e.filePath.size() - 8), "/a b.png");
        EXPECT_EQ(e.context, &marker);

        const QJsonObject r = s_server->lastRequest();
        EXPECT_TRUE(r.value("content_type").toString().startsWith("multipart/form-data; boundary="));
        EXPECT_TRUE(r.value("expect").isNull()); // no 100-continue round trip
        EXPECT_EQ(r.value("action").toString(), "postimg");
        const QJsonArray parts = r.value("parts").toArray();
        ASSERT_EQ(parts.size(), 6);
        const char* names[] = {"myaction", "key", "mcfgid", "uip", "sign", "uploadfile"};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(part(r, i).value("name").toString(), names[i]);
        EXPECT_NE(partData(r, 0), "postimg");            // enciphered
        EXPECT_EQ(partData(r, 1).toStdString(), kToken); // the token as it is, not URL-encoded
        EXPECT_EQ(partData(r, 2), "1");                  // whatever the caller passed
        EXPECT_EQ(partData(r, 3), "0.0.0.0");
        EXPECT_EQ(partData(r, 4), "");
        EXPECT_TRUE(part(r, 4).value("filename").isNull());
        EXPECT_EQ(part(r, 5).value("filename").toString().toStdString(), "C:\\pics\\a b.png");
        EXPECT_EQ(part(r, 5).value("content_type").toString(), "/image/jpeg");
        EXPECT_EQ(partData(r, 5).toStdString(), bytes);
    }
}

TEST_F(UserCentreUpload, SentAlsoWhenNobodyIsSignedIn)
{
    const uctest::UserEvent e = upload(Image, "x.jpg", "abc", nullptr);
    EXPECT_EQ(e.code, VZUC_REFUSED); // the service refuses the empty key
    EXPECT_EQ(e.filePath, "");
    const QJsonObject r = s_server->lastRequest();
    EXPECT_EQ(partData(r, 1), "");
}

TEST_F(UserCentreUpload, ReplyCodesForBothEvents)
{
    signIn();
    struct Case
    {
        QJsonObject script;
        int code;
    } cases[] = {
        {QJsonObject{{"kind", "xml"}, {"xml", "<data><postimg/></data>"}}, VZUC_NO_FILE_PATH},
        {QJsonObject{{"kind", "xml"}, {"xml", "<data><postimg filepath='/f'/><errorInfo/></data>"}},
         VZUC_REFUSED},
        {QJsonObject{{"kind", "xml"}, {"xml", "<Data><postimg filepath=''/></Data>"}}, VZUC_OK},
        {QJsonObject{{"kind", "xml"}, {"xml", "<data><other/></data>"}}, VZUC_BAD_REPLY},
        {QJsonObject{{"kind", "xml"}, {"xml", "<upload filepath='/f'/>"}}, VZUC_BAD_REPLY},
        {QJsonObject{{"kind", "garbage"}}, VZUC_BAD_REPLY},
        {QJsonObject{{"kind", "status"}, {"status", 500}}, VZUC_TRANSFER_FAILED},
        {QJsonObject{{"kind", "empty"}}, VZUC_TRANSFER_FAILED},
        {QJsonObject{{"kind", "close"}}, VZUC_TRANSFER_FAILED},
    };
    for (Kind kind : {Image, File}) {
        for (const Case& c : cases) {
            s_server->script("postimg", QJsonArray{c.script});
            int marker = 0;
            const uctest::UserEvent e = upload(kind, "n.gif", "GIF89a", &marker);
            EXPECT_EQ(e.code, c.code) << c.script.value("xml").toString().toStdString();
            EXPECT_EQ(e.kind, kind == Image ? "image" : "file");
            EXPECT_EQ(e.fileName, "n.gif");
            EXPECT_EQ(e.context, &marker);
            EXPECT_EQ(e.filePath, "");
        }
    }
}

TEST_F(UserCentreUpload, UnreachableServiceAndCancel)
{
    client.setServerUrl("http://127.0.0.1:" + std::to_string(vztest::unusedPort()) + "/api/api.action.php");
    EXPECT_EQ(upload(File, "f.txt", "text", nullptr).code, VZUC_TRANSFER_FAILED);

    client.setServerUrl(s_server->apiUrl());
    handler.events.clear();
    const std::string bytes(100000, 'z');
    client.uploadFile("big.bin", bytes.data(), int(bytes.size()), 1, nullptr);
    client.cancelAllRequests();
    vztest::pumpFor(300);
    EXPECT_TRUE(handler.events.empty());
}

TEST_F(UserCentreUpload, TheSharedFormHelperBuildsTheSameParts)
{
    // The clerk's file upload builds its form through the same helper.
    signIn();
    class Probe : public CVZHttpAPIRequest
    {
    public:
        explicit Probe(bool& done) : m_done(done) {}
        void onResponse(int code, CVZHttpResponse response) override
        {
            CVZUserCentreReply reply;
            if (reply.check(code, response) == VZUC_OK) {
                reply.decipher(response, userCentreTextKey());
                m_done = reply.parse() && reply.child("postimg");
            }
            delete this;
        }
        void onCancel(int) override { delete this; }

    private:
        bool& m_done;
    };
    bool done = false;
    auto* probe = new Probe(done);
    probe->setUrl(s_server->apiUrl());
    ASSERT_TRUE(
        addUserCentreUploadForm(*probe, client.tokenKey(), userCentreTextKey(), "d.txt", "data", 4, 3));
    client.submitRequest(probe);
    ASSERT_TRUE(vztest::pumpUntil([&] { return done; }, 10000)); // a "postimg" reply came back
    const QJsonObject r = s_server->lastRequest();
    EXPECT_EQ(r.value("action").toString(), "postimg");
    EXPECT_EQ(partData(r, 2), "3");
    EXPECT_EQ(partData(r, 5), "data");
}

TEST_F(UserCentreUpload, NoBufferOrANegativeLengthSendsAnEmptyFile)
{
    signIn();
    for (int length : {64, -5}) {
        handler.events.clear();
        client.uploadImage("e.jpg", length > 0 ? nullptr : "abc", length, 1, nullptr);
        ASSERT_TRUE(handler.waitFor(1));
        EXPECT_EQ(handler.last().code, VZUC_OK);
        EXPECT_EQ(partData(s_server->lastRequest(), 5), "");
    }
}
