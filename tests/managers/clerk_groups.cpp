// The clerk groups of the web sites against the simulated remote API: each
// site's groups with its "未分组" group, shown in the colleague tree, the
// clerks of each group requested; a second fetch renews the groups in place;
// a failed fetch leaves earlier groups alone.

#include "managers_env.h"

#include <gtest/gtest.h>

using managertest::FakeModule;
using managertest::RecordingMainWindow;

namespace {

class ClerkGroups : public managertest::ManagersTest
{
protected:
    void scriptGroups(int site, const QJsonArray& groups, int err = 0)
    {
        service().script(
            "CVZBaseWebSite__checkoutClerkGroupList",
            {reply({{"this", QJsonObject{{"id", site}}}, {"err", err}, {"WebSiteClerkGroup", groups}})});
    }
    void fetch(int site, int count)
    {
        ASSERT_TRUE(managers->clerkGroups().checkoutClerkGroupList(site));
        ASSERT_TRUE(waitForLog(module, "onCheckoutClerkGroupList", count));
    }
    int callsOf(const std::string& method)
    {
        int n = 0;
        for (const std::string& name : methods())
            n += name == method ? 1 : 0;
        return n;
    }
    static QJsonObject group(int id, const char* name, int site)
    {
        return {{"id", id}, {"name", name}, {"websiteid", site}};
    }
};

TEST_F(ClerkGroups, SiteWithoutGroupsStillGetsItsDefaultGroupAndItsUngroupedClerks)
{
    scriptGroups(3, {});
    fetch(3, 1);
    ASSERT_EQ(window.groups.size(), 1u);
    EXPECT_EQ(window.groups[0]->id(), -3);
    EXPECT_EQ(window.groups[0]->websiteId(), 3);
    EXPECT_EQ(window.groups[0]->name(), "未分组");
    ASSERT_TRUE(waitForLog(module, "onCheckoutNoGroupClerkList"));
    EXPECT_EQ(callsOf("CVZBaseWebSite__getNoGroupClerk"), 1);
    EXPECT_EQ(module.codeOf("call checkoutClerkGroupList"), 0);
}

TEST_F(ClerkGroups, SecondFetchRenewsEachGroupInPlaceAndShowsItAgain)
{
    scriptGroups(7, {group(71, "售前", 7)});
    fetch(7, 1);
    ASSERT_EQ(window.groups.size(), 2u);
    const TVZClerkGroupRefer first = window.groups[0];
    EXPECT_EQ(first->id(), 71);

    scriptGroups(7, {group(71, "售前咨询", 7)});
    fetch(7, 2);
    ASSERT_EQ(window.groups.size(), 4u) << "the group and the default group shown again";
    EXPECT_EQ(first->name(), "售前咨询") << "the handle the tree holds sees the new name";
    EXPECT_EQ(managers->clerkGroups().findGroup(71)->name(), "售前咨询");
    EXPECT_EQ(managers->clerkGroups().groups().size(), 2u);
}

TEST_F(ClerkGroups, TwoSitesTwoDefaultGroupsAndAFailedFetchKeepsWhatWasThere)
{
    scriptGroups(3, {group(31, "A", 3)});
    scriptGroups(7, {group(71, "B", 7)});
    fetch(3, 1);
    fetch(7, 2);
    EXPECT_EQ(managers->clerkGroups().findGroup(-3)->websiteId(), 3);
    EXPECT_EQ(managers->clerkGroups().findGroup(-7)->websiteId(), 7);
    EXPECT_EQ(managers->clerkGroups().groups().size(), 4u);

    const size_t shown = window.groups.size();
    scriptGroups(3, {group(31, "renamed", 3)}, 1);
    fetch(3, 3);
    EXPECT_EQ(module.codeOf("onCheckoutClerkGroupList"), 1);
    EXPECT_EQ(window.groups.size(), shown);
    EXPECT_EQ(managers->clerkGroups().findGroup(31)->name(), "A");
    EXPECT_EQ(managers->clerkGroups().groups().size(), 4u);
}

} // namespace
