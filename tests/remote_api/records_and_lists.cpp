// Every entity class, derived class and relation record on its own: member
// types as the wire reads them, list converters on arrays, non-arrays and
// wrong member types, derived classes, and the records that differ from the
// common shape (defaults of 1, per-entity member types, masked secrets).

#include "clerks/VZBaseClerkGroupInfo.h"
#include "clerks/VZBaseClerkInfo.h"
#include "clerks/VZBaseVisitorInfo.h"
#include "clerks/VZBasedepartment.h"
#include "clerks/VZBaseemployee.h"
#include "clerks/VZBasemoduleconfig.h"
#include "clerks/VZBasemoduleuser.h"
#include "clerks/VZBaseuser.h"
#include "clerks/VZBaseusersession.h"
#include "messages/VZBaseAllClerkGroupInfo.h"
#include "messages/VZBaseApisession.h"
#include "messages/VZBaseCallBackCount.h"
#include "messages/VZBaseChatRecordDate.h"
#include "messages/VZBaseClerkGroupMemBerInfo.h"
#include "messages/VZBaseClerkService.h"
#include "messages/VZBaseClerkUploadInfo.h"
#include "messages/VZBaseConsultIcon.h"
#include "messages/VZBaseContactItem.h"
#include "messages/VZBaseCustomInvite.h"
#include "messages/VZBaseFreFileGroupMemInfo.h"
#include "messages/VZBaseGroupShowMemInfo.h"
#include "messages/VZBaseInviteRecord.h"
#include "messages/VZBaseLeaveMsgWdCfg.h"
#include "messages/VZBaseMessageResponse.h"
#include "messages/VZBaseMessages.h"
#include "messages/VZBaseMiniWinCfg.h"
#include "messages/VZBaseNoticeClerk.h"
#include "messages/VZBaseQuestionNum.h"
#include "messages/VZBaseRemoveGroupInfo.h"
#include "messages/VZBaseRobotCfg.h"
#include "messages/VZBaseSMSService.h"
#include "messages/VZBaseSessionParam.h"
#include "messages/VZBaseTempWebRecord.h"
#include "messages/VZBaseVisitCount.h"
#include "messages/VZBaseVisitorInfoCount.h"
#include "messages/VZBaseWebHost.h"
#include "messages/VZBaseWebRecord.h"
#include "messages/VZBasekeywordCount.h"
#include "messages/VZBasequeryChatRecord.h"
#include "messages/VZChatRecordChatTypeLink.h"
#include "messages/VZChatRecordWebSiteLink.h"
#include "messages/VZClerkGroupInfoClerkInfoLink.h"
#include "messages/VZClerkGroupInfoWebSiteLink.h"
#include "messages/VZClerkInfoEmployeeLink.h"
#include "messages/VZClerkInfoWebSiteLink.h"
#include "messages/VZCompanyProductsLink.h"
#include "messages/VZCompanyServiceLink.h"
#include "messages/VZCompanyWebSiteLink.h"
#include "messages/VZConsultIconWebSiteLink.h"
#include "messages/VZCustomInviteWebSiteLink.h"
#include "messages/VZFreFileGroupFreFileInfoLink.h"
#include "messages/VZFreFileGroupWebSiteLink.h"
#include "messages/VZFreFileInfoWebSiteLink.h"
#include "messages/VZFrequentPhraseWebSiteLink.h"
#include "messages/VZInviteWdCfgWebSiteLink.h"
#include "messages/VZLeaveMsgWdCfgWebSiteLink.h"
#include "messages/VZMiniWinCfgWebSiteLink.h"
#include "messages/VZProductsVisitorInfoLink.h"
#include "messages/VZQuestionQuestionTypeLink.h"
#include "messages/VZQuestionWebSiteLink.h"
#include "messages/VZRobotCfgWebSiteLink.h"
#include "messages/VZVisitorInfoWebSiteLink.h"
#include "messages/VZVisitorStateWebSiteLink.h"
#include "messages/VZVisitorWdCfgWebSiteLink.h"
#include "records/VZBaseAdvertState.h"
#include "records/VZBaseChatRecord.h"
#include "records/VZBaseChatType.h"
#include "records/VZBaseClerkState.h"
#include "records/VZBaseComment.h"
#include "records/VZBaseCommentCfg.h"
#include "records/VZBaseDealRecord.h"
#include "records/VZBaseInviteWdCfg.h"
#include "records/VZBaseQuestion.h"
#include "records/VZBaseQuestionType.h"
#include "records/VZBaseRecordState.h"
#include "records/VZBaseVisitorSession.h"
#include "records/VZBaseVisitorState.h"
#include "records/VZBaseVisitorWdCfg.h"
#include "sites/VZBaseCompany.h"
#include "sites/VZBaseFreFileGroup.h"
#include "sites/VZBaseFreFileInfo.h"
#include "sites/VZBaseFrequentPhrase.h"
#include "sites/VZBaseProducts.h"
#include "sites/VZBaseProductsFocus.h"
#include "sites/VZBaseService.h"
#include "sites/VZBaseServiceTemp.h"
#include "sites/VZBaseWebSite.h"

#include "XmlRpcException.h"
#include "XmlRpcValue.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

using XmlRpc::XmlRpcValue;

namespace {

template <class... T> struct TypeList
{
};

template <class B, class D> struct Derived
{
    using Base = B;
    using Class = D;
};

template <class... T, class F> void forEachType(TypeList<T...>, F&& f)
{
    (f(static_cast<T*>(nullptr)), ...);
}

using AllEntities = TypeList<
    Derived<vzrpc::CVZBaseWebSite, vzrpc::CVZWebSite>, Derived<vzrpc::CVZBaseService, vzrpc::CVZService>,
    Derived<vzrpc::CVZBaseServiceTemp, vzrpc::CVZServiceTemp>,
    Derived<vzrpc::CVZBaseCompany, vzrpc::CVZCompany>, Derived<vzrpc::CVZBaseProducts, vzrpc::CVZProducts>,
    Derived<vzrpc::CVZBaseProductsFocus, vzrpc::CVZProductsFocus>,
    Derived<vzrpc::CVZBaseFreFileInfo, vzrpc::CVZFreFileInfo>,
    Derived<vzrpc::CVZBaseFreFileGroup, vzrpc::CVZFreFileGroup>,
    Derived<vzrpc::CVZBaseFrequentPhrase, vzrpc::CVZFrequentPhrase>,
    Derived<vzrpc::CVZBaseClerkInfo, vzrpc::CVZClerkInfo>,
    Derived<vzrpc::CVZBaseClerkGroupInfo, vzrpc::CVZClerkGroupInfo>,
    Derived<vzrpc::CVZBaseVisitorInfo, vzrpc::CVZVisitorInfo>,
    Derived<vzrpc::CVZBasedepartment, vzrpc::CVZdepartment>,
    Derived<vzrpc::CVZBaseemployee, vzrpc::CVZemployee>,
    Derived<vzrpc::CVZBasemoduleconfig, vzrpc::CVZmoduleconfig>,
    Derived<vzrpc::CVZBasemoduleuser, vzrpc::CVZmoduleuser>, Derived<vzrpc::CVZBaseuser, vzrpc::CVZuser>,
    Derived<vzrpc::CVZBaseusersession, vzrpc::CVZusersession>,
    Derived<vzrpc::CVZBaseVisitorWdCfg, vzrpc::CVZVisitorWdCfg>,
    Derived<vzrpc::CVZBaseInviteWdCfg, vzrpc::CVZInviteWdCfg>,
    Derived<vzrpc::CVZBaseQuestionType, vzrpc::CVZQuestionType>,
    Derived<vzrpc::CVZBaseQuestion, vzrpc::CVZQuestion>,
    Derived<vzrpc::CVZBaseCommentCfg, vzrpc::CVZCommentCfg>,
    Derived<vzrpc::CVZBaseComment, vzrpc::CVZComment>,
    Derived<vzrpc::CVZBaseChatRecord, vzrpc::CVZChatRecord>,
    Derived<vzrpc::CVZBaseChatType, vzrpc::CVZChatType>,
    Derived<vzrpc::CVZBaseRecordState, vzrpc::CVZRecordState>,
    Derived<vzrpc::CVZBaseDealRecord, vzrpc::CVZDealRecord>,
    Derived<vzrpc::CVZBaseAdvertState, vzrpc::CVZAdvertState>,
    Derived<vzrpc::CVZBaseVisitorState, vzrpc::CVZVisitorState>,
    Derived<vzrpc::CVZBaseVisitorSession, vzrpc::CVZVisitorSession>,
    Derived<vzrpc::CVZBaseClerkState, vzrpc::CVZClerkState>,
    Derived<vzrpc::CVZBaseMessages, vzrpc::CVZMessages>,
    Derived<vzrpc::CVZBaseMessageResponse, vzrpc::CVZMessageResponse>,
    Derived<vzrpc::CVZBaseLeaveMsgWdCfg, vzrpc::CVZLeaveMsgWdCfg>,
    Derived<vzrpc::CVZBaseConsultIcon, vzrpc::CVZConsultIcon>,
    Derived<vzrpc::CVZBaseMiniWinCfg, vzrpc::CVZMiniWinCfg>,
    Derived<vzrpc::CVZBaseRobotCfg, vzrpc::CVZRobotCfg>,
    Derived<vzrpc::CVZBaseCustomInvite, vzrpc::CVZCustomInvite>,
    Derived<vzrpc::CVZBaseVisitCount, vzrpc::CVZVisitCount>,
    Derived<vzrpc::CVZBaseTempWebRecord, vzrpc::CVZTempWebRecord>,
    Derived<vzrpc::CVZBaseWebRecord, vzrpc::CVZWebRecord>,
    Derived<vzrpc::CVZBasekeywordCount, vzrpc::CVZkeywordCount>,
    Derived<vzrpc::CVZBaseClerkUploadInfo, vzrpc::CVZClerkUploadInfo>,
    Derived<vzrpc::CVZBaseClerkGroupMemBerInfo, vzrpc::CVZClerkGroupMemBerInfo>,
    Derived<vzrpc::CVZBaseAllClerkGroupInfo, vzrpc::CVZAllClerkGroupInfo>,
    Derived<vzrpc::CVZBaseFreFileGroupMemInfo, vzrpc::CVZFreFileGroupMemInfo>,
    Derived<vzrpc::CVZBaseChatRecordDate, vzrpc::CVZChatRecordDate>,
    Derived<vzrpc::CVZBasequeryChatRecord, vzrpc::CVZqueryChatRecord>,
    Derived<vzrpc::CVZBaseInviteRecord, vzrpc::CVZInviteRecord>,
    Derived<vzrpc::CVZBaseClerkService, vzrpc::CVZClerkService>,
    Derived<vzrpc::CVZBaseSMSService, vzrpc::CVZSMSService>,
    Derived<vzrpc::CVZBaseSessionParam, vzrpc::CVZSessionParam>,
    Derived<vzrpc::CVZBaseGroupShowMemInfo, vzrpc::CVZGroupShowMemInfo>,
    Derived<vzrpc::CVZBaseRemoveGroupInfo, vzrpc::CVZRemoveGroupInfo>,
    Derived<vzrpc::CVZBaseQuestionNum, vzrpc::CVZQuestionNum>,
    Derived<vzrpc::CVZBaseVisitorInfoCount, vzrpc::CVZVisitorInfoCount>,
    Derived<vzrpc::CVZBaseApisession, vzrpc::CVZApisession>,
    Derived<vzrpc::CVZBaseWebHost, vzrpc::CVZWebHost>,
    Derived<vzrpc::CVZBaseCallBackCount, vzrpc::CVZCallBackCount>,
    Derived<vzrpc::CVZBaseNoticeClerk, vzrpc::CVZNoticeClerk>,
    Derived<vzrpc::CVZBaseContactItem, vzrpc::CVZContactItem>>;
using AllRelations = TypeList<
    vzrpc::SVZCompanyWebSiteLink, vzrpc::SVZCompanyServiceLink, vzrpc::SVZCompanyProductsLink,
    vzrpc::SVZProductsVisitorInfoLink, vzrpc::SVZFreFileInfoWebSiteLink, vzrpc::SVZFreFileGroupWebSiteLink,
    vzrpc::SVZFreFileGroupFreFileInfoLink, vzrpc::SVZFrequentPhraseWebSiteLink,
    vzrpc::SVZClerkInfoWebSiteLink, vzrpc::SVZClerkGroupInfoWebSiteLink,
    vzrpc::SVZClerkGroupInfoClerkInfoLink, vzrpc::SVZVisitorInfoWebSiteLink, vzrpc::SVZClerkInfoEmployeeLink,
    vzrpc::SVZVisitorWdCfgWebSiteLink, vzrpc::SVZInviteWdCfgWebSiteLink, vzrpc::SVZQuestionQuestionTypeLink,
    vzrpc::SVZQuestionWebSiteLink, vzrpc::SVZChatRecordWebSiteLink, vzrpc::SVZChatRecordChatTypeLink,
    vzrpc::SVZVisitorStateWebSiteLink, vzrpc::SVZLeaveMsgWdCfgWebSiteLink, vzrpc::SVZConsultIconWebSiteLink,
    vzrpc::SVZMiniWinCfgWebSiteLink, vzrpc::SVZRobotCfgWebSiteLink, vzrpc::SVZCustomInviteWebSiteLink>;

// Member names of a struct value, in wire order.
std::vector<std::string> keysOf(const XmlRpcValue& value)
{
    std::vector<std::string> keys;
    const std::string text = value.toXml();
    static const std::regex name("<name>([^<]*)</name>");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), name); it != std::sregex_iterator(); ++it)
        keys.push_back((*it)[1]);
    return keys;
}

XmlRpcValue::Type typeOf(XmlRpcValue value, const std::string& key)
{
    return value[key].getType();
}

// A struct with every member of the element set to a value of its own type,
// distinct from the defaults.
XmlRpcValue sampleOf(const XmlRpcValue& defaults)
{
    XmlRpcValue sample;
    int n = 0;
    for (const std::string& key : keysOf(defaults)) {
        ++n;
        if (typeOf(defaults, key) == XmlRpcValue::TypeInt)
            sample[key] = 100 + n;
        else
            sample[key] = "v" + std::to_string(n);
    }
    return sample;
}

XmlRpcValue arrayOf(std::initializer_list<XmlRpcValue> items)
{
    XmlRpcValue array;
    array.setSize(0);
    int i = 0;
    for (const XmlRpcValue& item : items)
        array[i++] = item;
    return array;
}

// The list rule shared by the 87 element types.
template <class E> void checkListConverter(const char* what)
{
    SCOPED_TRACE(what);
    const XmlRpcValue defaults = E().toXml();
    const std::vector<std::string> keys = keysOf(defaults);
    ASSERT_FALSE(keys.empty());
    const XmlRpcValue sample = sampleOf(defaults);
    EXPECT_EQ(E(sample).toXml(), sample) << "every member is read under its own key";

    // Arrays: one element per entry, in order, duplicates kept; a non-struct
    // entry is a default element.
    const std::vector<E> list = E::listFromXml(arrayOf({sample, XmlRpcValue(5), sample}));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].toXml(), sample);
    EXPECT_EQ(list[1].toXml(), defaults);
    EXPECT_EQ(list[2].toXml(), sample);
    EXPECT_EQ(E::listFromXml(E::listToXml(list)).size(), 3u);
    EXPECT_EQ(E::listToXml(E::listFromXml(E::listToXml(list))), E::listToXml(list));

    // Anything but a non-empty array gives nothing.
    for (const XmlRpcValue& notAList : {XmlRpcValue(), XmlRpcValue(3), XmlRpcValue("x"), sample, arrayOf({})})
        EXPECT_TRUE(E::listFromXml(notAList).empty());
    const XmlRpcValue empty = E::listToXml(std::vector<E>());
    EXPECT_EQ(empty.getType(), XmlRpcValue::TypeArray);
    EXPECT_EQ(empty.size(), 0);

    // A member of the wrong type, whichever member, fails the element and the
    // whole list.
    for (const std::string& key : keys) {
        XmlRpcValue wrong;
        if (typeOf(defaults, key) == XmlRpcValue::TypeInt)
            wrong[key] = "7";
        else
            wrong[key] = 7;
        EXPECT_THROW(E{wrong}, XmlRpc::XmlRpcException) << key;
        EXPECT_THROW(E::listFromXml(arrayOf({sample, wrong})), XmlRpc::XmlRpcException) << key;
    }

    // toXml replaces whatever the value held.
    XmlRpcValue reused = arrayOf({XmlRpcValue(1)});
    list[0].toXml(reused);
    EXPECT_EQ(reused, sample);
}

} // namespace

TEST(RemoteLists, EveryEntityAndRelationRecordConvertsListsAlike)
{
    int types = 0;
    forEachType(AllEntities(), [&](auto* tag) {
        using E = typename std::remove_pointer_t<decltype(tag)>::Base;
        ++types;
        checkListConverter<E>(typeid(E).name());
        const std::vector<std::string> keys = keysOf(E().toXml());
        EXPECT_NE(std::find(keys.begin(), keys.end(), "id"), keys.end());
        EXPECT_NE(std::find(keys.begin(), keys.end(), "type"), keys.end());
    });
    EXPECT_EQ(types, 62);
    forEachType(AllRelations(), [&](auto* tag) {
        using R = std::remove_pointer_t<decltype(tag)>;
        static_assert(!std::is_polymorphic_v<R>, "relation records are plain structs");
        ++types;
        checkListConverter<R>(typeid(R).name());
    });
    EXPECT_EQ(types, 87);
}

TEST(RemoteDerived, EveryDerivedClassIsItsBaseUnderAnotherName)
{
    int types = 0;
    forEachType(AllEntities(), [&](auto* tag) {
        using Pair = std::remove_pointer_t<decltype(tag)>;
        using B = typename Pair::Base;
        using D = typename Pair::Class;
        static_assert(std::is_base_of_v<B, D> && std::has_virtual_destructor_v<B>);
        static_assert(sizeof(D) == sizeof(B), "the derived class adds no data");
        ++types;
        SCOPED_TRACE(typeid(D).name());
        const XmlRpcValue sample = sampleOf(B().toXml());
        const B source(sample);
        EXPECT_EQ(D(source).toXml(), sample);
        EXPECT_EQ(D(sample).toXml(), sample);
        for (const XmlRpcValue& notAStruct : {XmlRpcValue(), XmlRpcValue(1), arrayOf({sample})})
            EXPECT_EQ(D(notAStruct).toXml(), B().toXml());
        XmlRpcValue idAsString;
        idAsString["id"] = "1";
        EXPECT_THROW(D{idAsString}, XmlRpc::XmlRpcException);
        XmlRpcValue noId = sample;
        noId["id"] = 0;
        EXPECT_EQ(D(noId).id, 0);
        // Deleted through the base, as the callers do.
        std::unique_ptr<B> owned(new D(sample));
        EXPECT_EQ(owned->toXml(), sample);
    });
    EXPECT_EQ(types, 62);
}

TEST(RemoteDerived, CopiesStartWithoutTheSourcesSlots)
{
    vzrpc::CVZBaseChatType source;
    int calls = 0;
    source.signal_checkoutList.connect(
        [&](vzrpc::CVZBaseChatType&, std::vector<vzrpc::CVZBaseChatType>&, int&) { ++calls; });
    vzrpc::CVZChatType copy(source);
    std::vector<vzrpc::CVZBaseChatType> list;
    int err = 0;
    copy.signal_checkoutList(copy, list, err);
    EXPECT_EQ(calls, 0);
    source.signal_checkoutList(source, list, err);
    EXPECT_EQ(calls, 1);
    // List elements are copies too: no slot of theirs is connected.
    const std::vector<vzrpc::CVZBaseChatType> decoded =
        vzrpc::CVZBaseChatType::listFromXml(vzrpc::CVZBaseChatType::listToXml({source}));
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_TRUE(decoded[0].signal_checkoutList.empty());
}

// ----------------------------------------------------------------- shapes

TEST(RemoteRecords, ClerkProfilesStartWithPriorityAndAllocationTypeOne)
{
    const vzrpc::CVZClerkInfo fresh;
    EXPECT_EQ(fresh.ispriority, 1);
    EXPECT_EQ(fresh.allocatetype, 1);
    XmlRpcValue wire = fresh.toXml();
    EXPECT_EQ(int(wire["ispriority"]), 1);
    EXPECT_EQ(int(wire["allocatetype"]), 1);
    EXPECT_EQ(int(wire["isshunt"]), 0);

    XmlRpcValue partial;
    partial["userid"] = 9;
    const vzrpc::CVZBaseClerkInfo built(partial);
    EXPECT_EQ(built.userid, 9);
    EXPECT_EQ(built.ispriority, 1);
    EXPECT_EQ(built.allocatetype, 1);
    // fromXml on an existing profile leaves absent members as they were.
    vzrpc::CVZBaseClerkInfo existing;
    existing.ispriority = 0;
    existing.fromXml(partial);
    EXPECT_EQ(existing.ispriority, 0);
    // The list converter builds each element from the same defaults.
    const auto clerks = vzrpc::CVZBaseClerkInfo::listFromXml(arrayOf({partial}));
    ASSERT_EQ(clerks.size(), 1u);
    EXPECT_EQ(clerks[0].allocatetype, 1);
}

TEST(RemoteRecords, EachEntityKeepsItsOwnTypeForASharedKey)
{
    XmlRpcValue sexAsInt;
    sexAsInt["sex"] = 2;
    XmlRpcValue sexAsString;
    sexAsString["sex"] = "f";
    EXPECT_EQ(vzrpc::CVZBaseemployee(sexAsInt).sex, 2);
    EXPECT_THROW(vzrpc::CVZBaseemployee{sexAsString}, XmlRpc::XmlRpcException);
    EXPECT_EQ(vzrpc::CVZBaseuser(sexAsString).sex, "f");
    EXPECT_THROW(vzrpc::CVZBaseuser{sexAsInt}, XmlRpc::XmlRpcException);

    EXPECT_EQ(keysOf(vzrpc::CVZBasemoduleuser().toXml()),
              (std::vector<std::string>{"csysid", "id", "isadmin", "loginallowed", "mcfgsysid", "orderid",
                                        "sysid", "type", "usysid"}));
    XmlRpcValue onlyExpiry;
    onlyExpiry["expirytime"] = 99;
    vzrpc::CVZBaseusersession session;
    session.keyid = "k";
    session.fromXml(onlyExpiry);
    EXPECT_EQ(session.expirytime, 99);
    EXPECT_EQ(session.keyid, "k");
}

TEST(RemoteRecords, MembersGoOnTheWireUnderTheirExactKeys)
{
    EXPECT_EQ(keysOf(vzrpc::CVZBaseSessionParam().toXml()),
              (std::vector<std::string>{"area1", "area2", "id", "name", "referece", "telephonenumber", "type",
                                        "visitorip", "webname", "websiteid", "weburl"}));
    EXPECT_EQ(keysOf(vzrpc::CVZBaseClerkUploadInfo().toXml()),
              (std::vector<std::string>{"clerkid", "id", "isMobilPhoneChatting", "type"}));
    EXPECT_EQ(keysOf(vzrpc::CVZBaseTempWebRecord().toXml()), keysOf(vzrpc::CVZBaseWebRecord().toXml()));
    EXPECT_EQ(
        keysOf(vzrpc::CVZBasequeryChatRecord().toXml()),
        (std::vector<std::string>{"clerkid", "enddate", "groupid", "id", "identity", "startdate", "type"}));
    const std::vector<std::string> custom = keysOf(vzrpc::CVZBaseCustomInvite().toXml());
    for (const char* key :
         {"winbackgroud", "invitewordright", "acceptbuttonright", "refusebuttonright", "titletop"})
        EXPECT_NE(std::find(custom.begin(), custom.end(), key), custom.end()) << key;
    EXPECT_EQ(custom.size(), 30u);
    EXPECT_EQ(keysOf(vzrpc::CVZBaseVisitorWdCfg().toXml()).size(), 27u);
    EXPECT_EQ(keysOf(vzrpc::CVZBaseInviteWdCfg().toXml()).size(), 20u);
}

TEST(RemoteRecords, RelationRecordsReadTheirOwnKeysOnly)
{
    XmlRpcValue link;
    link["company"] = 5;
    link["webSite"] = 7;
    link["unknown"] = "dropped";
    const vzrpc::SVZCompanyWebSiteLink read(link);
    EXPECT_EQ(read.company, 5);
    EXPECT_EQ(read.webSite, 7);
    EXPECT_EQ(keysOf(read.toXml()), (std::vector<std::string>{"company", "webSite"}));

    XmlRpcValue area;
    area["clerkInfo"] = 3;
    EXPECT_EQ(vzrpc::SVZClerkInfoWebSiteLink(area).visitorarea, "");
    area["visitorarea"] = "北京";
    EXPECT_EQ(vzrpc::SVZClerkInfoWebSiteLink(area).visitorarea, "北京");
    area["visitorarea"] = 1;
    EXPECT_THROW(vzrpc::SVZClerkInfoWebSiteLink{area}, XmlRpc::XmlRpcException);

    EXPECT_EQ(keysOf(vzrpc::SVZClerkGroupInfoClerkInfoLink().toXml()),
              (std::vector<std::string>{"allocateTime", "clerkGroupInfo", "clerkInfo", "intime", "isshow",
                                        "sort"}));
}

TEST(RemoteRecords, TheDumpNeverShowsAPassword)
{
    vzrpc::CVZBaseApisession session;
    session.username = "clerk";
    session.password = "s3cret";
    std::ostringstream os;
    os << session;
    EXPECT_EQ(os.str().find("s3cret"), std::string::npos);
    EXPECT_NE(os.str().find("username = clerk\n"), std::string::npos);
    EXPECT_NE(os.str().find("password = "), std::string::npos);
    // The wire form carries it unchanged.
    EXPECT_EQ(std::string(session.toXml()["password"]), "s3cret");
}
