// Generated entity classes on their own: members and defaults, XML-RPC
// conversions, copies and signals, list converters and the text dump.

#include "XmlRpcException.h"
#include "clerks/VZBaseClerkInfo.h"
#include "messages/VZBaseClerkGroupMemBerInfo.h"
#include "messages/VZBaseCustomInvite.h"
#include "messages/VZBaseMessages.h"
#include "messages/VZBaseVisitCount.h"
#include "messages/VZBaseWebRecord.h"
#include "records/VZBaseChatRecord.h"
#include "records/VZBaseInviteWdCfg.h"
#include "records/VZBaseVisitorWdCfg.h"
#include "sites/VZBaseFreFileInfo.h"
#include "sites/VZBaseServiceTemp.h"
#include "sites/VZBaseWebSite.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

using XmlRpc::XmlRpcValue;

namespace {

// Member names of a struct value in the order they go on the wire.
template <class E> std::vector<std::string> wireOrder(const E& entity)
{
    const std::string xml = entity.toXml().toXml();
    std::vector<std::string> names;
    for (std::size_t at = xml.find("<name>"); at != std::string::npos; at = xml.find("<name>", at + 1)) {
        const std::size_t end = xml.find("</name>", at);
        names.push_back(xml.substr(at + 6, end - at - 6));
    }
    return names;
}

XmlRpcValue parseValue(const std::string& text)
{
    int offset = 0;
    XmlRpcValue v;
    EXPECT_TRUE(v.fromXml(text, &offset)) << text;
    return v;
}

} // namespace

TEST(RemoteEntity, StructsGoOnTheWireInByteOrderOfTheirKeys)
{
    // Orders as the service lists them; they also pin the transcribed members.
    EXPECT_EQ(wireOrder(vzrpc::CVZBaseWebSite()),
              (std::vector<std::string>{"address", "addtime", "companyid", "id", "lantype", "name", "type"}));
    EXPECT_EQ(wireOrder(vzrpc::CVZBaseChatRecord()),
              (std::vector<std::string>{"clerkid", "contentstr", "date", "employeeid", "endtime", "id",
                                        "starttime", "type", "visitorid", "websiteid"}));
    EXPECT_EQ(wireOrder(vzrpc::CVZBaseMessages()),
              (std::vector<std::string>{"address", "area",    "content",   "createtime",   "email",
                                        "id",      "keyword", "msn",       "name",         "pagetitle",
                                        "pageurl", "qq",      "referrer",  "responsenums", "status",
                                        "tel",     "type",    "visitorid", "wangwang",     "websiteid"}));
    EXPECT_EQ(wireOrder(vzrpc::CVZBaseVisitCount()),
              (std::vector<std::string>{"area1", "area2", "comtimes", "id", "intime", "keyword", "outtime",
                                        "pagename", "recepclerkid", "referece", "type", "visitorid",
                                        "visitorip", "visitpage", "vistimes"}));
    EXPECT_EQ(wireOrder(vzrpc::CVZBaseWebRecord()),
              (std::vector<std::string>{"area1", "area2", "id", "inserttime", "keyword", "keywordusercount",
                                        "outtime", "referece", "type", "visitorid", "visitorip", "webname",
                                        "websiteid", "weburl"}));
    EXPECT_EQ(wireOrder(vzrpc::CVZBaseClerkGroupMemBerInfo()),
              (std::vector<std::string>{"groupid", "groupname", "id", "membernum", "type"}));
    EXPECT_EQ(vzrpc::CVZBaseVisitorWdCfg().toXml().size(), 27);
    EXPECT_EQ(vzrpc::CVZBaseInviteWdCfg().toXml().size(), 20);
    EXPECT_EQ(vzrpc::CVZBaseCustomInvite().toXml().size(), 30);
    EXPECT_EQ(vzrpc::CVZBaseServiceTemp().toXml().size(), 15);
}

TEST(RemoteEntity, ToXmlWritesEveryMemberWithItsTypeAndDefaults)
{
    vzrpc::CVZBaseFreFileInfo file;
    const XmlRpcValue v = file.toXml();
    ASSERT_EQ(v.getType(), XmlRpcValue::TypeStruct);
    EXPECT_EQ(v.toXml(), "<value><struct>"
                         "<member><name>filename</name><value></value></member>"
                         "<member><name>fileurl</name><value></value></member>"
                         "<member><name>fsize</name><value><i4>0</i4></value></member>"
                         "<member><name>ftype</name><value></value></member>"
                         "<member><name>groupid</name><value><i4>0</i4></value></member>"
                         "<member><name>id</name><value><i4>0</i4></value></member>"
                         "<member><name>inidate</name><value><i4>0</i4></value></member>"
                         "<member><name>type</name><value></value></member>"
                         "<member><name>websiteid</name><value><i4>0</i4></value></member>"
                         "</struct></value>");

    // The clerk profile is the one entity whose defaults are not all zero.
    vzrpc::CVZBaseClerkInfo clerk;
    EXPECT_EQ(clerk.ispriority, 1);
    EXPECT_EQ(clerk.allocatetype, 1);
    XmlRpcValue c = clerk.toXml();
    EXPECT_EQ(int(c["ispriority"]), 1);
    EXPECT_EQ(int(c["allocatetype"]), 1);
    EXPECT_EQ(int(c["isshunt"]), 0);
    EXPECT_EQ(c.size(), 28);
    const vzrpc::CVZBaseClerkInfo fromPartial(
        parseValue("<value><struct><member><name>id</name><value><i4>4</i4>"
                   "</value></member></struct></value>"));
    EXPECT_EQ(fromPartial.id, 4);
    EXPECT_EQ(fromPartial.ispriority, 1);
    EXPECT_EQ(fromPartial.allocatetype, 1);
}

TEST(RemoteEntity, FromXmlTakesPresentMembersOnlyAndIgnoresNonStructs)
{
    vzrpc::CVZBaseWebSite site;
    site.id = 12;
    site.address = "http://a";
    // The set of the fields replaced (name is the fourth): an unknown member
    // is none of them.
    EXPECT_EQ(site.fromXml(parseValue(
                  "<value><struct><member><name>name</name><value>Shop</value></member>"
                  "<member><name>unknown</name><value><i4>1</i4></value></member></struct></value>")),
              vzrpc::CVZBaseWebSite::FieldSet(1) << 3);
    EXPECT_EQ(site.name, "Shop");
    EXPECT_EQ(site.id, 12);
    EXPECT_EQ(site.address, "http://a");

    XmlRpcValue array;
    array.setSize(1);
    array[0] = 5;
    for (const XmlRpcValue& notStruct : {XmlRpcValue(7), array, XmlRpcValue(), XmlRpcValue("name")}) {
        vzrpc::CVZBaseWebSite other = site;
        EXPECT_EQ(other.fromXml(notStruct), 0);
        EXPECT_EQ(other.id, 12);
        EXPECT_EQ(other.name, "Shop");
        EXPECT_EQ(other.address, "http://a");
    }

    // Reading never adds members to the caller's value.
    const XmlRpcValue onlyName =
        parseValue("<value><struct><member><name>name</name><value>x</value></member>"
                   "</struct></value>");
    site.fromXml(onlyName);
    EXPECT_EQ(onlyName.size(), 1);
}

TEST(RemoteEntity, WrongTypeRaisesTypeErrorAfterTheMembersBeforeIt)
{
    vzrpc::CVZBaseWebSite site;
    site.id = 1;
    site.name = "old";
    // id is read first (and stored), type second: a string expected, an int found.
    const XmlRpcValue v =
        parseValue("<value><struct><member><name>id</name><value><i4>7</i4></value></member>"
                   "<member><name>type</name><value><i4>5</i4></value></member>"
                   "<member><name>name</name><value>new</value></member></struct></value>");
    try {
        site.fromXml(v);
        FAIL() << "no type error";
    } catch (const XmlRpc::XmlRpcException& e) {
        EXPECT_EQ(e.getMessage(), "type error");
    }
    EXPECT_EQ(site.id, 7);
    EXPECT_EQ(site.name, "old");

    const XmlRpcValue idAsString =
        parseValue("<value><struct><member><name>id</name><value>5</value></member></struct></value>");
    EXPECT_THROW(vzrpc::CVZBaseWebSite{idAsString}, XmlRpc::XmlRpcException);
    EXPECT_THROW(vzrpc::CVZWebSite{idAsString}, XmlRpc::XmlRpcException);
}

TEST(RemoteEntity, CopiesGetFreshSignalsWhileAssignmentSharesTheSlotList)
{
    vzrpc::CVZBaseWebSite source;
    source.id = 3;
    source.name = "a";
    int calls = 0;
    source.signal_checkout.connect([&](vzrpc::CVZBaseWebSite&, int&) { ++calls; });

    vzrpc::CVZBaseWebSite copy(source);
    vzrpc::CVZWebSite derived(source);
    EXPECT_EQ(copy.id, 3);
    EXPECT_EQ(derived.name, "a");
    int err = 0;
    copy.signal_checkout(copy, err);
    derived.signal_checkout(derived, err);
    EXPECT_EQ(calls, 0);
    source.signal_checkout(source, err);
    EXPECT_EQ(calls, 1);

    vzrpc::CVZBaseWebSite assigned;
    assigned = source;
    EXPECT_EQ(assigned.name, "a");
    int laterCalls = 0;
    assigned.signal_checkout.connect([&](vzrpc::CVZBaseWebSite&, int&) { ++laterCalls; });
    source.signal_checkout(source, err);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(laterCalls, 1);

    copy.copyFields(copy);
    EXPECT_EQ(copy.id, 3);

    // Deleting through the base runs the whole destruction (ASan watches).
    std::unique_ptr<vzrpc::CVZBaseWebSite> owned(new vzrpc::CVZWebSite(source));
    EXPECT_EQ(owned->id, 3);
}

TEST(RemoteEntity, ListFromXmlNeedsANonEmptyArray)
{
    XmlRpcValue emptyArray;
    emptyArray.setSize(0);
    const XmlRpcValue structValue = vzrpc::CVZBaseWebSite().toXml();
    for (const XmlRpcValue& v : {XmlRpcValue(), XmlRpcValue(3), structValue, emptyArray})
        EXPECT_TRUE(vzrpc::CVZBaseWebSite::listFromXml(v).empty());

    XmlRpcValue list;
    vzrpc::CVZBaseWebSite a;
    a.id = 1;
    a.name = "one";
    a.toXml(list[0]);
    list[1] = 9; // not a struct: a default element
    vzrpc::CVZBaseWebSite b;
    b.id = 2;
    b.toXml(list[2]);
    const std::vector<vzrpc::CVZBaseWebSite> sites = vzrpc::CVZBaseWebSite::listFromXml(list);
    ASSERT_EQ(sites.size(), 3u);
    EXPECT_EQ(sites[0].id, 1);
    EXPECT_EQ(sites[0].name, "one");
    EXPECT_EQ(sites[1].id, 0);
    EXPECT_EQ(sites[2].id, 2);

    // Clerk elements start from the clerk's own defaults.
    XmlRpcValue clerks;
    clerks[0]["id"] = 5;
    const auto clerkList = vzrpc::CVZBaseClerkInfo::listFromXml(clerks);
    ASSERT_EQ(clerkList.size(), 1u);
    EXPECT_EQ(clerkList[0].ispriority, 1);

    list[1] = XmlRpcValue();
    list[1]["id"] = std::string("5");
    EXPECT_THROW(vzrpc::CVZBaseWebSite::listFromXml(list), XmlRpc::XmlRpcException);
}

TEST(RemoteEntity, ListToXmlIsAlwaysAnArray)
{
    XmlRpcValue out("previous");
    vzrpc::CVZBaseWebSite::listToXml({}, out);
    EXPECT_EQ(out.getType(), XmlRpcValue::TypeArray);
    EXPECT_EQ(out.size(), 0);
    EXPECT_EQ(out.toXml(), "<value><array><data></data></array></value>");

    std::vector<vzrpc::CVZBaseWebSite> sites(2);
    sites[0].id = 4;
    sites[1].name = "b&c";
    const XmlRpcValue v = vzrpc::CVZBaseWebSite::listToXml(sites);
    const auto back = vzrpc::CVZBaseWebSite::listFromXml(v);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].id, 4);
    EXPECT_EQ(back[1].name, "b&c");
}

TEST(RemoteEntity, DumpListsMembersInDeclarationOrder)
{
    vzrpc::CVZBaseWebSite site;
    site.id = 12;
    site.name = "Shop";
    std::ostringstream os;
    os << site;
    EXPECT_EQ(os.str(), "-------------------------------------\n"
                        "id = 12\n"
                        "type = \n"
                        "address = \n"
                        "name = Shop\n"
                        "companyid = 0\n"
                        "addtime = 0\n"
                        "lantype = \n"
                        "-------------------------------------\n");
}
