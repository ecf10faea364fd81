// Pictures named by the service's own relative address are read against the
// address the client uploads to; nothing else turns into a web address.
#include "VZServicePicture.h"

#include <gtest/gtest.h>

namespace service_picture_test {

TEST(ServicePictureAddress, RelativeSourcesResolveOnTheServiceAndNothingElseDoes)
{
    const QString api = QStringLiteral("http://127.0.0.1:8080/api/api.action.php");
    struct Case
    {
        const char* what;
        QString source;
        QString service;
        QString expected;
    };
    const Case cases[] = {
        {"an upload's path", "/upload/1/6_2001.png", api, "http://127.0.0.1:8080/upload/1/6_2001.png"},
        {"a bare name", "6_2001.png", api, QString()},
        {"a path without its root", "upload/2/a.png", api, QString()},
        {"a step out of a folder", "/upload/../etc/passwd", api, QString()},
        {"a query kept", "/upload/1/a.png?v=2", api, "http://127.0.0.1:8080/upload/1/a.png?v=2"},
        {"a name beyond ASCII", QStringLiteral("/upload/3/样品.png"), api,
         "http://127.0.0.1:8080/upload/3/%E6%A0%B7%E5%93%81.png"},
        {"over https", "/upload/1/x.png", "https://files.example.com/api.php",
         "https://files.example.com/upload/1/x.png"},
        {"a web address is no relative one", "http://other.example.com/x.png", api, QString()},
        {"a script", "javascript:alert(1)", api, QString()},
        {"a file address", "file:///etc/passwd", api, QString()},
        {"a drive", "C:/Users/a.png", api, QString()},
        {"a backslash", "\\\\server\\share\\a.png", api, QString()},
        {"another host", "//other.example.com/x.png", api, QString()},
        {"empty", QString(), api, QString()},
        {"no service address", "/upload/1/x.png", QString(), QString()},
        {"a service that is no web address", "/upload/1/x.png", "ftp://files.example.com/", QString()},
        {"a service without host", "/upload/1/x.png", "http:///api.php", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(vzpicture::serviceAddressOf(c.source, c.service).toStdString(), c.expected.toStdString());
    }
}

} // namespace service_picture_test
