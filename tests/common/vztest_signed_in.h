#pragma once
// The demo clerk of a started simulated service, signed in through the
// headless client: the common start of the end-to-end tests that serve
// visitors. Blocking, with the bounded waits of both helpers.

#include "vztest_headless_client.h"
#include "vztest_service.h"

#include <QJsonObject>
#include <QString>
#include <gtest/gtest.h>

namespace vztest {

struct SignedInClerk
{
    int uid = 0;
    QString host; // of the message server the clerk signed in at
};

// Starts the service and the client "a" with the demo account and waits for
// the message server's sign-in.
inline ::testing::AssertionResult signInDemoClerk(SimulatedService& service, HeadlessClient& client,
                                                  SignedInClerk& clerk)
{
    if (!service.start())
        return ::testing::AssertionFailure() << "service: " << service.error().toStdString();
    const QJsonObject account = service.account();
    clerk.uid = account.value("uid").toInt();
    if (!client.startSignedIn(service.clientEnvironment("a"), account.value("name").toString(),
                              account.value("password").toString()))
        return ::testing::AssertionFailure() << "client: " << client.error().toStdString();
    const QJsonObject signIn = service.waitFor({{"service", "message_server"}, {"kind", "sign_in"}});
    if (signIn.isEmpty())
        return ::testing::AssertionFailure() << "sign-in: " << service.error().toStdString();
    clerk.host = signIn.value("host").toString();
    return ::testing::AssertionSuccess();
}

} // namespace vztest
