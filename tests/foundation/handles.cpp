// Reference-counted holders and handles, including their trip through
// queued signal connections.
#include "VZReferObject.h"

#include <QCoreApplication>
#include <QObject>
#include <QVariant>
#include <gtest/gtest.h>

namespace {

struct SCounted
{
    static int destroyed;
    SCounted() = default;
    SCounted(const SCounted&) = default;
    virtual ~SCounted() { ++destroyed; }
    int value = 0;
};
int SCounted::destroyed = 0;

struct SCountedChild : SCounted
{
};

} // namespace

TEST(Handles, CopiesShareOneHolderAndTheLastReleaseDeletes)
{
    SCounted::destroyed = 0;
    {
        auto first = std::make_unique<TVZRefer<SCounted>>();
        EXPECT_EQ(1, first->refCount());
        auto second = std::make_unique<TVZRefer<SCounted>>(*first);
        auto third = std::make_unique<TVZRefer<SCounted>>(*second);
        TVZRefer<SCounted> fourth;
        fourth = *third;
        EXPECT_EQ(4, fourth.refCount());
        EXPECT_EQ(first->get(), fourth.get());
        EXPECT_EQ(1, SCounted::destroyed) << "the default object replaced by the assignment";

        (*first)->value = 5;
        EXPECT_EQ(5, fourth->value);

        first.reset();
        second.reset();
        third.reset();
        EXPECT_EQ(1, SCounted::destroyed);
        EXPECT_EQ(1, fourth.refCount());
    }
    EXPECT_EQ(2, SCounted::destroyed);
}

TEST(Handles, Assignment)
{
    SCounted::destroyed = 0;
    TVZRefer<SCounted> a;
    TVZRefer<SCounted> b(a);
    EXPECT_EQ(2, a.refCount());

    const TVZRefer<SCounted>& self = a;
    a = self;
    EXPECT_EQ(2, a.refCount());
    a = b; // already sharing
    EXPECT_EQ(2, a.refCount());

    TVZRefer<SCounted> c;
    c = a;
    EXPECT_EQ(3, a.refCount());
    EXPECT_EQ(1, SCounted::destroyed);

    SCounted object;
    object.value = 9;
    TVZRefer<SCounted> fromObject(object);
    EXPECT_NE(&object, fromObject.get()) << "the handle holds its own copy";
    EXPECT_EQ(9, fromObject->value);
}

TEST(Handles, BaseHandleSharesTheHolderOfADerivedOne)
{
    SCounted::destroyed = 0;
    {
        TVZRefer<SCounted> base;
        {
            TVZRefer<SCountedChild> child;
            base = child;
            EXPECT_EQ(2, child.refCount());
            EXPECT_EQ(child.holder(), base.holder());
            EXPECT_EQ(static_cast<SCounted*>(child.get()), base.get());
        }
        EXPECT_EQ(1, SCounted::destroyed) << "only base's own default object so far";
        EXPECT_EQ(1, base.refCount());
    }
    EXPECT_EQ(2, SCounted::destroyed);

    TVZVisitorRefer visitor;
    visitor->setName("guest");
    TVZContactRefer contact(visitor);
    EXPECT_EQ(visitor.holder(), contact.holder());
    EXPECT_EQ("guest", contact->name());
}

TEST(Handles, VisitorFromContactDependsOnTheDynamicType)
{
    TVZVisitorRefer visitor;
    visitor->setKey(1, 77);
    TVZContactRefer ofVisitor(visitor);
    TVZVisitorRefer back(ofVisitor);
    EXPECT_EQ(visitor.holder(), back.holder());
    EXPECT_EQ(3, visitor.refCount());

    TVZClerkRefer clerk;
    clerk->setKey(0, 5);
    TVZContactRefer ofClerk(clerk);
    EXPECT_EQ(2, clerk.refCount());
    TVZVisitorRefer fresh(ofClerk);
    EXPECT_NE(clerk.holder(), fresh.holder());
    EXPECT_EQ(2, clerk.refCount()) << "the clerk's count is left alone";
    EXPECT_EQ(1, fresh.refCount());
    EXPECT_FALSE(fresh->key().isValid());
    EXPECT_EQ(0, fresh->state());

    // A plain contact (not a visitor) likewise gives a fresh visitor.
    TVZContactRefer plain;
    TVZVisitorRefer fromPlain(plain);
    EXPECT_NE(plain.holder(), fromPlain.holder());
}

namespace {

class CVisitorSender : public QObject
{
    Q_OBJECT
signals:
    void visitorChanged(TVZVisitorRefer visitor);
    void clerkChanged(TVZClerkRefer clerk);
};

class CVisitorReceiver : public QObject
{
    Q_OBJECT
public slots:
    void onVisitorChanged(TVZVisitorRefer visitor)
    {
        kept.push_back(visitor);
        countInSlot = visitor.refCount();
    }

public:
    std::vector<TVZVisitorRefer> kept;
    int countInSlot = 0;
};

} // namespace

TEST(Handles, MetaTypesAreRegisteredUnderTheirNames)
{
    registerReferMetaTypes();
    for (const char* name : {"TVZVisitorRefer", "TVZClerkRefer", "TVZClerkGroupRefer", "TVZFrequentFileRefer",
                             "TVZFrequentFileGroupRefer"})
        EXPECT_NE(QMetaType::UnknownType, QMetaType::type(name)) << name;
    EXPECT_EQ(qMetaTypeId<TVZClerkRefer>(), QMetaType::type("TVZClerkRefer"));

    TVZClerkRefer clerk;
    {
        QVariant v = QVariant::fromValue(clerk);
        EXPECT_EQ(2, clerk.refCount());
        QVariant w = v;
        EXPECT_EQ(v.value<TVZClerkRefer>().holder(), clerk.holder());
    }
    EXPECT_EQ(1, clerk.refCount());
}

TEST(Handles, QueuedConnectionKeepsTheCountRight)
{
    registerReferMetaTypes();
    CVisitorSender sender;
    CVisitorReceiver receiver;
    ASSERT_TRUE(QObject::connect(&sender, SIGNAL(visitorChanged(TVZVisitorRefer)), &receiver,
                                 SLOT(onVisitorChanged(TVZVisitorRefer)), Qt::QueuedConnection));
    {
        TVZVisitorRefer visitor;
        visitor->setKey(1, 1001);
        emit sender.visitorChanged(visitor);
        EXPECT_EQ(2, visitor.refCount()) << "the queued event holds a share";
        QCoreApplication::processEvents();
        ASSERT_EQ(1u, receiver.kept.size());
        EXPECT_EQ(visitor.holder(), receiver.kept[0].holder());
        EXPECT_EQ(2, visitor.refCount()) << "the event's share is gone, the receiver keeps one";
        EXPECT_GE(receiver.countInSlot, 3);
    }
    EXPECT_EQ(1, receiver.kept[0].refCount());
    EXPECT_EQ(1001, receiver.kept[0]->key().id);

    // An event dropped unsent (receiver gone) releases its share too.
    TVZVisitorRefer lost;
    {
        CVisitorReceiver shortLived;
        QObject::connect(&sender, &CVisitorSender::visitorChanged, &shortLived,
                         &CVisitorReceiver::onVisitorChanged, Qt::QueuedConnection);
        emit sender.visitorChanged(lost);
        EXPECT_EQ(3, lost.refCount()) << "one share for each of the two receivers";
    }
    QCoreApplication::processEvents();
    receiver.kept.clear();
    EXPECT_EQ(1, lost.refCount());
}

#include "handles.moc"
