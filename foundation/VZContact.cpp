#include "VZContact.h"

#include <utility>

namespace {

void putWord(uint8_t* out, int32_t value)
{
    const uint32_t v = static_cast<uint32_t>(value);
    out[0] = static_cast<uint8_t>(v >> 24);
    out[1] = static_cast<uint8_t>(v >> 16);
    out[2] = static_cast<uint8_t>(v >> 8);
    out[3] = static_cast<uint8_t>(v);
}

int32_t getWord(const uint8_t* p)
{
    const uint32_t v =
        (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    return static_cast<int32_t>(v);
}

} // namespace

void CVZContact::SVZContactKey::reset()
{
    kind = KindNone;
    id = -1;
}

bool CVZContact::SVZContactKey::isValid() const
{
    return kind != KindNone && id > 0;
}

int CVZContact::SVZContactKey::toBytes(uint8_t* out) const
{
    putWord(out, kind);
    putWord(out + 4, id);
    return 8;
}

int CVZContact::SVZContactKey::fromBytes(const uint8_t* data, int length)
{
    // Short input: take what is whole and report failure, never read past it.
    if (data == nullptr || length < 4)
        return -1;
    kind = getWord(data);
    if (length < 8)
        return -1;
    id = getWord(data + 4);
    return 8;
}

CVZContact::CVZContact() = default;

CVZContact::CVZContact(const CVZContact& other)
{
    copyFrom(other);
}

CVZContact::~CVZContact() = default;

CVZContact& CVZContact::operator=(const CVZContact& other)
{
    if (*this != other)
        copyFrom(other);
    return *this;
}

bool CVZContact::operator==(const CVZContact& other) const
{
    return m_key == other.m_key && m_name == other.m_name;
}

void CVZContact::setKey(int kind, int id)
{
    m_key.kind = kind;
    m_key.id = id;
}

void CVZContact::setName(std::string name)
{
    m_name = std::move(name);
}

std::string CVZContact::name() const
{
    return m_name;
}

bool CVZContact::matches(std::string) const
{
    return false;
}

void CVZContact::copyFrom(const CVZContact& other)
{
    if (&other == this)
        return;
    m_key = other.m_key;
    // The other's display name, so that a composed name survives the copy.
    m_name = other.name();
}
