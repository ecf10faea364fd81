#include "XmlRpcValue.h"

#include "VZTextUtil.h"
#include "XmlRpcScan.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <ostream>
#include <unordered_set>

namespace XmlRpc {

namespace {

const char kValueTag[] = "<value>";
const char kValueEndTag[] = "</value>";

// Numbers on the wire use a decimal point whatever locale the GUI set.
locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

class CNumericLocale
{
public:
    CNumericLocale() : m_previous(uselocale(cLocale())) {}
    ~CNumericLocale() { uselocale(m_previous); }
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
    locale_t m_previous;
};

std::string& doubleFormat()
{
    static std::string format("%f");
    return format;
}

// 72 characters a line: a line feed after every 18th full group.
void appendBase64(std::string& out, const XmlRpcValue::BinaryData& bytes)
{
    const std::string encoded = base64Encode(bytes.data(), bytes.size());
    const size_t fullGroups = (bytes.size() / 3) * 4;
    for (size_t pos = 0; pos < encoded.size(); pos += 72) {
        out.append(encoded, pos, 72);
        if (pos + 72 <= fullGroups)
            out.push_back('\n');
    }
}

// Skips what is not base64; "=" ends the data; a trailing partial group is dropped.
void decodeBase64(const char* text, size_t length, XmlRpcValue::BinaryData& out)
{
    out.reserve(length / 4 * 3);
    int quad[4];
    int n = 0;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '=') {
            if (n == 2) {
                out.push_back(static_cast<char>((quad[0] << 2) | (quad[1] >> 4)));
            } else if (n == 3) {
                out.push_back(static_cast<char>((quad[0] << 2) | (quad[1] >> 4)));
                out.push_back(static_cast<char>(((quad[1] & 15) << 4) | (quad[2] >> 2)));
            }
            return;
        }
        const int digit = base64Value(c);
        if (digit < 0)
            continue;
        quad[n++] = digit;
        if (n == 4) {
            out.push_back(static_cast<char>((quad[0] << 2) | (quad[1] >> 4)));
            out.push_back(static_cast<char>(((quad[1] & 15) << 4) | (quad[2] >> 2)));
            out.push_back(static_cast<char>(((quad[2] & 3) << 6) | quad[3]));
            n = 0;
        }
    }
}

bool sameTime(const struct tm& a, const struct tm& b)
{
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday &&
           a.tm_hour == b.tm_hour && a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

// The dateTime text into buffer (at most 96 bytes with its NUL); its length.
size_t writeTime(const struct tm& t, char* buffer)
{
    const int length = std::snprintf(buffer, 96, "%4d%02d%02dT%02d:%02d:%02d", t.tm_year, t.tm_mon, t.tm_mday,
                                     t.tm_hour, t.tm_min, t.tm_sec);
    return length < 0 ? 0 : std::min(static_cast<size_t>(length), size_t(95));
}

std::string timeText(const struct tm& t)
{
    char buffer[96];
    return std::string(buffer, writeTime(t, buffer));
}

// The number in the double format into buffer (kDoubleRoom bytes with its
// NUL); its full length, which may exceed what the buffer took.
constexpr size_t kDoubleRoom = 64;
int writeDouble(double value, char* buffer)
{
    CNumericLocale numeric;
    return std::snprintf(buffer, kDoubleRoom, doubleFormat().c_str(), value);
}

std::string doubleText(double value)
{
    char buffer[kDoubleRoom];
    const int length = writeDouble(value, buffer);
    if (length < 0)
        return std::string();
    if (static_cast<size_t>(length) < kDoubleRoom)
        return std::string(buffer, static_cast<size_t>(length));
    CNumericLocale numeric;
    std::string big(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(&big[0], big.size(), doubleFormat().c_str(), value);
    big.resize(static_cast<size_t>(length));
    return big;
}

} // namespace

// The reader of value elements. Searches that may run to the end of the text
// remember their last answer: offsets mostly move forward, so a text full of
// unterminated elements is scanned once per search kind, not once per element.
class XmlRpcParser
{
public:
    explicit XmlRpcParser(const std::string& text) : m_text(text) {}

    bool parseValue(XmlRpcValue& value, size_t& offset, int depth);

private:
    struct SFound
    {
        bool known = false;
        size_t from = 0;
        size_t at = std::string::npos;
    };

    size_t find(SFound& cache, const char* needle, size_t length, size_t from)
    {
        if (cache.known && cache.from <= from && (cache.at == std::string::npos || from <= cache.at))
            return cache.at;
        cache.known = true;
        cache.from = from;
        cache.at = length == 1 ? m_text.find(needle[0], from) : m_text.find(needle, from, length);
        return cache.at;
    }

    bool nextTagIs(const char* tag, size_t length, size_t& offset) const
    {
        const size_t at = scan::skipSpace(m_text, offset);
        if (m_text.compare(at, length, tag, length) != 0)
            return false;
        offset = at + length;
        return true;
    }

    bool readString(XmlRpcValue& value, size_t& offset);
    bool readArray(XmlRpcValue& value, size_t& offset, int depth);
    bool readStruct(XmlRpcValue& value, size_t& offset, int depth);

    const std::string& m_text;
    SFound m_valueEnd, m_nameOpen, m_nameClose, m_less, m_greater;
    // Offsets where a value failed to read. After an array stops at a bad
    // element, its ancestors resume inside that element's text (at the next
    // "</value>"); without this, nested failures re-read the same text at every
    // level, exponentially in the depth. A value at a given offset reads the
    // same way in any context, so a failure stays a failure.
    std::unordered_set<size_t> m_failedAt;
    bool m_tooDeep = false;
};

bool XmlRpcParser::readString(XmlRpcValue& value, size_t& offset)
{
    const size_t less = find(m_less, "<", 1, offset);
    if (less == std::string::npos)
        return false;
    std::string* text = new std::string;
    scan::appendDecoded(*text, m_text.data() + offset, less - offset);
    value.m_value.asString = text;
    value.m_type = XmlRpcValue::TypeString;
    offset = less;
    return true;
}

bool XmlRpcParser::readArray(XmlRpcValue& value, size_t& offset, int depth)
{
    if (!nextTagIs("<data>", 6, offset))
        return false;
    value.m_value.asArray = new XmlRpcValue::ValueArray;
    value.m_type = XmlRpcValue::TypeArray;
    XmlRpcValue::ValueArray& items = *value.m_value.asArray;
    for (;;) {
        XmlRpcValue item;
        if (!parseValue(item, offset, depth + 1))
            break;
        items.push_back(std::move(item));
    }
    if (m_tooDeep)
        return false;
    nextTagIs("</data>", 7, offset);
    return true;
}

bool XmlRpcParser::readStruct(XmlRpcValue& value, size_t& offset, int depth)
{
    value.m_value.asStruct = new XmlRpcValue::ValueStruct;
    value.m_type = XmlRpcValue::TypeStruct;
    XmlRpcValue::ValueStruct& members = *value.m_value.asStruct;
    while (nextTagIs("<member>", 8, offset)) {
        std::string name;
        if (offset < m_text.size()) {
            const size_t open = find(m_nameOpen, "<name>", 6, offset);
            if (open != std::string::npos) {
                const size_t close = find(m_nameClose, "</name>", 7, open + 6);
                if (close != std::string::npos) {
                    name.assign(m_text, open + 6, close - (open + 6));
                    offset = close + 7;
                }
            }
        }
        XmlRpcValue member;
        if (!parseValue(member, offset, depth + 1))
            return false;
        // A repeated name keeps its first value.
        members.emplace_hint(members.end(), std::move(name), std::move(member));
        nextTagIs("</member>", 9, offset);
    }
    return true;
}

bool XmlRpcParser::parseValue(XmlRpcValue& value, size_t& offset, int depth)
{
    value.invalidate();
    if (depth > XmlRpcValue::kMaxParseDepth) {
        m_tooDeep = true;
        return false;
    }
    size_t at = offset;
    if (!nextTagIs(kValueTag, 7, at))
        return false;
    if (m_failedAt.count(offset) != 0)
        return false;
    const size_t afterValueTag = at;
    const size_t tagStart = scan::skipSpace(m_text, at);
    bool ok = false;
    if (tagStart >= m_text.size() || m_text[tagStart] != '<') {
        ok = readString(value, at);
    } else {
        const size_t tagEnd = find(m_greater, ">", 1, tagStart);
        if (tagEnd == std::string::npos)
            return false;
        const char* tag = m_text.data() + tagStart;
        const size_t tagLength = tagEnd + 1 - tagStart;
        auto is = [&](const char* name) {
            return std::strlen(name) == tagLength && std::memcmp(tag, name, tagLength) == 0;
        };
        at = tagEnd + 1;
        if (is("<boolean>")) {
            int number = 0;
            const size_t end = scan::parseLong(m_text.data(), at, m_text.size(), number);
            if (end != at && (number == 0 || number == 1)) {
                value.m_value.asBool = number == 1;
                value.m_type = XmlRpcValue::TypeBoolean;
                at = end;
                ok = true;
            }
        } else if (is("<i4>") || is("<int>")) {
            int number = 0;
            const size_t end = scan::parseLong(m_text.data(), at, m_text.size(), number);
            if (end != at) {
                value.m_value.asInt = number;
                value.m_type = XmlRpcValue::TypeInt;
                at = end;
                ok = true;
            }
        } else if (is("<double>")) {
            const char* start = m_text.c_str() + at;
            char* end = nullptr;
            const double number = strtod_l(start, &end, cLocale());
            if (end != start) {
                value.m_value.asDouble = number;
                value.m_type = XmlRpcValue::TypeDouble;
                at += static_cast<size_t>(end - start);
                ok = true;
            }
        } else if (is("<string>")) {
            ok = readString(value, at);
        } else if (is("<string/>")) {
            value.m_value.asString = new std::string;
            value.m_type = XmlRpcValue::TypeString;
            ok = true;
        } else if (is("<dateTime.iso8601>")) {
            const size_t less = find(m_less, "<", 1, at);
            if (less != std::string::npos) {
                const std::string text = m_text.substr(at, less - at);
                struct tm t = {};
                if (std::sscanf(text.c_str(), "%4d%2d%2dT%2d:%2d:%2d", &t.tm_year, &t.tm_mon, &t.tm_mday,
                                &t.tm_hour, &t.tm_min, &t.tm_sec) == 6) {
                    t.tm_isdst = -1;
                    value.m_value.asTime = new struct tm(t);
                    value.m_type = XmlRpcValue::TypeDateTime;
                    at = less;
                    ok = true;
                }
            }
        } else if (is("<base64>")) {
            const size_t less = find(m_less, "<", 1, at);
            if (less != std::string::npos) {
                auto* bytes = new XmlRpcValue::BinaryData;
                value.m_value.asBinary = bytes;
                value.m_type = XmlRpcValue::TypeBase64;
                decodeBase64(m_text.data() + at, less - at, *bytes);
                at = less;
                ok = true;
            }
        } else if (is("<array>")) {
            ok = readArray(value, at, depth);
        } else if (is("<struct>")) {
            ok = readStruct(value, at, depth);
        } else if (is(kValueEndTag)) {
            at = afterValueTag;
            ok = readString(value, at);
        }
    }
    if (!ok || m_tooDeep) {
        value.invalidate();
        m_failedAt.insert(offset);
        return false;
    }
    if (at < m_text.size()) {
        const size_t end = find(m_valueEnd, kValueEndTag, 8, at);
        if (end != std::string::npos)
            at = end + 8;
    }
    offset = at;
    return true;
}

XmlRpcValue::XmlRpcValue(const char* value) : m_type(TypeString)
{
    m_value.asString = new std::string(value ? value : "");
}

XmlRpcValue::XmlRpcValue(const std::string& value) : m_type(TypeString)
{
    m_value.asString = new std::string(value);
}

XmlRpcValue::XmlRpcValue(std::string&& value) : m_type(TypeString)
{
    m_value.asString = new std::string(std::move(value));
}

XmlRpcValue::XmlRpcValue(const struct tm& value) : m_type(TypeDateTime)
{
    m_value.asTime = new struct tm(value);
}

XmlRpcValue::XmlRpcValue(const void* data, int bytes) : m_type(TypeBase64)
{
    const char* begin = static_cast<const char*>(data);
    m_value.asBinary = begin && bytes > 0 ? new BinaryData(begin, begin + bytes) : new BinaryData;
}

XmlRpcValue::XmlRpcValue(const std::string& xml, int* offset) : m_type(TypeInvalid)
{
    m_value.asBinary = nullptr;
    fromXml(xml, offset);
}

XmlRpcValue::XmlRpcValue(const XmlRpcValue& other) : m_type(other.m_type)
{
    switch (other.m_type) {
    case TypeString:
        m_value.asString = new std::string(*other.m_value.asString);
        break;
    case TypeDateTime:
        m_value.asTime = new struct tm(*other.m_value.asTime);
        break;
    case TypeBase64:
        m_value.asBinary = new BinaryData(*other.m_value.asBinary);
        break;
    case TypeArray:
        m_value.asArray = new ValueArray(*other.m_value.asArray);
        break;
    case TypeStruct:
        m_value.asStruct = new ValueStruct(*other.m_value.asStruct);
        break;
    default:
        m_value = other.m_value;
        break;
    }
}

XmlRpcValue::XmlRpcValue(XmlRpcValue&& other) noexcept : m_type(other.m_type), m_value(other.m_value)
{
    other.m_type = TypeInvalid;
    other.m_value.asBinary = nullptr;
}

XmlRpcValue& XmlRpcValue::operator=(const XmlRpcValue& other)
{
    if (this != &other) {
        // Copy first: other may live inside this value.
        XmlRpcValue copy(other);
        *this = std::move(copy);
    }
    return *this;
}

XmlRpcValue& XmlRpcValue::operator=(XmlRpcValue&& other) noexcept
{
    if (this != &other) {
        // Take other's content first: other may live inside this value.
        const Type type = other.m_type;
        const auto content = other.m_value;
        other.m_type = TypeInvalid;
        other.m_value.asBinary = nullptr;
        invalidate();
        m_type = type;
        m_value = content;
    }
    return *this;
}

void XmlRpcValue::invalidate()
{
    switch (m_type) {
    case TypeString:
        delete m_value.asString;
        break;
    case TypeDateTime:
        delete m_value.asTime;
        break;
    case TypeBase64:
        delete m_value.asBinary;
        break;
    case TypeArray:
        delete m_value.asArray;
        break;
    case TypeStruct:
        delete m_value.asStruct;
        break;
    default:
        break;
    }
    m_type = TypeInvalid;
    m_value.asBinary = nullptr;
}

bool XmlRpcValue::operator==(const XmlRpcValue& other) const
{
    if (m_type != other.m_type)
        return false;
    switch (m_type) {
    case TypeInvalid:
        return true;
    case TypeBoolean:
        return m_value.asBool == other.m_value.asBool;
    case TypeInt:
        return m_value.asInt == other.m_value.asInt;
    case TypeDouble:
        return m_value.asDouble == other.m_value.asDouble;
    case TypeString:
        return *m_value.asString == *other.m_value.asString;
    case TypeDateTime:
        return sameTime(*m_value.asTime, *other.m_value.asTime);
    case TypeBase64:
        return *m_value.asBinary == *other.m_value.asBinary;
    case TypeArray:
        return *m_value.asArray == *other.m_value.asArray;
    case TypeStruct:
        return *m_value.asStruct == *other.m_value.asStruct;
    }
    return false;
}

void XmlRpcValue::assertType(Type type) const
{
    if (m_type != type)
        throw XmlRpcException("type error");
}

void XmlRpcValue::assertTypeOrInvalid(Type type)
{
    if (m_type == type)
        return;
    if (m_type != TypeInvalid)
        throw XmlRpcException("type error");
    switch (type) {
    case TypeBoolean:
        m_value.asBool = false;
        break;
    case TypeInt:
        m_value.asInt = 0;
        break;
    case TypeDouble:
        m_value.asDouble = 0.0;
        break;
    case TypeString:
        m_value.asString = new std::string;
        break;
    case TypeDateTime:
        m_value.asTime = new struct tm();
        break;
    case TypeBase64:
        m_value.asBinary = new BinaryData;
        break;
    case TypeArray:
        m_value.asArray = new ValueArray;
        break;
    case TypeStruct:
        m_value.asStruct = new ValueStruct;
        break;
    case TypeInvalid:
        return;
    }
    m_type = type;
}

void XmlRpcValue::assertArray(int size)
{
    if (size < 0)
        throw XmlRpcException("range error: negative array index");
    if (m_type == TypeInvalid) {
        m_value.asArray = new ValueArray(static_cast<size_t>(size));
        m_type = TypeArray;
        return;
    }
    if (m_type != TypeArray)
        throw XmlRpcException("type error: expected an array");
    if (m_value.asArray->size() < static_cast<size_t>(size))
        m_value.asArray->resize(static_cast<size_t>(size));
}

void XmlRpcValue::assertArray(int size) const
{
    if (m_type != TypeArray)
        throw XmlRpcException("type error: expected an array");
    if (size < 0 || m_value.asArray->size() < static_cast<size_t>(size))
        throw XmlRpcException("range error: array index too large");
}

void XmlRpcValue::assertStruct()
{
    if (m_type == TypeInvalid) {
        m_value.asStruct = new ValueStruct;
        m_type = TypeStruct;
    } else if (m_type != TypeStruct) {
        throw XmlRpcException("type error: expected a struct");
    }
}

XmlRpcValue::operator bool&()
{
    assertTypeOrInvalid(TypeBoolean);
    return m_value.asBool;
}

XmlRpcValue::operator int&()
{
    assertTypeOrInvalid(TypeInt);
    return m_value.asInt;
}

XmlRpcValue::operator double&()
{
    assertTypeOrInvalid(TypeDouble);
    return m_value.asDouble;
}

XmlRpcValue::operator std::string&()
{
    assertTypeOrInvalid(TypeString);
    return *m_value.asString;
}

XmlRpcValue::operator struct tm &()
{
    assertTypeOrInvalid(TypeDateTime);
    return *m_value.asTime;
}

XmlRpcValue::operator BinaryData&()
{
    assertTypeOrInvalid(TypeBase64);
    return *m_value.asBinary;
}

namespace {
const bool kNoBool = false;
const int kNoInt = 0;
const double kNoDouble = 0.0;
const std::string kNoString;
const struct tm kNoTime = {};
const XmlRpcValue::BinaryData kNoBytes;
} // namespace

// An invalid value reads as the empty content of the asked type, as the
// writing forms would make it, without changing the value.
XmlRpcValue::operator const bool&() const
{
    if (m_type == TypeInvalid)
        return kNoBool;
    assertType(TypeBoolean);
    return m_value.asBool;
}

XmlRpcValue::operator const int&() const
{
    if (m_type == TypeInvalid)
        return kNoInt;
    assertType(TypeInt);
    return m_value.asInt;
}

XmlRpcValue::operator const double&() const
{
    if (m_type == TypeInvalid)
        return kNoDouble;
    assertType(TypeDouble);
    return m_value.asDouble;
}

XmlRpcValue::operator const std::string&() const
{
    if (m_type == TypeInvalid)
        return kNoString;
    assertType(TypeString);
    return *m_value.asString;
}

XmlRpcValue::operator const struct tm &() const
{
    if (m_type == TypeInvalid)
        return kNoTime;
    assertType(TypeDateTime);
    return *m_value.asTime;
}

XmlRpcValue::operator const BinaryData&() const
{
    if (m_type == TypeInvalid)
        return kNoBytes;
    assertType(TypeBase64);
    return *m_value.asBinary;
}

XmlRpcValue& XmlRpcValue::operator[](int i)
{
    if (i < 0)
        throw XmlRpcException("range error: negative array index");
    assertArray(i + 1);
    return (*m_value.asArray)[static_cast<size_t>(i)];
}

const XmlRpcValue& XmlRpcValue::operator[](int i) const
{
    if (m_type != TypeArray)
        throw XmlRpcException("type error: expected an array");
    if (i < 0 || static_cast<size_t>(i) >= m_value.asArray->size())
        throw XmlRpcException("range error: array index too large");
    return (*m_value.asArray)[static_cast<size_t>(i)];
}

XmlRpcValue& XmlRpcValue::operator[](const std::string& name)
{
    assertStruct();
    return (*m_value.asStruct)[name];
}

XmlRpcValue& XmlRpcValue::operator[](const char* name)
{
    assertStruct();
    return (*m_value.asStruct)[std::string(name ? name : "")];
}

int XmlRpcValue::size() const
{
    switch (m_type) {
    case TypeString:
        return static_cast<int>(m_value.asString->size());
    case TypeBase64:
        return static_cast<int>(m_value.asBinary->size());
    case TypeArray:
        return static_cast<int>(m_value.asArray->size());
    case TypeStruct:
        return static_cast<int>(m_value.asStruct->size());
    default:
        throw XmlRpcException("type error");
    }
}

bool XmlRpcValue::hasMember(const std::string& name) const
{
    return m_type == TypeStruct && m_value.asStruct->count(name) != 0;
}

const XmlRpcValue* XmlRpcValue::findMember(const char* name) const
{
    if (m_type != TypeStruct)
        return nullptr;
    const auto it = m_value.asStruct->find(std::string(name ? name : ""));
    return it == m_value.asStruct->end() ? nullptr : &it->second;
}

std::string XmlRpcValue::toXml() const
{
    std::string out;
    appendXml(out);
    return out;
}

size_t XmlRpcValue::xmlLength() const
{
    auto fixed = [](const char* text) { return std::strlen(text); };
    switch (m_type) {
    case TypeInvalid:
        return 0;
    case TypeBoolean:
        return fixed("<value><boolean>0</boolean></value>");
    case TypeInt: {
        char digits[16];
        const auto result = std::to_chars(digits, digits + sizeof digits, m_value.asInt);
        return fixed("<value><i4></i4></value>") + size_t(result.ptr - digits);
    }
    case TypeDouble:
        return fixed("<value><double></double></value>") + doubleText(m_value.asDouble).size();
    case TypeString:
        return fixed(kValueTag) + scan::encodedLength(m_value.asString->data(), m_value.asString->size()) +
               fixed(kValueEndTag);
    case TypeDateTime:
        return fixed("<value><dateTime.iso8601></dateTime.iso8601></value>") +
               timeText(*m_value.asTime).size();
    case TypeBase64: {
        // appendBase64: a line break after each full line of whole groups.
        const size_t encoded = (m_value.asBinary->size() + 2) / 3 * 4;
        const size_t fullGroups = m_value.asBinary->size() / 3 * 4;
        return fixed("<value><base64></base64></value>") + encoded + fullGroups / 72;
    }
    case TypeArray: {
        size_t total = fixed("<value><array><data></data></array></value>");
        for (const XmlRpcValue& item : *m_value.asArray)
            total += item.xmlLength();
        return total;
    }
    case TypeStruct: {
        size_t total = fixed("<value><struct></struct></value>");
        for (const auto& member : *m_value.asStruct)
            total += fixed("<member><name></name></member>") +
                     scan::encodedLength(member.first.data(), member.first.size()) +
                     member.second.xmlLength();
        return total;
    }
    }
    return 0;
}

void XmlRpcValue::appendXml(std::string& out) const
{
    XmlRpcWriter writer(out, xmlLengthEstimate());
    writeXml(writer);
}

size_t XmlRpcValue::xmlLengthEstimate() const
{
    // A list of records is what makes a call large, and its records are alike.
    constexpr size_t kMeasureAllUpTo = 16;
    constexpr size_t kSamples = 8;
    // Texts from this length up are taken as they are, plus an eighth for
    // escapes, rather than read through.
    constexpr size_t kLongText = 1024;
    switch (m_type) {
    case TypeString: {
        const std::string& text = *m_value.asString;
        if (text.size() < kLongText)
            return xmlLength();
        return std::strlen("<value></value>") + text.size() + text.size() / 8;
    }
    case TypeArray: {
        const ValueArray& items = *m_value.asArray;
        size_t total = std::strlen("<value><array><data></data></array></value>");
        if (items.size() <= kMeasureAllUpTo) {
            for (const XmlRpcValue& item : items)
                total += item.xmlLengthEstimate();
            return total;
        }
        // Samples spread over the list; the middle half of them stands for
        // all, so that an odd record or two sampled does not multiply.
        size_t samples[kSamples];
        for (size_t i = 0; i < kSamples; ++i)
            samples[i] = items[i * (items.size() - 1) / (kSamples - 1)].xmlLengthEstimate();
        std::sort(samples, samples + kSamples);
        size_t middle = 0;
        for (size_t i = kSamples / 4; i < kSamples - kSamples / 4; ++i)
            middle += samples[i];
        const size_t scaled = middle * items.size() / (kSamples / 2);
        // An eighth more for records longer than the ones measured.
        return total + scaled + scaled / 8;
    }
    case TypeStruct: {
        size_t total = std::strlen("<value><struct></struct></value>");
        for (const auto& member : *m_value.asStruct)
            total += std::strlen("<member><name></name></member>") +
                     scan::encodedLength(member.first.data(), member.first.size()) +
                     member.second.xmlLengthEstimate();
        return total;
    }
    default:
        return xmlLength();
    }
}

void XmlRpcValue::writeXml(XmlRpcWriter& out) const
{
    switch (m_type) {
    case TypeInvalid:
        return;
    case TypeBoolean:
        if (m_value.asBool)
            out.put("<value><boolean>1</boolean></value>");
        else
            out.put("<value><boolean>0</boolean></value>");
        return;
    case TypeInt: {
        // One room for the tags and digits, asked for exactly: more could grow
        // room that the rest of the text fits in.
        char digits[16];
        const size_t length =
            static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, m_value.asInt).ptr - digits);
        char* const at = out.room(24 + length);
        std::memcpy(at, "<value><i4>", 11);
        std::memcpy(at + 11, digits, length);
        std::memcpy(at + 11 + length, "</i4></value>", 13);
        out.advance(24 + length);
        return;
    }
    case TypeDouble: {
        char text[kDoubleRoom];
        const int length = writeDouble(m_value.asDouble, text);
        out.put("<value><double>");
        if (length > 0 && static_cast<size_t>(length) < kDoubleRoom) {
            out.put(text, static_cast<size_t>(length));
        } else {
            const std::string big = doubleText(m_value.asDouble);
            out.put(big.data(), big.size());
        }
        out.put("</double></value>");
        return;
    }
    case TypeString:
        out.put(kValueTag);
        out.putEncoded(m_value.asString->data(), m_value.asString->size());
        out.put(kValueEndTag);
        return;
    case TypeDateTime: {
        char text[96];
        const size_t length = writeTime(*m_value.asTime, text);
        out.put("<value><dateTime.iso8601>");
        out.put(text, length);
        out.put("</dateTime.iso8601></value>");
        return;
    }
    case TypeBase64: {
        std::string text;
        appendBase64(text, *m_value.asBinary);
        out.put("<value><base64>");
        out.put(text.data(), text.size());
        out.put("</base64></value>");
        return;
    }
    case TypeArray:
        out.put("<value><array><data>");
        for (const XmlRpcValue& item : *m_value.asArray)
            item.writeXml(out);
        out.put("</data></array></value>");
        return;
    case TypeStruct:
        out.put("<value><struct>");
        for (const auto& member : *m_value.asStruct) {
            out.put("<member><name>");
            out.putEncoded(member.first.data(), member.first.size());
            out.put("</name>");
            member.second.writeXml(out);
            out.put("</member>");
        }
        out.put("</struct></value>");
        return;
    }
}

bool XmlRpcValue::fromXml(const std::string& text, int* offset)
{
    invalidate();
    if (!offset || *offset < 0 || static_cast<size_t>(*offset) > text.size() || text.size() > INT_MAX)
        return false;
    size_t at = static_cast<size_t>(*offset);
    XmlRpcParser parser(text);
    if (!parser.parseValue(*this, at, 1))
        return false;
    *offset = static_cast<int>(at);
    return true;
}

std::ostream& XmlRpcValue::write(std::ostream& os) const
{
    switch (m_type) {
    case TypeInvalid:
        break;
    case TypeBoolean:
        os << m_value.asBool;
        break;
    case TypeInt:
        os << m_value.asInt;
        break;
    case TypeDouble:
        os << doubleText(m_value.asDouble);
        break;
    case TypeString:
        os << *m_value.asString;
        break;
    case TypeDateTime:
        os << timeText(*m_value.asTime);
        break;
    case TypeBase64: {
        std::string text;
        appendBase64(text, *m_value.asBinary);
        os << text;
        break;
    }
    case TypeArray: {
        os << '{';
        const char* separator = "";
        for (const XmlRpcValue& item : *m_value.asArray) {
            os << separator;
            item.write(os);
            separator = ",";
        }
        os << '}';
        break;
    }
    case TypeStruct: {
        os << '[';
        const char* separator = "";
        for (const auto& member : *m_value.asStruct) {
            os << separator << member.first << ':';
            member.second.write(os);
            separator = ",";
        }
        os << ']';
        break;
    }
    }
    return os;
}

std::ostream& operator<<(std::ostream& os, const XmlRpcValue& value)
{
    return value.write(os);
}

const std::string& XmlRpcValue::getDoubleFormat()
{
    return doubleFormat();
}

void XmlRpcValue::setDoubleFormat(const char* format)
{
    if (format)
        doubleFormat() = format;
}

} // namespace XmlRpc
