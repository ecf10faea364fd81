#include "VZUserCommand.h"

#include "VZByteOrder.h"
#include "VZCommandFields.h"
#include "VZPackParam.h"

#include <cstring>
#include <ctime>

namespace {

// Sequence of the commands built in this process; the first one gets 1.
// Only the GUI thread builds commands, so the counter is not protected.
uint32_t s_commandSequence = 0;

uint32_t drawSequence()
{
    return ++s_commandSequence;
}

uint32_t nowLow32()
{
    return static_cast<uint32_t>(static_cast<uint64_t>(std::time(nullptr)));
}

void padTag(const char* tag, char out[CVZUserCommand::kTagSize])
{
    std::memset(out, 0, CVZUserCommand::kTagSize);
    if (!tag)
        return;
    for (int i = 0; i < CVZUserCommand::kTagSize && tag[i]; ++i)
        out[i] = tag[i];
}

bool hasTrailerAt(const uint8_t* data, int length)
{
    return data[length - 6] == 'V' && data[length - 5] == 'Z';
}

} // namespace

CVZUserCommand::CVZUserCommand() : CVZUserCommand("UNDEFINE")
{
}

CVZUserCommand::CVZUserCommand(const char* tag) : m_sequence(drawSequence()), m_time(nowLow32())
{
    setTag(tag);
}

CVZUserCommand::CVZUserCommand(const char* tag, const SVZContactKey& receiver, const SVZContactKey& sender)
    : m_sender(sender), m_receiver(receiver), m_sequence(drawSequence()), m_time(nowLow32())
{
    setTag(tag);
}

CVZUserCommand::CVZUserCommand(const CVZUserCommand& other)
    : m_parsed(other.m_parsed), m_sender(other.m_sender), m_receiver(other.m_receiver),
      m_sequence(other.m_sequence), m_time(other.m_time)
{
    std::memcpy(m_tag, other.m_tag, sizeof m_tag);
}

CVZUserCommand::CVZUserCommand(const void* data, int length)
{
    parse(static_cast<const uint8_t*>(data), length);
}

CVZUserCommand::CVZUserCommand(const CVZPackParam& param)
{
    if (param.type() == CVZPackParam::kTypeUserCommand)
        parse(param.value(), param.length());
}

CVZUserCommand::~CVZUserCommand() = default;

void CVZUserCommand::parse(const uint8_t* data, int length)
{
    m_parsed = decode(data, length) != -1;
}

void CVZUserCommand::setTag(const char* tag)
{
    padTag(tag, m_tag);
    m_tag[kTagSize] = '\0';
}

bool CVZUserCommand::hasTag(const char* tag) const
{
    char padded[kTagSize];
    padTag(tag, padded);
    return std::memcmp(padded, m_tag, kTagSize) == 0;
}

int CVZUserCommand::decode(const uint8_t* data, int length)
{
    vzcmd::CVZFieldReader in(data, length);
    int32_t id;
    uint8_t kind;
    if (!in.readI32(id))
        return -1;
    m_receiver.id = id;
    if (!in.readU8(kind))
        return -1;
    m_receiver.kind = static_cast<int8_t>(kind);
    if (!in.readI32(id))
        return -1;
    m_sender.id = id;
    if (!in.readU8(kind))
        return -1;
    m_sender.kind = static_cast<int8_t>(kind);
    if (!in.readU32(m_sequence))
        return -1;
    if (!in.readRaw(m_tag, kTagSize))
        return -1;
    m_tag[kTagSize] = '\0';
    if (!in.readU32(m_time))
        return -1;

    const int rest = length - kHeaderSize;
    const int used = decodeBody(data + kHeaderSize, rest);
    if (used < 0 || used > rest)
        return -1;
    const int after = rest - used;
    if (after < kTrailerSize || !hasTrailerAt(data, length))
        return kHeaderSize + used;
    // The trailer is not part of the extension.
    const auto version = static_cast<int32_t>(getBE32(data + length - 4));
    const int ext = decodeExtension(data + kHeaderSize + used, after - kTrailerSize, version);
    if (ext < 0 || ext > after - kTrailerSize)
        return kHeaderSize + used;
    return kHeaderSize + used + ext;
}

void CVZUserCommand::parseTagged(const void* bytes, int length, const char* expectedTag)
{
    m_parsed = false;
    if (!hasTag(expectedTag))
        return;
    const auto* data = static_cast<const uint8_t*>(bytes);
    if (!data || length < kHeaderSize)
        return;
    const int rest = length - kHeaderSize;
    const int used = decodeBody(data + kHeaderSize, rest);
    if (used < 0 || used > rest)
        return;
    m_parsed = true;
    // A trailer right after the body means there is no extension to read.
    if (static_cast<int64_t>(kHeaderSize) + used + kTrailerSize < length && hasTrailerAt(data, length)) {
        const auto version = static_cast<int32_t>(getBE32(data + length - 4));
        decodeExtension(data + kHeaderSize + used, rest - used - kTrailerSize, version);
    }
}

int CVZUserCommand::encode(uint8_t* out) const
{
    vzcmd::CVZFieldWriter header(out);
    header.putU32(static_cast<uint32_t>(m_receiver.id));
    header.putU8(static_cast<uint8_t>(m_receiver.kind));
    header.putU32(static_cast<uint32_t>(m_sender.id));
    header.putU8(static_cast<uint8_t>(m_sender.kind));
    header.putU32(m_sequence);
    header.putBytes(m_tag, kTagSize);
    header.putU32(m_time);

    const int body = encodeBody(out + kHeaderSize);
    const int ext = encodeExtension(out + kHeaderSize + body);
    uint8_t* trailer = out + kHeaderSize + body + ext;
    trailer[0] = 'V';
    trailer[1] = 'Z';
    putBE32(trailer + 2, static_cast<uint32_t>(extensionVersion()));
    return body + ext + kHeaderSize + kTrailerSize;
}

std::vector<uint8_t> CVZUserCommand::encoded() const
{
    std::vector<uint8_t> out(static_cast<size_t>(encodedSize()));
    out.resize(static_cast<size_t>(encode(out.data())));
    return out;
}

CVZPackParam CVZUserCommand::toPackParam() const
{
    const std::vector<uint8_t> bytes = encoded();
    CVZPackParam param;
    param.setValue(bytes.data(), static_cast<int>(bytes.size()));
    param.setType(CVZPackParam::kTypeUserCommand);
    return param;
}

int CVZUserCommand::bodySize() const
{
    return 0;
}

int CVZUserCommand::decodeBody(const uint8_t*, int)
{
    return 0;
}

int CVZUserCommand::encodeBody(uint8_t*) const
{
    return 0;
}

int CVZUserCommand::extensionSize() const
{
    return 0;
}

int32_t CVZUserCommand::extensionVersion() const
{
    return 0;
}

int CVZUserCommand::decodeExtension(const uint8_t*, int, int32_t)
{
    return 0;
}

int CVZUserCommand::encodeExtension(uint8_t*) const
{
    return 0;
}

int CVZValuePairCommand::decodeBody(const uint8_t* data, int length)
{
    vzcmd::CVZFieldReader in(data, length);
    uint32_t first = 0, second = 0;
    if (!in.readU32(first) || !in.readU32(second))
        return -1;
    m_first = first;
    m_second = second;
    return in.used();
}

int CVZValuePairCommand::encodeBody(uint8_t* out) const
{
    vzcmd::CVZFieldWriter w(out);
    w.putU32(m_first);
    w.putU32(m_second);
    return w.written();
}
