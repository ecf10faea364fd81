// The user-centre management keeps the signed-in user's record whatever its
// owner does, and a picture that cannot be read raises no event.
#include "VZUserCenterManagement.h"

#include <gtest/gtest.h>

namespace {

TEST(UserCenterManagement, RecordIsKeptWithoutOwnerAndAFailureLeavesItAsItWas)
{
    CVZUserCenterManagement management;
    management.client().setUserId(4321);
    management.onLogin(0, "登录成功。");
    EXPECT_EQ(management.userInfo().key().kind, 0);
    EXPECT_EQ(management.userInfo().key().id, 4321);

    CVZUserInfo info;
    info.setKey(0, 4321);
    info.setUserName("demo");
    info.setCompanyId(77);
    management.onUserInfo(0, 4321, &info, "");
    EXPECT_EQ(management.userInfo().userName(), "demo");
    EXPECT_EQ(management.userInfo().companyId(), 77);

    management.onUserInfo(2, 4321, nullptr, "not signed in");
    EXPECT_EQ(management.userInfo().userName(), "demo");
    management.onLogin(1, "refused");
    EXPECT_EQ(management.userInfo().key().id, 4321);
}

TEST(UserCenterManagement, LoginKeepsAccountDigestAndContext)
{
    CVZUserCenterManagement management;
    // No server address: the client answers at once, and without owner
    // nothing is handed on.
    EXPECT_EQ(management.login("demo", "0123456789abcdef0123456789abcdef", 7), 0);
    EXPECT_EQ(management.userName(), "demo");
    EXPECT_EQ(management.passwordMd5(), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(management.context(), 7);
    EXPECT_EQ(management.getUserInfo(1, 1, 9), 0);
    EXPECT_EQ(management.context(), 9);
}

TEST(UserCenterManagement, PictureThatCannotBeReadIsRefused)
{
    CVZUserCenterManagement management;
    EXPECT_EQ(management.uploadImage("/nonexistent/picture.png", TVZContactRefer()), -1);
}

} // namespace
