// Party records and plain records: defaults, display names, search matches.
#include "VZRecords.h"
#include "VZReferObject.h"

#include <gtest/gtest.h>

TEST(Records, VisitorDefaultsAndCopies)
{
    CVZVisitor visitor;
    EXPECT_EQ(-1, visitor.websiteId());
    EXPECT_EQ(1, visitor.checkedFlag());
    EXPECT_EQ(1, visitor.identity());
    EXPECT_EQ(0, visitor.state());
    EXPECT_FALSE(visitor.hasVisitRecord());
    EXPECT_EQ("", visitor.remarks());
    EXPECT_FALSE(visitor.key().isValid());

    CVZVisitorInfo info;
    info.setKey(1, 300);
    info.setName("guest 300");
    info.setPageTitle("Prices");
    info.setSiteAutoInviteEnabled(true);
    info.setRemarks("regular");
    const CVZVisitor fromInfo(info);
    EXPECT_EQ(CVZContact::SVZContactKey(1, 300), fromInfo.key());
    EXPECT_EQ("guest 300", fromInfo.name());
    EXPECT_EQ("Prices", fromInfo.pageTitle());
    EXPECT_TRUE(fromInfo.siteAutoInviteEnabled());
    EXPECT_EQ("regular", fromInfo.remarks());
    EXPECT_FALSE(fromInfo.matches("guest")) << "visitors do not filter";
}

TEST(Records, UserDisplayName)
{
    const struct
    {
        const char* realName;
        const char* userName;
        const char* expected;
    } cases[] = {
        {"Li", "li88", "Li(li88)"},
        {"Li", "", "Li(ID:7)"},
        {"", "li88", "li88"},
        {"", "", "ID:7"},
    };
    for (const auto& c : cases) {
        CVZUserInfo user;
        user.setKey(0, 7);
        user.setRealName(c.realName);
        user.setUserName(c.userName);
        EXPECT_EQ(c.expected, user.name());
        EXPECT_EQ(c.expected, static_cast<const CVZContact&>(user).name()) << "virtual";
    }
    CVZUserInfo fresh;
    EXPECT_EQ("ID:-1", fresh.name());
    EXPECT_EQ(0, fresh.companyId());
    fresh.setCompanyId(5);
    EXPECT_EQ(5, fresh.companyId()) << "the user's company id is stored";
}

TEST(Records, ClerkMatches)
{
    CVZClerk clerk;
    clerk.setKey(0, 4711);
    clerk.setNickName("Sunny");
    clerk.setEmail("mailbox@host.example");
    clerk.setJobNumber("JN-042");

    const struct
    {
        const char* text;
        bool expected;
    } cases[] = {
        {"", true},   {"471", true},   {"sunny", true},   {"MAILBOX", true}, {"host", false},
        {"@", false}, {"jn-04", true}, {"cloudy", false}, {"4711x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, clerk.matches(c.text)) << '"' << c.text << '"';

    clerk.setExtraText("Night shift");
    EXPECT_TRUE(clerk.matches("NIGHT"));

    CVZClerk noMail;
    noMail.setEmail("plainname");
    EXPECT_TRUE(noMail.matches("PLAIN")) << "no @: the whole address";
}

TEST(Records, UserMatches)
{
    CVZUserInfo user;
    user.setKey(0, 88);
    user.setUserName("li88");
    user.setEmail("li.wei@corp.example");
    user.setRealName("Wei Li");
    user.setPhone("555-0100");
    for (const char* hit : {"", "88", "LI88", "li.WEI", "wei l"})
        EXPECT_TRUE(user.matches(hit)) << hit;
    for (const char* miss : {"corp", "555", "@"})
        EXPECT_FALSE(user.matches(miss)) << miss;
}

TEST(Records, ClerkResetKeepsTheDisplayName)
{
    CVZClerkInfo clerk;
    EXPECT_EQ(-1, clerk.companyId());
    EXPECT_EQ(-1, clerk.clerkId());
    clerk.setKey(0, 3);
    clerk.setName("Desk 3");
    clerk.setWebsiteId(2);
    clerk.setCompanyId(9);
    clerk.setClerkId(30);
    clerk.setTalkVisitorCount(4);
    clerk.setNickName("n");
    clerk.setJobNumber("j");
    clerk.setEmail("e");
    clerk.setExtraText("x");
    EXPECT_EQ(9, clerk.companyId());

    clerk.reset();
    EXPECT_EQ(CVZContact::SVZContactKey(-1, -1), clerk.key());
    EXPECT_EQ("Desk 3", clerk.name());
    EXPECT_EQ(-1, clerk.websiteId());
    EXPECT_EQ(-1, clerk.companyId());
    EXPECT_EQ(-1, clerk.clerkId());
    EXPECT_EQ(0, clerk.talkVisitorCount());
    EXPECT_EQ("", clerk.nickName() + clerk.jobNumber() + clerk.email() + clerk.extraText());
}

TEST(Records, CompanyIdSettersOfPlainRecordsStoreNothing)
{
    CVZWebsite site;
    site.setCompanyId(5);
    EXPECT_EQ(-1, site.companyId());
    site.setId(12);
    site.setUrl("http://www.example.com");
    site.setInviteEnabled(true);
    site.setAutoInviteTimes(3);
    const CVZWebsite copy = site;
    EXPECT_EQ(12, copy.id());
    EXPECT_EQ("http://www.example.com", copy.url());
    EXPECT_TRUE(copy.inviteEnabled());
    EXPECT_EQ(3, copy.autoInviteTimes());

    CVZClerkGroup group;
    group.setCompanyId(5);
    EXPECT_EQ(-1, group.companyId());
    CVZFrequentFileGroup fileGroup;
    fileGroup.setCompanyId(5);
    EXPECT_EQ(-1, fileGroup.companyId());
    CVZFrequentFile file;
    file.setCompanyId(5);
    EXPECT_EQ(-1, file.companyId());
    EXPECT_EQ(-1, file.groupId());
    CVZProduct product;
    product.setCompanyId(5);
    EXPECT_EQ(0, product.companyId());
}

TEST(Records, ClerkHandleCopiesTheStatus)
{
    TVZClerkRefer plain;
    EXPECT_EQ(0, plain->status());

    CVZClerk clerk;
    clerk.setKey(0, 8);
    clerk.setNickName("Ann");
    clerk.setStatus(2);
    TVZClerkRefer handle(clerk);
    EXPECT_NE(&clerk, handle.get());
    EXPECT_EQ(2, handle->status());
    EXPECT_EQ("Ann", handle->nickName());
    EXPECT_EQ(CVZContact::SVZContactKey(0, 8), handle->key());
}
