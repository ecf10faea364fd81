#pragma once
// How the rest of the client sees the message-dispatch server: the session
// interface (sign in and out, send, fire events) and the handler interface that
// listeners register with the session.
//
// Handlers receive bytes and containers that live only for the call; a handler
// copies what it keeps. Neither interface is deleted through: their
// destructors are protected and not virtual.

#include "VZContact.h"
#include "VZMessageInfo.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

using VZContactKey = CVZContact::SVZContactKey;

class IVZMessageDispatchClientHandler
{
public:
    virtual void OnSignIn(int code, int64_t session) = 0;
    virtual void onReSign(std::string host) = 0;
    virtual void onSignOut(int code) = 0;
    virtual void onContactNotify(const VZContactKey& key) = 0;
    virtual void onPulse(int code, int value) = 0;
    virtual void onOfflineMessages(const std::vector<CVZMessageInfo>& messages) = 0;
    virtual void onMessage(const VZContactKey& sender, bool receiptWanted, int value, bool flag,
                           const uint8_t* bytes, int length) = 0;
    virtual void onGroupMessageResult(int code, const std::vector<VZContactKey>& receivers,
                                      bool receiptWanted, bool resend, const uint8_t* bytes, int length) = 0;
    virtual void onMessageResult(int code, const VZContactKey& receiver, bool receiptWanted, bool resend,
                                 const uint8_t* bytes, int length) = 0;
    virtual void onReservedResult(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) = 0;
    virtual void onKeyListResult(int code, const std::vector<VZContactKey>& keys) = 0;
    virtual void onKeyListResult2(int code, const std::vector<VZContactKey>& keys) = 0;
    virtual void onCheckOutOfflineMessageResult(int code) = 0;
    virtual void onIntResult(int code, int value) = 0;
    virtual void onKeyValueListResult(int code, int value, const std::map<VZContactKey, int>& values,
                                      std::string text1, std::string text2, const VZContactKey& key) = 0;

protected:
    ~IVZMessageDispatchClientHandler() = default;
};

// Every event does nothing; listeners override what they need.
class CVZMessageDispatchClientDefaultHandler : public IVZMessageDispatchClientHandler
{
public:
    void OnSignIn(int, int64_t) override {}
    void onReSign(std::string) override {}
    void onSignOut(int) override {}
    void onContactNotify(const VZContactKey&) override {}
    void onPulse(int, int) override {}
    void onOfflineMessages(const std::vector<CVZMessageInfo>&) override {}
    void onMessage(const VZContactKey&, bool, int, bool, const uint8_t*, int) override {}
    void onGroupMessageResult(int, const std::vector<VZContactKey>&, bool, bool, const uint8_t*, int) override
    {
    }
    void onMessageResult(int, const VZContactKey&, bool, bool, const uint8_t*, int) override {}
    void onReservedResult(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override {}
    void onKeyListResult(int, const std::vector<VZContactKey>&) override {}
    void onKeyListResult2(int, const std::vector<VZContactKey>&) override {}
    void onCheckOutOfflineMessageResult(int) override {}
    void onIntResult(int, int) override {}
    void onKeyValueListResult(int, int, const std::map<VZContactKey, int>&, std::string, std::string,
                              const VZContactKey&) override
    {
    }
    virtual ~CVZMessageDispatchClientDefaultHandler() = default;
};

class IVZMessageDispatch
{
public:
    virtual void signIn() = 0;
    virtual void fireSignIn(int code, int64_t session) = 0;
    virtual void fireSignOut(int code) = 0;
    virtual void signOut() = 0;
    virtual void reserved4() = 0;
    // The first key and both ints are not used.
    virtual bool sendMessage(const VZContactKey& key, const VZContactKey& receiver, int, bool resend, int,
                             const uint8_t* bytes, int length) = 0;
    virtual void reserved6(uint32_t, uint32_t, uint32_t) = 0;
    virtual void fireMessage(const VZContactKey& sender, bool receiptWanted, int value, bool flag,
                             const uint8_t* bytes, int length) = 0;
    virtual void reserved8(uint32_t, uint32_t, uint32_t, uint32_t) = 0;
    virtual void reserved9(uint32_t, uint32_t, uint32_t, uint32_t) = 0;
    virtual void fireReSign(std::string host) = 0;
    virtual void fireKeyValueListResult(int code, int value, const std::map<VZContactKey, int>& values,
                                        std::string text1, std::string text2, const VZContactKey& key) = 0;
    virtual void fireIntResult(int code, int value) = 0;
    virtual void firePulse(int code, int value) = 0;
    virtual void fireOfflineMessages(const std::vector<CVZMessageInfo>& messages) = 0;
    // sendMessage with the receiver as both keys; the int is ignored (callers pass 1).
    virtual bool sendMessageTo(const VZContactKey& receiver, int, bool resend, const uint8_t* bytes,
                               int length) = 0;
    virtual void fireKeyListResult(int code, const std::vector<VZContactKey>& keys) = 0;
    virtual void fireKeyListResult2(int code, const std::vector<VZContactKey>& keys) = 0;
    virtual void fireCheckOutOfflineMessageResult(int code) = 0;

protected:
    ~IVZMessageDispatch() = default;
};
