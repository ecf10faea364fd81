#pragma once
// The request side of every generated remote operation, written once.
//
// A generated request class names its method, the owner's signal and the keys
// of its reply values; TVZRpcRequest does the rest: the POST body, reading the
// reply in the listed order with defaults for absent values, the local error
// codes, the cancel path, one delivery on the GUI thread (the owner's reply
// hook of the operation, then the signal) and the request's own deletion.
//
// Threads: the reply is parsed and its values built on the transfer's worker
// (onTransferEnded), which touches nothing but the request's own members;
// the members of "this" are read there too. On the GUI thread they are moved
// into the owner and the signal is fired. When no worker ran, the reply is
// read on the GUI thread instead.
//
// A request deletes itself once it has completed or been cancelled (the HTTP
// layer's rule for self-owned requests). It is listed in its owner's
// callsInFlight meanwhile: an owner destroyed first detaches it, and its
// reply is then dropped without a signal.

#include "VZHttpResponse.h"
#include "VZRpcCalls.h"
#include "VZRpcEntity.h"
#include "VZRpcRequestStorage.h"
#include "VZSigc.h"
#include "VZWebSiteClerkModule.h"
#include "XmlRpcClient.h"
#include "XmlRpcException.h"

#include <array>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace vzrpc {

// Reply values. Each reads its member (null when absent) into the handler's
// variable, which starts at its default: 0, an empty list, a default object.
struct RInt
{
    using value_type = int;
    static constexpr bool kIsErr = false;
    static constexpr bool kFromReply = true;
    static void read(const XmlRpc::XmlRpcValue* member, int& out) { out = member ? intOf(*member) : 0; }
    static bool carried(const XmlRpc::XmlRpcValue* member) { return member != nullptr; }
};

// The operation's error code, read from the reply.
struct RErr : RInt
{
    static constexpr bool kIsErr = true;
};

// An error code that the reply does not carry: 0 whenever the reply is usable.
struct RLocalErr : RErr
{
    static constexpr bool kFromReply = false;
};

template <class E> struct RObject
{
    using value_type = E;
    static constexpr bool kIsErr = false;
    static constexpr bool kFromReply = true;
    static void read(const XmlRpc::XmlRpcValue* member, E& out)
    {
        if (member)
            out = E(*member);
    }
    static bool carried(const XmlRpc::XmlRpcValue* member) { return member != nullptr; }
};

template <class E> struct RList
{
    using value_type = std::vector<E>;
    static constexpr bool kIsErr = false;
    static constexpr bool kFromReply = true;
    static void read(const XmlRpc::XmlRpcValue* member, std::vector<E>& out)
    {
        if (member)
            out = E::listFromXml(*member);
    }
    // Only an array is a list; anything else reads as an empty one.
    static bool carried(const XmlRpc::XmlRpcValue* member)
    {
        return member != nullptr && member->getType() == XmlRpc::XmlRpcValue::TypeArray;
    }
};

// Checks status, body, parse and fault of a reply and leaves the reply struct
// in result. Returns 0, or the local code of the failure. faultCode, when
// given, receives the code of a fault the body carries, whatever the status.
int parseReply(XmlRpc::XmlRpcClient& client, const CVZHttpResponse& response, XmlRpc::XmlRpcValue& result);
int parseReply(XmlRpc::XmlRpcClient& client, const std::string& headerText, const std::string& body,
               XmlRpc::XmlRpcValue& result, std::optional<int>* faultCode = nullptr);

template <class Owner, class... Values>
class TVZRpcRequest : public CVZHttpAPIRequest, public XmlRpc::XmlRpcClient, private IVZRpcCall
{
public:
    using Signal = sigc::signal<void, Owner&, typename Values::value_type&...>;
    using Keys = std::array<const char*, sizeof...(Values)>;
    static_assert(sizeof...(Values) <= 32, "one bit per value says whether the reply carried it");

    TVZRpcRequest(const char* method, Signal Owner::*signal, Keys keys)
        : XmlRpc::XmlRpcClient("", 0, nullptr), m_method(method), m_signal(signal), m_keys(keys)
    {
        setBodyBound(vzhttp::kRemoteApiReplyBound);
    }

    ~TVZRpcRequest() override { setOwner(nullptr); }

    // The storage of a deleted request is kept for the next ones.
    static void* operator new(std::size_t size) { return CVZRpcRequestStorage::instance().take(size); }
    static void operator delete(void* block, std::size_t size) noexcept
    {
        CVZRpcRequestStorage::instance().give(block, size);
    }

    const char* methodName() const { return m_method; }
    Owner* owner() const { return m_owner; }
    void setOwner(Owner* owner)
    {
        if (m_owner)
            m_owner->callsInFlight.remove(this);
        m_owner = owner;
        if (m_owner)
            m_owner->callsInFlight.add(this);
    }

    // The call text becomes the POST body.
    void setParams(const XmlRpc::XmlRpcValue& params)
    {
        generateRequest(m_method, params);
        setPostData(getRequest().c_str());
    }
    // The same, with the text written on the worker just before the
    // transfer: the GUI thread hands over the values only, and a copy of the
    // owner as it is now, which the worker writes as the "this" member.
    void setParamsForTransfer(XmlRpc::XmlRpcValue params, const Owner& self)
    {
        m_thisSnapshot = std::make_unique<Owner>(self);
        m_params = std::move(params);
        m_paramsPending = true;
    }

    // The body goes out alone; the HTTP layer makes the request.
    std::string generateHeader(const std::string&) override { return std::string(); }

    void onResponse(int, CVZHttpResponse response) override
    {
        std::unique_ptr<TVZRpcRequest> self(this);
        if (!m_replyRead) // no worker ran: read the reply here
            readReply(response.headers(), response.body());
        const int failure = m_failure;
        if (m_owner) {
            m_owner->callsInFlight.setLastReplyStatus(m_httpStatus);
            m_owner->callsInFlight.setLastReplyValues(failure ? 0 : m_carried);
            m_owner->callsInFlight.setLastFaultCode(m_faultCode);
        }
        // Only the members "this" held replace the owner's fields: the rest
        // stay as they are now, whatever they were at the call.
        if (!failure && m_owner && m_thisRead)
            m_owner->takeFields(*m_thisRead, m_thisFields);
        if (failure) {
            Outputs blank{};
            setErrors(blank, failure, std::index_sequence_for<Values...>());
            fire(blank);
        } else {
            fire(m_values);
        }
    }

    void onCancel(int) override
    {
        std::unique_ptr<TVZRpcRequest> self(this);
        Outputs blank{};
        setErrors(blank, VZRPC_ERR_CANCELLED, std::index_sequence_for<Values...>());
        if (m_owner) {
            m_owner->callsInFlight.setLastReplyStatus(0);
            m_owner->callsInFlight.setLastReplyValues(0);
            m_owner->callsInFlight.setLastFaultCode(std::nullopt);
        }
        fire(blank);
    }

protected:
    void onTransferStarting() override
    {
        if (!m_paramsPending)
            return;
        m_paramsPending = false;
        try {
            if (m_thisSnapshot)
                m_thisSnapshot->toXml(m_params["this"]);
            setParams(m_params);
        } catch (const std::bad_alloc&) {
            // No body: the service answers the empty call with an error.
        }
        m_params = XmlRpc::XmlRpcValue();
        m_thisSnapshot.reset();
    }
    // On the worker: parsing the reply and building its values is the bulk of
    // a call's cost, and needs nothing but the request's own texts.
    void onTransferEnded(int) override
    {
        readReply(headerText(), body());
        setReplyTextsConsumed();
        // Nothing reads the texts again: they go here, on the thread that
        // made them.
        releaseReplyTexts();
        std::string().swap(m_request);
        std::string().swap(m_response);
    }
    // Nobody follows the progress of a remote call: no message per body piece,
    // and no window to receive one. The final counts still reach
    // onDataReceived when the transfer ends.
    void progressAvailable() override {}
    bool hearsProgress() const override { return false; }

private:
    using Outputs = std::tuple<typename Values::value_type...>;

    // Parses the reply and reads its values into m_values, and the members
    // of its "this" into m_thisRead with the set of those present (the owner
    // itself is only touched on the GUI thread). A member of the wrong type
    // fails the reply, and the owner then stays as it was. On any failure
    // the values stay blank and m_failure holds the local code.
    void readReply(const std::string& headerText, const std::string& body)
    {
        m_replyRead = true;
        m_httpStatus = httpStatusCode(headerText);
        XmlRpc::XmlRpcValue result;
        m_failure = parseReply(*this, headerText, body, result, &m_faultCode);
        if (m_failure)
            return;
        try {
            if (const XmlRpc::XmlRpcValue* thisMember = findMember(result, "this")) {
                auto read = std::make_unique<Owner>();
                m_thisFields = read->fromXml(*thisMember);
                m_thisRead = std::move(read);
            }
            readValues(result, m_values, std::index_sequence_for<Values...>());
        } catch (const XmlRpc::XmlRpcException&) {
            m_failure = VZRPC_ERR_PARSE;
        } catch (const std::bad_alloc&) {
            m_failure = VZRPC_ERR_NOMEM;
        }
        if (m_failure) {
            m_values = Outputs{};
            m_carried = 0;
        }
    }

    template <std::size_t... I>
    void readValues(const XmlRpc::XmlRpcValue& result, Outputs& values, std::index_sequence<I...>)
    {
        // Left to right: the listed read order.
        (readValue<Values>(result, m_keys[I], std::get<I>(values), I), ...);
    }

    template <class V>
    void readValue(const XmlRpc::XmlRpcValue& result, const char* key, typename V::value_type& out,
                   std::size_t index)
    {
        if constexpr (V::kFromReply) {
            const XmlRpc::XmlRpcValue* member = findMember(result, key);
            V::read(member, out);
            if (V::carried(member))
                m_carried |= 1u << index;
        } else {
            m_carried |= 1u << index;
        }
    }

    template <std::size_t... I> static void setErrors(Outputs& values, int code, std::index_sequence<I...>)
    {
        (setError<Values>(std::get<I>(values), code), ...);
    }

    template <class V> static void setError(typename V::value_type& out, int code)
    {
        if constexpr (V::kIsErr)
            out = code;
    }

    // The owner's reply hook of this operation, then the signal's slots.
    void fire(Outputs& values)
    {
        if (!m_owner)
            return;
        Owner& owner = *m_owner;
        const Signal& ownSignal = owner.*m_signal;
        // A copy shares the slot list and keeps it alive when the hook or a
        // slot deletes the owner, and with it the owner's signal. A signal
        // without slots (a caller that set a hook) is not copied.
        std::optional<Signal> shared;
        if (!ownSignal.empty())
            shared.emplace(ownSignal);
        std::apply(
            [&](auto&... value) {
                owner.callsInFlight.runReplyHook(ownSignal, owner, value...); // may delete the owner
                if (shared)
                    (*shared)(owner, value...);
            },
            values);
    }

    void detachOwner() override { m_owner = nullptr; }

    const char* m_method;
    Signal Owner::*m_signal;
    Keys m_keys;
    Owner* m_owner = nullptr;
    // The call's values until the worker writes its text.
    XmlRpc::XmlRpcValue m_params;
    std::unique_ptr<Owner> m_thisSnapshot; // the owner's fields at the call, for "this"; no calls of its own
    bool m_paramsPending = false;
    // The reply as readReply left it: written on the worker before the
    // completion is posted, read on the GUI thread after it arrived.
    bool m_replyRead = false;
    int m_failure = 0;
    int m_httpStatus = 0;
    std::optional<int> m_faultCode;    // of a fault the reply carried, whatever its status
    unsigned m_carried = 0;            // bit i: the reply carried value i
    std::unique_ptr<Owner> m_thisRead; // no calls of its own
    typename Owner::FieldSet m_thisFields = 0;
    Outputs m_values{};
};

// The factory of every operation: a new request aimed at the global client's
// current URL, or null when none could be made.
template <class Request> Request* createRequest()
{
    Request* request = nullptr;
    try {
        request = new Request;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    request->setUrl(g_webSiteClerkModule.getUrl());
    return request;
}

inline void putParam(XmlRpc::XmlRpcValue& v, int value)
{
    v = value;
}

inline void putParam(XmlRpc::XmlRpcValue& v, const std::string& value)
{
    v = value;
}

template <class E> auto putParam(XmlRpc::XmlRpcValue& v, const E& entity) -> decltype(entity.toXml(v), void())
{
    entity.toXml(v);
}

template <class E> void putParam(XmlRpc::XmlRpcValue& v, const std::vector<E>& items)
{
    E::listToXml(items, v);
}

inline void putParams(XmlRpc::XmlRpcValue&)
{
}

template <class V, class... Rest>
void putParams(XmlRpc::XmlRpcValue& params, const char* key, const V& value, const Rest&... rest)
{
    putParam(params[key], value);
    putParams(params, rest...);
}

// The body of every operation method: the (key, value) pairs and the owner
// for "this", then submission to the global client. False when no request
// could be made.
template <class Request, class Owner, class... KeyValues>
bool callOperation(Request* request, Owner& owner, const KeyValues&... keyValues)
{
    if (!request)
        return false;
    std::unique_ptr<Request> pending(request);
    XmlRpc::XmlRpcValue params;
    request->setOwner(&owner);
    putParams(params, keyValues...);
    // "this" is written with the rest on the worker; members are written in
    // key order, so the text is the same.
    request->setParamsForTransfer(std::move(params), owner);
    pending.release();
    // From here the request owns itself; it may even have completed already.
    if (!submitRequest(request)) {
        delete request;
        return false;
    }
    return true;
}

} // namespace vzrpc
