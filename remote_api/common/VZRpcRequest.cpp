#include "VZRpcRequest.h"

#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#endif
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

namespace vzrpc {

int parseReply(XmlRpc::XmlRpcClient& client, const CVZHttpResponse& response, XmlRpc::XmlRpcValue& result)
{
    return parseReply(client, response.headers(), response.body(), result);
}

namespace {

std::optional<int> faultCodeIn(const XmlRpc::XmlRpcValue& fault)
{
    const XmlRpc::XmlRpcValue* code = findMember(fault, "faultCode");
    if (!code || code->getType() != XmlRpc::XmlRpcValue::TypeInt)
        return std::nullopt;
    return static_cast<const int&>(*code);
}

} // namespace

int parseReply(XmlRpc::XmlRpcClient& client, const std::string& headerText, const std::string& body,
               XmlRpc::XmlRpcValue& result, std::optional<int>* faultCode)
{
    if (faultCode)
        faultCode->reset();
    if (httpStatusCode(headerText) != 200 || body.empty()) {
        // A service may refuse a call it cannot read with an error status
        // and a fault saying so. Only a fault is read: an error page is not
        // handed to the parser, which would complain of it on stderr.
        if (faultCode && body.find("<fault>") != std::string::npos) {
            try {
                client.setResponse(std::string(body.data(), ::strnlen(body.data(), body.size())));
                XmlRpc::XmlRpcValue fault;
                if (client.parseResponse(fault) && client.isFault())
                    *faultCode = faultCodeIn(fault);
            } catch (const std::bad_alloc&) {
            }
        }
        return VZRPC_ERR_HTTP;
    }
    try {
        // The text ends at the first NUL, as a C string would.
        client.setResponse(std::string(body.data(), ::strnlen(body.data(), body.size())));
    } catch (const std::bad_alloc&) {
        return VZRPC_ERR_NOMEM;
    }
    if (!client.parseResponse(result))
        return VZRPC_ERR_PARSE;
    if (client.isFault()) {
        if (faultCode)
            *faultCode = faultCodeIn(result);
        return VZRPC_ERR_FAULT;
    }
    // Every reply is one struct; anything else cannot be read by key.
    if (result.getType() != XmlRpc::XmlRpcValue::TypeStruct)
        return VZRPC_ERR_PARSE;
    return 0;
}

CVZRpcRequestStorage& CVZRpcRequestStorage::instance()
{
    static auto* storage = new CVZRpcRequestStorage;
    return *storage;
}

CVZRpcRequestStorage::~CVZRpcRequestStorage()
{
    for (std::size_t index = 0; index < kSizes; ++index) {
        const std::size_t blockSize = (index + 1) * kGrain;
        for (void* block : m_kept[index]) {
            ASAN_UNPOISON_MEMORY_REGION(block, blockSize);
            ::operator delete(block);
        }
    }
}

bool CVZRpcRequestStorage::ownThread()
{
    const std::thread::id self = std::this_thread::get_id();
    std::thread::id owner = m_thread.load(std::memory_order_relaxed);
    if (owner == self)
        return true;
    return owner == std::thread::id() && m_thread.compare_exchange_strong(owner, self);
}

void* CVZRpcRequestStorage::take(std::size_t size)
{
    if (size == 0 || size > kLargest)
        return ::operator new(size);
    const std::size_t index = sizeIndex(size);
    // Every block of a kept size is made as large as its step, so that any
    // object of the step fits the block another one left.
    const std::size_t blockSize = (index + 1) * kGrain;
    if (m_thread.load(std::memory_order_relaxed) == std::this_thread::get_id()) {
        std::vector<void*>& kept = m_kept[index];
        if (!kept.empty()) {
            void* block = kept.back();
            kept.pop_back();
            ASAN_UNPOISON_MEMORY_REGION(block, blockSize);
            return block;
        }
    }
    return ::operator new(blockSize);
}

void CVZRpcRequestStorage::give(void* block, std::size_t size) noexcept
{
    if (block == nullptr)
        return;
    if (size == 0 || size > kLargest) {
        ::operator delete(block);
        return;
    }
    const std::size_t index = sizeIndex(size);
    const std::size_t blockSize = (index + 1) * kGrain;
    if (ownThread() && m_kept[index].size() < kKept) {
        try {
            m_kept[index].push_back(block);
            ASAN_POISON_MEMORY_REGION(block, blockSize);
            return;
        } catch (const std::bad_alloc&) {
            // Not kept: it goes back to the allocator.
        }
    }
    ::operator delete(block);
}

std::size_t CVZRpcRequestStorage::keptCount(std::size_t size) const
{
    if (size == 0 || size > kLargest)
        return 0;
    return m_kept[sizeIndex(size)].size();
}

} // namespace vzrpc
