#pragma once
// Decoder of an HTTP/1.1 chunked body, fed with pieces split anywhere.
//
// A size line is read as hexadecimal with strtol's rules: leading white space
// skipped, reading stops at the first non-hex character (chunk extensions after
// ";" are ignored). Size 0 or a line without a number ends the body; nothing
// after it (trailer lines, the final CR LF) reaches the output.

#include <cstddef>
#include <string>

class CVZChunkDecoder
{
public:
    // Appends the decoded bytes of the piece to out.
    void feed(const char* data, std::size_t length, std::string& out);
    void feed(const std::string& piece, std::string& out) { feed(piece.data(), piece.size(), out); }
    // The terminating chunk has been read.
    bool finished() const { return m_state == State::Done; }
    void reset();

private:
    enum class State
    {
        Size,
        Data,
        DataEnd,
        Done
    };
    State m_state = State::Size;
    std::string m_sizeLine;        // the size line read so far
    unsigned long long m_left = 0; // bytes of the current chunk still to come
};
