#pragma once
// Identity of every party the client deals with, and the common base class
// of visitors, clerks, the signed-in user and web-app modules.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class CVZPackParam; // TLV item; the conversions live with it in messaging/

class CVZContact
{
public:
    // What a key names.
    enum EVZKind
    {
        KindNone = -1,
        KindClerk = 0,
        KindVisitor = 1,
    };

    struct SVZContactKey
    {
        int32_t kind = KindNone; // EVZKind
        int32_t id = -1;

        SVZContactKey() = default;
        SVZContactKey(int32_t k, int32_t i) : kind(k), id(i) {}

        bool operator==(const SVZContactKey& o) const { return kind == o.kind && id == o.id; }
        bool operator!=(const SVZContactKey& o) const { return !(*this == o); }
        bool operator<(const SVZContactKey& o) const
        {
            return kind < o.kind || (kind == o.kind && id < o.id);
        }

        void reset();
        bool isValid() const;
        static int packedSize() { return 8; }
        // Writes kind then id, 4 bytes big-endian each; returns 8.
        int toBytes(uint8_t* out) const;
        // Returns 8, or -1 when fewer than 8 bytes are given (see the .cpp).
        int fromBytes(const uint8_t* data, int length);

        // Type-25 TLV item; defined in messaging/ next to CVZPackParam.
        CVZPackParam toPackParam() const;
        void fromPackParam(const CVZPackParam& param);
    };

    // For the stores that look keys up thousands of times a refresh.
    struct SVZContactKeyHash
    {
        std::size_t operator()(const SVZContactKey& key) const
        {
            return std::hash<std::uint64_t>()(std::uint64_t(std::uint32_t(key.kind)) << 32 |
                                              std::uint32_t(key.id));
        }
    };

    CVZContact();
    CVZContact(const CVZContact& other);
    virtual ~CVZContact();

    CVZContact& operator=(const CVZContact& other);
    bool operator==(const CVZContact& other) const;
    bool operator!=(const CVZContact& other) const { return !(*this == other); }

    void setKey(int kind, int id);
    void setKey(const SVZContactKey& key) { m_key = key; }
    const SVZContactKey& key() const { return m_key; }
    void setName(std::string name);
    const std::string& storedName() const { return m_name; }

    virtual std::string name() const;
    virtual bool matches(std::string text) const;

    void copyFrom(const CVZContact& other);

private:
    SVZContactKey m_key;
    std::string m_name;
};
