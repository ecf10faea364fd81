#include "XmlRpcClient.h"

#include "XmlRpcScan.h"
#include "XmlRpcUtil.h"

#include <cstdint>
#include <cstring>
#include <string>

#ifdef __linux__
#include <sys/mman.h>
// Linux 6.1 and 5.14; older kernels refuse them and nothing changes.
#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25
#endif
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
#endif

namespace XmlRpc {

namespace {

// A call of a thousand records is about 2 MiB. In a process that has not yet
// held a buffer that large the allocator maps fresh memory for it, and each
// 4 KiB page then costs a fault when first written: some 500 faults, more than
// the encoding itself. Backed by 2 MiB pages it takes one or two.
constexpr size_t kHugePage = size_t(2) << 20;
// Bodies from half a huge page up get them; below that small pages waste less.
constexpr size_t kHugeBodyFrom = kHugePage / 2;
// The allocator's header and rounding of a block mapped on its own fit in a page.
constexpr size_t kAllocatorSlack = 4096;

// Reserves room for length bytes and has the huge pages the body will fill
// mapped at once. The room reaches half a huge page past the body, so that a
// block the body half fills lies inside it, and is rounded so that an
// allocator that maps a large block on its own maps whole huge pages, which
// the kernel places on a 2 MiB boundary. These are hints: wherever the
// allocator or the kernel does otherwise, the body lives in small pages.
void reserveBody(std::string& body, size_t length)
{
    if (length < kHugeBodyFrom) {
        body.reserve(length);
        return;
    }
    body.reserve((length + kHugePage / 2 + kAllocatorSlack + kHugePage - 1) / kHugePage * kHugePage -
                 kAllocatorSlack);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const uintptr_t begin = reinterpret_cast<uintptr_t>(body.data());
    const uintptr_t end = begin + length;
    const uintptr_t pageMask = kAllocatorSlack - 1;
    for (uintptr_t block = begin & ~uintptr_t(kHugePage - 1); block < end; block += kHugePage) {
        const uintptr_t from = block > begin ? block : begin;
        const uintptr_t to = block + kHugePage < end ? block + kHugePage : end;
        void* const start = reinterpret_cast<void*>(block);
        // The allocator has already written its headers into the blocks at
        // either end (and, in its heap, other memory of this process may share
        // them), so a block becomes huge by being collapsed, which keeps every
        // byte in it as it is. A block the body fills less than half stays small.
        if (to - from >= kHugePage / 2 && madvise(start, kHugePage, MADV_HUGEPAGE) == 0 &&
            madvise(start, kHugePage, MADV_COLLAPSE) == 0)
            continue;
        // Not huge: at least fault the body's own whole pages in with one call.
        const uintptr_t first = (from + pageMask) & ~pageMask;
        const uintptr_t last = to & ~pageMask;
        if (first < last)
            madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
    }
#endif
}

} // namespace

const char XmlRpcClient::REQUEST_BEGIN[] = "<?xml version=\"1.0\"?>\r\n<methodCall><methodName>";
const char XmlRpcClient::REQUEST_END_METHODNAME[] = "</methodName>\r\n";
const char XmlRpcClient::PARAMS_TAG[] = "<params>";
const char XmlRpcClient::PARAMS_ETAG[] = "</params>";
const char XmlRpcClient::PARAM_TAG[] = "<param>";
const char XmlRpcClient::PARAM_ETAG[] = "</param>";
const char XmlRpcClient::REQUEST_END[] = "</methodCall>\r\n";
const char XmlRpcClient::METHODRESPONSE_TAG[] = "<methodResponse>";
const char XmlRpcClient::FAULT_TAG[] = "<fault>";

XmlRpcClient::XmlRpcClient(const char* host, int port, const char* uri)
    : m_host(host ? host : ""), m_port(port), m_uri(uri ? uri : "/RPC2")
{
}

bool XmlRpcClient::generateRequest(const char* methodName, const XmlRpcValue& params)
{
    // Sized once from an estimate: a call with a thousand records is a couple
    // of megabytes, and growing it from empty copies it and maps fresh pages at
    // every step. Measuring it exactly would walk all its values twice.
    const char* name = methodName ? methodName : "";
    size_t length = sizeof REQUEST_BEGIN + std::strlen(name) + sizeof REQUEST_END_METHODNAME +
                    sizeof PARAMS_TAG + sizeof PARAMS_ETAG + sizeof REQUEST_END;
    if (params.getType() == XmlRpcValue::TypeArray) {
        for (int i = 0; i < params.size(); ++i)
            length += sizeof PARAM_TAG + sizeof PARAM_ETAG + params[i].xmlLengthEstimate();
    } else {
        length += sizeof PARAM_TAG + sizeof PARAM_ETAG + params.xmlLengthEstimate();
    }
    std::string body;
    reserveBody(body, length);
    {
        XmlRpcWriter out(body, length);
        out.put(REQUEST_BEGIN, sizeof REQUEST_BEGIN - 1);
        out.put(name, std::strlen(name));
        out.put(REQUEST_END_METHODNAME, sizeof REQUEST_END_METHODNAME - 1);
        if (params.valid()) {
            out.put(PARAMS_TAG, sizeof PARAMS_TAG - 1);
            if (params.getType() == XmlRpcValue::TypeArray) {
                for (int i = 0; i < params.size(); ++i) {
                    out.put(PARAM_TAG, sizeof PARAM_TAG - 1);
                    params[i].writeXml(out);
                    out.put(PARAM_ETAG, sizeof PARAM_ETAG - 1);
                }
            } else {
                out.put(PARAM_TAG, sizeof PARAM_TAG - 1);
                params.writeXml(out);
                out.put(PARAM_ETAG, sizeof PARAM_ETAG - 1);
            }
            out.put(PARAMS_ETAG, sizeof PARAMS_ETAG - 1);
        }
        out.put(REQUEST_END, sizeof REQUEST_END - 1);
    }

    std::string header = generateHeader(body);
    XmlRpcUtil::log(4, "XmlRpcClient::generateRequest: header is %d bytes, content-length is %d.",
                    static_cast<int>(header.size()), static_cast<int>(body.size()));
    if (header.empty())
        m_request = std::move(body);
    else
        m_request = header + body;
    return true;
}

std::string XmlRpcClient::generateHeader(const std::string& body)
{
    std::string header = "POST " + m_uri + " HTTP/1.1\r\nUser-Agent: XmlRpc\r\nHost: " + m_host;
    header += ":" + std::to_string(m_port) + "\r\n";
    header += "Content-Type: text/xml\r\nContent-length: " + std::to_string(body.size()) + "\r\n\r\n";
    return header;
}

bool XmlRpcClient::parseResponse(XmlRpcValue& result)
{
    m_isFault = false;
    int offset = 0;
    if (!XmlRpcUtil::findTag(METHODRESPONSE_TAG, m_response, &offset)) {
        XmlRpcUtil::error(
            "Error in XmlRpcClient::parseResponse: Invalid response - no methodResponse. Response:\n%s",
            m_response.c_str());
        return false;
    }
    if (XmlRpcUtil::nextTagIs(PARAMS_TAG, m_response, &offset) &&
        XmlRpcUtil::nextTagIs(PARAM_TAG, m_response, &offset)) {
        // an ordinary reply
    } else if (XmlRpcUtil::nextTagIs(FAULT_TAG, m_response, &offset)) {
        m_isFault = true;
    } else {
        XmlRpcUtil::error("Error in XmlRpcClient::parseResponse: Invalid response - no param or fault tag. "
                          "Response:\n%s",
                          m_response.c_str());
        m_response.clear();
        return false;
    }
    if (!result.fromXml(m_response, &offset)) {
        XmlRpcUtil::error("Error in XmlRpcClient::parseResponse: Invalid response value. Response:\n%s",
                          m_response.c_str());
        m_response.clear();
        return false;
    }
    m_response.clear();
    return result.valid();
}

} // namespace XmlRpc
