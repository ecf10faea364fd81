#include "VZMessageInfo.h"

#include "VZByteOrder.h"

#include <algorithm>

CVZMessage::CVZMessage(const uint8_t* bytes, int length)
{
    setBytes(bytes, length);
}

CVZMessage::CVZMessage(const CVZPackParam& param)
{
    if (param.type() != CVZPackParam::kTypeMessageBody) {
        return;
    }
    setBytes(param.value(), param.value() ? param.length() : 0);
    m_valid = true;
}

CVZPackParam CVZMessage::toPackParam() const
{
    CVZPackParam param;
    param.setValue(bytes(), length());
    param.setType(CVZPackParam::kTypeMessageBody);
    return param;
}

int CVZMessage::copyTo(uint8_t* out) const
{
    if (m_bytes.empty()) {
        return 0;
    }
    std::copy(m_bytes.begin(), m_bytes.end(), out);
    return length();
}

void CVZMessage::setBytes(const uint8_t* bytes, int length)
{
    if (bytes && length > 0) {
        m_bytes.assign(bytes, bytes + length);
    } else {
        m_bytes.clear();
    }
}

CVZMessageInfo::CVZMessageInfo(const CVZContact::SVZContactKey& key, uint32_t number, bool first, bool second,
                               const uint8_t* bytes, int length)
    : m_key(key), m_number(number), m_first(first), m_second(second)
{
    if (bytes && length > 0) {
        m_bytes.assign(bytes, bytes + length);
    }
}

CVZMessageInfo::CVZMessageInfo(const uint8_t* bytes, int length)
{
    m_valid = parse(bytes, length) >= 0;
}

CVZMessageInfo::CVZMessageInfo(const CVZPackParam& param)
{
    if (param.type() == CVZPackParam::kTypeMessageInfo) {
        m_valid = parse(param.value(), param.value() ? param.length() : 0) >= 0;
    }
}

int CVZMessageInfo::parse(const uint8_t* bytes, int available)
{
    if (!bytes || available < 4) {
        return -1;
    }
    const auto id = static_cast<int32_t>(getBE32(bytes));
    if (available < 8) {
        return -1;
    }
    const auto kind = static_cast<int32_t>(getBE32(bytes + 4));
    if (available < 12) {
        return -1;
    }
    const uint32_t number = getBE32(bytes + 8);
    if (available < 13) {
        return -1;
    }
    const bool first = bytes[12] == 1;
    if (available < 14) {
        return -1;
    }
    const bool second = bytes[13] == 1;
    if (available < kFixedSize) {
        return -1;
    }
    const uint32_t n = getBE32(bytes + 14);
    // Compared as counts: a huge n must not wrap past the bytes present.
    if (n > static_cast<uint32_t>(available - kFixedSize)) {
        return -1;
    }
    m_key = CVZContact::SVZContactKey(kind, id);
    m_number = number;
    m_first = first;
    m_second = second;
    m_bytes.assign(bytes + kFixedSize, bytes + kFixedSize + n);
    return kFixedSize + static_cast<int>(n);
}

int CVZMessageInfo::serialize(uint8_t* out) const
{
    putBE32(out, static_cast<uint32_t>(m_key.id));
    putBE32(out + 4, static_cast<uint32_t>(m_key.kind));
    putBE32(out + 8, m_number);
    out[12] = m_first ? 1 : 0;
    out[13] = m_second ? 1 : 0;
    putBE32(out + 14, static_cast<uint32_t>(m_bytes.size()));
    std::copy(m_bytes.begin(), m_bytes.end(), out + kFixedSize);
    return size();
}

CVZPackParam CVZMessageInfo::toPackParam() const
{
    std::vector<uint8_t> record(static_cast<size_t>(size()));
    serialize(record.data());
    CVZPackParam param;
    param.setValue(record.data(), static_cast<int>(record.size()));
    param.setType(CVZPackParam::kTypeMessageInfo);
    return param;
}
