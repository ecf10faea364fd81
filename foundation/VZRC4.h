#pragma once
// RC4 stream cipher, shared by the keyed text cipher and the database page
// cipher. Encryption and decryption are the same XOR with the key stream.

#include <cstddef>
#include <cstdint>

class CVZRC4
{
public:
    // An empty key behaves as the one-byte key 0.
    CVZRC4(const void* key, size_t length);
    CVZRC4(const CVZRC4&) = delete;
    CVZRC4& operator=(const CVZRC4&) = delete;
    // Wipes the state: it would give the rest of the stream away.
    ~CVZRC4();

    // XORs the data with the next bytes of the key stream.
    void process(void* data, size_t length);
    // Writes the next bytes of the key stream.
    void keystream(void* out, size_t length);

private:
    uint8_t m_s[256];
    uint8_t m_i = 0;
    uint8_t m_j = 0;
};
