#include "VZRC4.h"

#include <openssl/crypto.h>

#include <cstring>
#include <utility>

CVZRC4::CVZRC4(const void* key, size_t length)
{
    static const uint8_t zeroKey = 0;
    const uint8_t* k = length ? static_cast<const uint8_t*>(key) : &zeroKey;
    if (!length)
        length = 1;
    for (int i = 0; i < 256; ++i)
        m_s[i] = static_cast<uint8_t>(i);
    unsigned j = 0;
    for (unsigned i = 0; i < 256; ++i) {
        j = (j + m_s[i] + k[i % length]) & 0xff;
        std::swap(m_s[i], m_s[j]);
    }
}

CVZRC4::~CVZRC4()
{
    OPENSSL_cleanse(m_s, sizeof(m_s));
    m_i = m_j = 0;
}

void CVZRC4::process(void* data, size_t length)
{
    uint8_t* p = static_cast<uint8_t*>(data);
    uint8_t i = m_i;
    uint8_t j = m_j;
    for (size_t n = 0; n < length; ++n) {
        i = static_cast<uint8_t>(i + 1);
        j = static_cast<uint8_t>(j + m_s[i]);
        std::swap(m_s[i], m_s[j]);
        p[n] ^= m_s[static_cast<uint8_t>(m_s[i] + m_s[j])];
    }
    m_i = i;
    m_j = j;
}

void CVZRC4::keystream(void* out, size_t length)
{
    std::memset(out, 0, length);
    process(out, length);
}
