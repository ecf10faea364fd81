#include "VZFilePeer.h"

#include "VZByteOrder.h"

#include <cstring>

SVZFileBlock::SVZFileBlock(uint64_t blockOffset, const uint8_t* data, uint32_t count)
    : offset(blockOffset), length(count), bytes(data, data + count)
{
}

int SVZFileBlock::parse(const uint8_t* data, int available)
{
    if (!data || available < kHeadSize) {
        return -1;
    }
    const uint64_t blockOffset = getBE64(data);
    const uint32_t count = getBE32(data + 8);
    if (count > static_cast<uint32_t>(available - kHeadSize)) {
        return -1;
    }
    offset = blockOffset;
    length = count;
    bytes.assign(data + kHeadSize, data + kHeadSize + count);
    return static_cast<int>(count) + kHeadSize;
}

std::vector<uint8_t> SVZFileBlock::serialize() const
{
    std::vector<uint8_t> out(static_cast<size_t>(serializedSize()));
    putBE64(out.data(), offset);
    putBE32(out.data() + 8, length);
    if (length) {
        std::memcpy(out.data() + kHeadSize, bytes.data(), length);
    }
    return out;
}

bool SVZFileBlock::fromParam(const CVZPackParam& param)
{
    return param.type() == kItemType && parse(param.value(), param.length() > 0 ? param.length() : 0) >= 0;
}

CVZPackParam SVZFileBlock::toParam() const
{
    const std::vector<uint8_t> value = serialize();
    CVZPackParam param;
    param.setValue(value.data(), static_cast<int>(value.size()));
    param.setType(kItemType);
    return param;
}

namespace {

// The block of a "FLBL" package, or false.
bool blockOf(const CVZPackage& package, SVZFileBlock& block)
{
    if (package.type() != CVZFileSendPeer::kFLBL) {
        return false;
    }
    const CVZPackParam* item = package.paramAt(0);
    return item && block.fromParam(*item);
}

} // namespace

void CVZFileSendPeer::onProgress(uint64_t)
{
}

void CVZFileSendPeer::start()
{
    m_paused = false;
    m_lossSeen = false;
    m_growthAllowed = true;
    sendNextBlock();
}

void CVZFileSendPeer::sendBlockPackage(const SVZFileBlock& block)
{
    sendToPeer(kFLBL, {block.toParam()}, false);
}

void CVZFileSendPeer::sendNextBlock()
{
    if (m_paused) {
        return;
    }
    if (m_nextOffset >= m_totalSize && m_totalSize != 0) {
        return;
    }
    // A file of size 0 still sends one empty block, whose delivery completes it.
    if (m_totalSize == 0 && m_inFlight.count(0)) {
        return;
    }
    std::vector<uint8_t> buffer(static_cast<size_t>(m_blockSize));
    const int count = readBlock(m_nextOffset, m_blockSize, buffer.data());
    if (count < 0) {
        return;
    }
    SVZFileBlock block(m_nextOffset, buffer.data(), static_cast<uint32_t>(count));
    auto entry = m_inFlight.insert_or_assign(m_nextOffset, std::move(block));
    m_nextOffset += static_cast<uint64_t>(count);
    sendBlockPackage(entry.first->second);
}

void CVZFileSendPeer::onBlockDelivered(const CVZPackage& package)
{
    if (package.type() != kFLBL) {
        return;
    }
    SVZFileBlock block;
    auto it = m_inFlight.end();
    if (blockOf(package, block)) {
        it = m_inFlight.find(block.offset);
    }
    if (it != m_inFlight.end()) {
        m_done += it->second.length;
        m_inFlight.erase(it);
        m_consecutiveFailures = 0;
        onProgress(block.length);
        if (m_done == m_totalSize) {
            onComplete();
            return; // the owner may have closed or deleted everything
        }
        ++m_deliveryCount;
        if (m_lossSeen) {
            if (m_blockSize > kBlockStep) {
                m_blockSize -= kBlockStep;
                sendNextBlock();
            } else if (m_inFlight.empty()) {
                sendNextBlock();
            }
        } else {
            sendNextBlock();
        }
        m_lossSeen = false;
        if (m_growthAllowed && m_deliveryCount > kGrowAfter) {
            m_deliveryCount = 0;
            if (m_inFlight.size() >= kWindow) {
                if (m_blockSize + kBlockStep < kBlockBound) {
                    m_blockSize += kBlockStep;
                }
            } else {
                sendNextBlock();
            }
        }
        if (m_deliveryCount < kDeliveryCeiling) {
            m_growthAllowed = true;
        }
    }
    // Blocks kept after every package was settled were lost without a report
    // (a send that never left): send them again. Not recorded as requests,
    // since no reply ever comes for a block.
    if (outgoingCount() == 0 && !m_paused) {
        for (const auto& kept : m_inFlight) {
            sendBlockPackage(kept.second);
        }
    }
}

void CVZFileSendPeer::onBlockFailed(const CVZPackage& package)
{
    if (package.type() != kFLBL) {
        return;
    }
    m_growthAllowed = false;
    m_lossSeen = true;
    m_deliveryCount = 0;
    ++m_consecutiveFailures;
    SVZFileBlock block;
    if (!m_paused && blockOf(package, block)) {
        auto it = m_inFlight.find(block.offset);
        if (it != m_inFlight.end()) {
            sendBlockPackage(it->second);
        }
    }
}

void CVZFileReceivePeer::onProgress(uint64_t)
{
}

bool CVZFileReceivePeer::acceptChunk(uint64_t offset, const uint8_t* data, uint32_t length)
{
    // Within the announced size, and not over any byte already written: a
    // peer cannot make the count reach the total with holes left in the file.
    if (m_complete || offset > m_totalSize || length > m_totalSize - offset ||
        (length == 0 && m_totalSize != 0)) {
        return false;
    }
    auto next = m_receivedOffsets.lower_bound(offset);
    if (next != m_receivedOffsets.end() && next->first == offset) {
        return true; // a repeat: already written and counted
    }
    if (next != m_receivedOffsets.end() && length > 0 && next->first < offset + length) {
        return false;
    }
    if (next != m_receivedOffsets.begin()) {
        auto previous = std::prev(next);
        if (previous->first + previous->second > offset) {
            return false;
        }
    }
    if (writeBlock(offset, static_cast<int>(length), data) != static_cast<int>(length)) {
        onWriteFailed();
        return false;
    }
    m_receivedOffsets.emplace(offset, length);
    m_received += length;
    onProgress(length);
    if (m_received == m_totalSize) {
        m_receivedOffsets.clear();
        m_complete = true;
        onComplete();
    }
    return true;
}

bool CVZFileReceivePeer::onBlock(const std::string&, uint16_t, const CVZPackage& request, CVZPackage& reply)
{
    if (request.type() != CVZFileSendPeer::kFLBL) {
        return false;
    }
    SVZFileBlock block;
    const CVZPackParam* item = request.paramAt(0);
    if (!item || !block.fromParam(*item)) {
        reply.setStatus(1);
        return false;
    }
    reply.setStatus(acceptChunk(block.offset, block.bytes.data(), block.length) ? 0 : 1);
    return false;
}
