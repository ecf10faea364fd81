#pragma once
// File blocks over a connected tunnel: the sending peer reads blocks, keeps
// each until the reliable layer has delivered it and adapts block size and
// window to deliveries and losses; the receiving peer writes each block once,
// at its offset, and completes when the announced size has arrived.

#include "VZTunClient.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

struct SVZFileBlock
{
    static constexpr uint32_t kItemType = 14;
    static constexpr int kHeadSize = 12;

    SVZFileBlock() = default;
    SVZFileBlock(uint64_t offset, const uint8_t* bytes, uint32_t length);

    // Bytes used (length + 12), or -1 when the head or the bytes are cut short.
    int parse(const uint8_t* bytes, int length);
    int serializedSize() const { return static_cast<int>(length) + kHeadSize; }
    std::vector<uint8_t> serialize() const;
    // False unless the item is of type 14 and its value reads as a block.
    bool fromParam(const CVZPackParam& param);
    CVZPackParam toParam() const;

    uint64_t offset = 0;
    uint32_t length = 0;
    std::vector<uint8_t> bytes;
};

class CVZFileSendPeer : public CVZTunClient
{
public:
    static constexpr uint32_t kFLBL = vzTunType("FLBL");
    static constexpr int32_t kBlockStep = 994;
    static constexpr int32_t kBlockBound = 4096;
    static constexpr int32_t kGrowAfter = 10;
    static constexpr size_t kWindow = 20;
    static constexpr int32_t kDeliveryCeiling = 200;

    CVZFileSendPeer() = default;
    explicit CVZFileSendPeer(uint64_t totalSize) : m_totalSize(totalSize) {}

    void onPackageFailed(const CVZPackage& package) override { onBlockFailed(package); }
    void onPackageSent(const CVZPackage& package) override { onBlockDelivered(package); }
    virtual void onBlockFailed(const CVZPackage& package);
    virtual void onBlockDelivered(const CVZPackage& package);
    virtual void onProgress(uint64_t count);
    virtual void onComplete() = 0;
    // Bytes read at offset into buffer (at most size), or negative to stop.
    virtual int readBlock(uint64_t offset, int size, uint8_t* buffer) = 0;

    void start();
    void sendNextBlock();

    uint64_t getTotalSize() const { return m_totalSize; }
    void setTotalSize(uint64_t size) { m_totalSize = size; }
    uint64_t getNextOffset() const { return m_nextOffset; }
    void setNextOffset(uint64_t offset) { m_nextOffset = offset; }
    uint64_t getDone() const { return m_done; }
    void setDone(uint64_t done) { m_done = done; }
    bool isPaused() const { return m_paused; }
    void setPaused(bool paused) { m_paused = paused; }
    void pause() { m_paused = true; }

    int32_t blockSize() const { return m_blockSize; }
    size_t blocksInFlight() const { return m_inFlight.size(); }
    bool growthAllowed() const { return m_growthAllowed; }
    bool lossSeen() const { return m_lossSeen; }
    // Blocks given up since the last delivery.
    int consecutiveFailures() const { return m_consecutiveFailures; }

private:
    void sendBlockPackage(const SVZFileBlock& block);

    uint64_t m_totalSize = 0;
    uint64_t m_nextOffset = 0;
    std::map<uint64_t, SVZFileBlock> m_inFlight;
    uint64_t m_done = 0;
    bool m_paused = true;
    bool m_growthAllowed = true;
    bool m_lossSeen = false;
    int32_t m_blockSize = kBlockStep;
    int32_t m_deliveryCount = 0;
    int m_consecutiveFailures = 0;
};

class CVZFileReceivePeer : public CVZTunClient
{
public:
    CVZFileReceivePeer() = default;
    explicit CVZFileReceivePeer(uint64_t totalSize) : m_totalSize(totalSize) {}

    bool onPeerRequest(const std::string& host, uint16_t port, const CVZPackage& request,
                       CVZPackage& reply) override
    {
        return onBlock(host, port, request, reply);
    }
    virtual bool onBlock(const std::string& host, uint16_t port, const CVZPackage& request,
                         CVZPackage& reply);
    virtual void onProgress(uint64_t count);
    virtual void onComplete() = 0;
    // length when written, else 0.
    virtual int writeBlock(uint64_t offset, int length, const uint8_t* data) = 0;
    // A write of the file failed (a full disk, a write error): the file is
    // not what the peer sent, and the transfer cannot end as complete.
    virtual void onWriteFailed() = 0;

    uint64_t getTotalSize() const { return m_totalSize; }
    void setTotalSize(uint64_t size) { m_totalSize = size; }
    uint64_t getReceivedSize() const { return m_received; }
    void setReceivedSize(uint64_t size) { m_received = size; }

protected:
    // A chunk of the file at offset (tunnel block or message-server chunk):
    // written once when it lies within the announced size; false when refused
    // or not written (then onWriteFailed, and the chunk does not count).
    bool acceptChunk(uint64_t offset, const uint8_t* data, uint32_t length);
    void clearReceivedOffsets() { m_receivedOffsets.clear(); }

private:
    std::map<uint64_t, uint32_t> m_receivedOffsets; // offset -> length of what was written
    uint64_t m_received = 0;
    uint64_t m_totalSize = 0;
    bool m_complete = false; // later repeats change nothing
};
