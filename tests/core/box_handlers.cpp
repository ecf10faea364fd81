// The handlers of the new-message reminder box and the visitor-arrival box,
// the tip of a picture that could not be uploaded, and the visitor card's
// product check, with the real controller, clerk module and work managers.
// The boxes close as real windows do: closing deletes the box and the
// handler it owns, while the handler's call is still running.

#include "VZClerkCodes.h"
#include "VZClerkWorkManagerSet.h"
#include "VZHttpRequestAsync.h"
#include "VZOnlineClerkChattingManagement.h"
#include "VZOnlineClerkClient.h"
#include "VZOnlineClerkModule.h"
#include "VZUserCentreProtocol.h"

#include "../managers/recording_main_dialog.h"
#include "../remote_api/rpc_service.h"
#include "vztest_http.h"
#include "vztest_pump.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <fstream>
#include <functional>

namespace {

// What the boxes were asked, kept outside them: a box deletes itself on close.
std::vector<std::string> g_boxCalls;
int g_boxesAlive = 0;

class BoxControl : public vzuibase::IVZUIControlBase
{
public:
    BoxControl(std::string name, std::function<void()> deleteBox)
        : m_name(std::move(name)), m_deleteBox(std::move(deleteBox))
    {
    }
    void showControl() override
    {
        g_boxCalls.push_back(m_name + ".show");
        m_visible = true;
    }
    void hideControl() override
    {
        g_boxCalls.push_back(m_name + ".hide");
        m_visible = false;
    }
    void getControlRect(int*, int*, int*, int*) override {}
    void setControlRect(int, int, int, int) override {}
    bool isControlVisible() override { return m_visible; }
    int closeControl() override
    {
        g_boxCalls.push_back(m_name + ".close");
        m_deleteBox(); // and this control with it
        return 0;
    }

private:
    std::string m_name;
    std::function<void()> m_deleteBox;
    bool m_visible = false;
};

class RemindBox : public CVZMessageRemindBoxBase
{
public:
    RemindBox() { ++g_boxesAlive; }
    ~RemindBox() override { --g_boxesAlive; }
    vzuibase::IVZUIControlBase* getUIControl() override { return &m_control; }
    int setMessage(TVZContactRefer sender, int kind, std::string text) override
    {
        g_boxCalls.push_back("remind.setMessage(" + std::to_string(sender->key().id) + "," +
                             std::to_string(kind) + "," + text + ")");
        return 0;
    }

private:
    BoxControl m_control{"remind", [this] { delete this; }};
};

class ArrivalBox : public CVZVisitorInNotifyBoxBase
{
public:
    ArrivalBox() { ++g_boxesAlive; }
    ~ArrivalBox() override { --g_boxesAlive; }
    vzuibase::IVZUIControlBase* getUIControl() override { return &m_control; }
    int setVisitor(TVZVisitorRefer visitor) override
    {
        g_boxCalls.push_back("arrival.setVisitor(" + std::to_string(visitor->key().id) + ")");
        return 0;
    }
    int reserved(int) override { return 0; }

private:
    BoxControl m_control{"arrival", [this] { delete this; }};
};

class BoxWindow : public TipRecordingMainDialog
{
public:
    void onPictureUploaded(int32_t status, std::string path, std::string localName,
                           TVZContactRefer contact) override
    {
        pictures.push_back({status, path, localName, contact->key()});
    }
    int onIntiveChatting(const SVZContactKey& key) override
    {
        invited.push_back(key);
        return inviteAnswer;
    }
    int onActiveChatting(const SVZContactKey& key) override
    {
        directChats.push_back(key);
        return 0;
    }
    int showWindow() override
    {
        ++shown;
        return 0;
    }
    void setVisitorCard(int32_t value, TVZVisitorRefer visitor) override
    {
        cards.push_back({value, visitor->key(), visitor->name(), visitor->telephone()});
    }

    struct Picture
    {
        int status;
        std::string path;
        std::string localName;
        SVZContactKey contact;
    };
    struct Card
    {
        int value;
        SVZContactKey visitor;
        std::string name;
        std::string telephone;
    };
    std::vector<Picture> pictures;
    std::vector<SVZContactKey> invited;
    std::vector<SVZContactKey> directChats;
    std::vector<Card> cards;
    int inviteAnswer = 0;
    int shown = 0;
};

vzuibase::CVZDialogBase* makeBoxWindow()
{
    return new BoxWindow;
}
vzuibase::CVZDialogBase* makeRemindBox()
{
    return new RemindBox;
}
vzuibase::CVZDialogBase* makeArrivalBox()
{
    return new ArrivalBox;
}

class BoxHandlers : public vztest::RpcServiceTest
{
protected:
    void SetUp() override
    {
        RpcServiceTest::SetUp();
        g_boxCalls.clear();
        vzuibase::registerCreator(typeid(CVZOnlineClerkMainDialogBase), &makeBoxWindow);
        vzuibase::registerCreator(typeid(CVZMessageRemindBoxBase), &makeRemindBox);
        vzuibase::registerCreator(typeid(CVZVisitorInNotifyBoxBase), &makeArrivalBox);
        client = std::make_unique<CVZOnlineClerkClient>();
        module = &client->clerkModule();
        auto owned = std::make_unique<CVZClerkWorkManagers>(module);
        managers = owned.get();
        module->setWorkManagers(std::move(owned));
        module->setTokenKey("token-1");
        CVZUserInfo user;
        user.setKey(0, 5001);
        module->setUserInfo(user);
        ASSERT_EQ(client->createMainDialog(), 0);
        window = dynamic_cast<BoxWindow*>(client->mainDialog());
        ASSERT_NE(window, nullptr);
        managers->setMainDialog(window);
    }

    void TearDown() override
    {
        RpcServiceTest::TearDown();
        EXPECT_TRUE(vztest::httpPoolSettled());
        managers->setMainDialog(nullptr);
        delete window; // its handler goes with it and tells the controller
        client.reset();
        EXPECT_EQ(g_boxesAlive, 0) << "the controller closes the boxes it holds";
        for (const std::type_info* type :
             {&typeid(CVZOnlineClerkMainDialogBase), &typeid(CVZMessageRemindBoxBase),
              &typeid(CVZVisitorInNotifyBoxBase)})
            vzuibase::registerCreator(*type, nullptr);
    }

    TVZVisitorRefer visitor(int id, const std::string& name = std::string())
    {
        TVZVisitorRefer v;
        v->setKey(1, id);
        v->setName(name.empty() ? "访客" + std::to_string(id) : name);
        v->setState(1);
        v->setWebsiteId(301);
        managers->visitors().addVisitor(v);
        // A new visitor's detail reads, answered by the service's echo.
        EXPECT_TRUE(vztest::pumpUntil([] { return vzrpc::g_webSiteClerkModule.pendingCount() == 0; }, 60000));
        service().reset();
        TVZVisitorRefer listed = managers->findVisitor(SVZContactKey(1, id));
        // Served by this clerk, whose own record has not arrived.
        listed->setReceptionClerkId(module->myClerkInfo().clerk().clerkId());
        return listed;
    }

    IVZMessageRemindBoxHandler* remindHandler()
    {
        return client->remindBox() != nullptr
                   ? dynamic_cast<IVZMessageRemindBoxHandler*>(client->remindBox()->handler())
                   : nullptr;
    }
    TVZVisitorInNotifyBoxHandler* arrivalHandler()
    {
        return client->visitorInBox() != nullptr
                   ? dynamic_cast<TVZVisitorInNotifyBoxHandler*>(client->visitorInBox()->handler())
                   : nullptr;
    }
    IVZOnlineClerkMainDialogHandler* mainHandler()
    {
        return dynamic_cast<IVZOnlineClerkMainDialogHandler*>(window->handler());
    }
    CVZOnlineClerkChattingManagement& chatting() { return managers->chatting(); }

    std::unique_ptr<CVZOnlineClerkClient> client;
    CVZOnlineClerkModule* module = nullptr;
    CVZClerkWorkManagers* managers = nullptr;
    BoxWindow* window = nullptr;
};

// ---- the new-message reminder box ----

TEST_F(BoxHandlers, OpeningTheChatFromTheReminderMakesItCurrentSeenAndShownAndClosesTheBox)
{
    TVZVisitorRefer ann = visitor(401);
    TVZVisitorRefer bob = visitor(402);
    ASSERT_EQ(client->openChat(bob), 0); // the clerk is chatting with Bob
    ASSERT_EQ(chatting().addTalkingVisitor(ann->key(), vzclerk::kTalkMessage), 0);
    ASSERT_EQ(client->showMessageRemind(ann->key(), 1, "<m t=\"hi\"/>"), 0);
    ASSERT_NE(remindHandler(), nullptr);
    EXPECT_EQ(g_boxCalls,
              (std::vector<std::string>{"remind.setMessage(401,1,<m t=\"hi\"/>)", "remind.show"}));

    EXPECT_EQ(remindHandler()->openChat(ann), 0);
    EXPECT_TRUE(chatting().isCurrentChat(ann->key()));
    EXPECT_EQ(chatting().talkingStatus(ann->key()), vzclerk::kTalkSeen);
    EXPECT_EQ(window->shown, 1);
    EXPECT_EQ(g_boxCalls.back(), "remind.close");
    EXPECT_EQ(client->remindBox(), nullptr);
    EXPECT_EQ(g_boxesAlive, 0);

    // The next reminder comes in a new box.
    ASSERT_EQ(client->showMessageRemind(bob->key(), 4, ""), 0);
    EXPECT_NE(client->remindBox(), nullptr);
    EXPECT_EQ(g_boxesAlive, 1);
}

TEST_F(BoxHandlers, IgnoringOrClosingTheReminderClosesItAndChangesNoChat)
{
    TVZVisitorRefer ann = visitor(401);
    TVZVisitorRefer bob = visitor(402);
    ASSERT_EQ(client->openChat(bob), 0);
    ASSERT_EQ(chatting().addTalkingVisitor(ann->key(), vzclerk::kTalkMessage), 0);
    const std::vector<std::pair<const char*, std::function<int(IVZMessageRemindBoxHandler&)>>> ways = {
        {"ignore", [&](IVZMessageRemindBoxHandler& h) { return h.ignore(ann); }},
        {"closed", [](IVZMessageRemindBoxHandler& h) { return h.closed(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.first);
        ASSERT_EQ(client->showMessageRemind(ann->key(), 2, ""), 0);
        ASSERT_NE(remindHandler(), nullptr);
        EXPECT_EQ(way.second(*remindHandler()), 0);
        EXPECT_EQ(g_boxCalls.back(), "remind.close");
        EXPECT_EQ(client->remindBox(), nullptr);
        EXPECT_EQ(g_boxesAlive, 0);
        EXPECT_TRUE(chatting().isCurrentChat(bob->key()));
        EXPECT_EQ(chatting().talkingStatus(ann->key()), vzclerk::kTalkMessage) << "still unread";
        EXPECT_EQ(window->shown, 0);
    }
}

TEST_F(BoxHandlers, NoReminderForAVisitorWhoIsNotListed)
{
    EXPECT_EQ(client->showMessageRemind(SVZContactKey(1, 499), 1, "<m t=\"hi\"/>"), -1);
    EXPECT_EQ(client->remindBox(), nullptr);
    EXPECT_TRUE(g_boxCalls.empty());
}

// ---- the visitor-arrival box ----

TEST_F(BoxHandlers, InviteAndDirectChatFromTheArrivalBoxGoToTheMainWindowAndLeaveTheBoxOpen)
{
    TVZVisitorRefer ann = visitor(411);
    ASSERT_EQ(client->showVisitorInNotify(ann->key()), 0);
    ASSERT_NE(arrivalHandler(), nullptr);
    EXPECT_EQ(g_boxCalls, (std::vector<std::string>{"arrival.setVisitor(411)", "arrival.show"}));
    g_boxCalls.clear();

    window->inviteAnswer = 3; // what the window's own checks answer is not the box's result
    EXPECT_EQ(arrivalHandler()->invite(ann), 0);
    EXPECT_EQ(window->invited, std::vector<SVZContactKey>{ann->key()});
    EXPECT_EQ(arrivalHandler()->directChat(ann), 0);
    EXPECT_EQ(window->directChats, std::vector<SVZContactKey>{ann->key()});
    EXPECT_TRUE(g_boxCalls.empty()) << "the box stays as it is";
    EXPECT_TRUE(client->visitorInBox()->getUIControl()->isControlVisible());

    // Without a main window there is nobody to ask: nothing happens.
    managers->setMainDialog(nullptr);
    delete window; // tells the controller
    window = nullptr;
    ASSERT_EQ(client->mainDialog(), nullptr);
    EXPECT_EQ(client->inviteFromArrivalBox(ann), 1);
    EXPECT_EQ(client->directChatFromArrivalBox(ann), 1);
    EXPECT_EQ(arrivalHandler()->invite(ann), 0);
    ASSERT_EQ(client->createMainDialog(), 0); // for the fixture's end
    window = dynamic_cast<BoxWindow*>(client->mainDialog());
    managers->setMainDialog(window);
}

TEST_F(BoxHandlers, ClosingTheArrivalBoxHidesItAndTheNextArrivalReusesIt)
{
    TVZVisitorRefer ann = visitor(411);
    TVZVisitorRefer bob = visitor(412);
    ASSERT_EQ(client->showVisitorInNotify(ann->key()), 0);
    CVZVisitorInNotifyBoxBase* box = client->visitorInBox();
    ASSERT_NE(arrivalHandler(), nullptr);
    EXPECT_EQ(arrivalHandler()->closed(), 0);
    EXPECT_EQ(g_boxCalls.back(), "arrival.hide");
    EXPECT_EQ(client->visitorInBox(), box);
    EXPECT_EQ(g_boxesAlive, 1);

    ASSERT_EQ(client->showVisitorInNotify(bob->key()), 0);
    EXPECT_EQ(client->visitorInBox(), box);
    EXPECT_EQ(g_boxesAlive, 1);
    EXPECT_EQ(g_boxCalls, (std::vector<std::string>{"arrival.setVisitor(411)", "arrival.show", "arrival.hide",
                                                    "arrival.setVisitor(412)", "arrival.show"}));
    EXPECT_TRUE(window->invited.empty());
}

// ---- a picture that could not be uploaded ----

TEST_F(BoxHandlers, APictureThatCannotBeUploadedShowsTheTipWithTheCodeAndTellsTheChatPanel)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string picture = folder.filePath("a.png").toStdString();
    std::ofstream(picture, std::ios::binary) << "\x89PNG";
    TVZVisitorRefer ann = visitor(421);
    client->userCenter().init();
    client->userCenter().setOwner(client.get());
    // Nobody listens there: the transfer fails.
    client->userCenter().client().setServerUrl("http://127.0.0.1:" + std::to_string(vztest::unusedPort()) +
                                               "/api/api.action.php");

    ASSERT_EQ(client->uploadFile(picture, TVZContactRefer(ann)), 0);
    ASSERT_TRUE(vztest::pumpUntil([&] { return !window->pictures.empty(); }, 60000));
    EXPECT_EQ(window->tips, std::vector<std::string>{"2 抱歉，图片发送失败(" +
                                                     std::to_string(VZUC_TRANSFER_FAILED) + ")。"});
    ASSERT_EQ(window->pictures.size(), 1u);
    EXPECT_EQ(window->pictures[0].status, 1);
    EXPECT_EQ(window->pictures[0].path, "") << "no server path: this picture failed";
    EXPECT_EQ(window->pictures[0].localName, picture);
    EXPECT_EQ(window->pictures[0].contact, ann->key());

    // Any code the upload ends with is the one shown.
    window->tips.clear();
    EXPECT_EQ(client->onUploadFailed(-3, "b.png", "", TVZContactRefer(ann)), -3);
    EXPECT_EQ(window->tips, std::vector<std::string>{"2 抱歉，图片发送失败(-3)。"});
}

// ---- the visitor card's product check ----

TEST_F(BoxHandlers, TheCardShowsItsVisitorAndFailsWithMinus1000WhenTheVisitorIsNotListed)
{
    const auto card = [](int id, int err, const char* name) {
        return QJsonObject{{"kind", "reply"},
                           {"value", QJsonObject{{"this", QJsonObject{{"visitorid", id},
                                                                      {"websiteid", 301},
                                                                      {"name", name},
                                                                      {"telephonenumber", "010-1"}}},
                                                 {"err", err}}}};
    };
    const auto products = [](int id, int err) {
        return QJsonObject{
            {"kind", "reply"},
            {"value", QJsonObject{{"this", QJsonObject{{"visitorid", id}}},
                                  {"productList", QJsonArray{QJsonObject{{"id", 801}, {"name", "p"}}}},
                                  {"err", err}}}};
    };
    struct Case
    {
        const char* what;
        int visitorId;
        bool listed;
        QJsonObject cardReply;
        QJsonObject productReply; // empty: no product request expected
        int value;
        bool withVisitor;
    };
    const Case cases[] = {
        {"a listed visitor", 431, true, card(431, 0, "Ann"), products(431, 0), 0, true},
        {"a card answered with 2 is a card", 432, true, card(432, 2, "Bob"), products(432, 2), 2, true},
        {"a visitor no longer listed", 433, false, card(433, 0, "Cid"), products(-1, 0), -1000, false},
        {"the same with 2 for the products", 434, false, card(434, 0, "Dan"), products(-1, 2), -1000, false},
        {"a failed card", 435, true, card(435, 7, "Eve"), QJsonObject(), 7, false},
        {"failed products", 436, true, card(436, 0, "Fay"), products(436, 6), 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window->cards.clear();
        if (c.listed)
            visitor(c.visitorId, "old name");
        service().reset();
        service().script("CVZBaseVisitorInfo__checkout", QJsonArray{c.cardReply});
        if (!c.productReply.isEmpty())
            service().script("CVZBaseVisitorInfo__checkoutProductList", QJsonArray{c.productReply});
        ASSERT_EQ(mainHandler()->refreshProducts(SVZContactKey(1, c.visitorId)), 0);
        ASSERT_TRUE(vztest::pumpUntil([&] { return !window->cards.empty(); }, vztest::kRpcReplyWaitMs));
        ASSERT_TRUE(vztest::pumpUntil([] { return vzrpc::g_webSiteClerkModule.pendingCount() == 0; }, 60000));
        ASSERT_EQ(window->cards.size(), 1u);
        EXPECT_EQ(window->cards[0].value, c.value);
        int productCalls = 0;
        for (const auto& call : service().calls()) {
            const QJsonObject object = call.toObject();
            if (object.value("method").toString() == "CVZBaseVisitorInfo__checkoutProductList") {
                ++productCalls;
                EXPECT_EQ(object.value("params").toArray().at(0).toObject().value("this").toObject().value(
                              "visitorid"),
                          c.listed ? c.visitorId : -1)
                    << "an unlisted visitor's products are asked for the empty record";
            }
        }
        EXPECT_EQ(productCalls, c.productReply.isEmpty() ? 0 : 1);
        if (c.withVisitor) {
            EXPECT_EQ(window->cards[0].visitor, SVZContactKey(1, c.visitorId));
            EXPECT_EQ(window->cards[0].telephone, "010-1") << "the card's fields reach the listed record";
            EXPECT_EQ(client->visitorProducts(c.visitorId).size(), 1u);
        } else if (c.value == -1000) {
            EXPECT_LE(window->cards[0].visitor.id, 0);
            EXPECT_EQ(managers->findVisitor(SVZContactKey(1, c.visitorId))->key().kind, -1) << "not added";
        } else {
            EXPECT_EQ(window->cards[0].visitor.kind, -1) << "a failure shows an empty record";
        }
    }
}

} // namespace
