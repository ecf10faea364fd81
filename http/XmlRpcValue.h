#pragma once

// XML-RPC value: a tagged union of boolean, int, double, string, dateTime,
// base64, array and struct, with its XML text form.
//
// Reading untyped replies is forgiving the way the service's peers expect
// (untyped strings, tags found by search, an unreadable array element ends
// the array), but never reads outside the text and never nests deeper than
// kMaxParseDepth value elements.

#include "XmlRpcException.h"

#include <ctime>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace XmlRpc {

class XmlRpcWriter;

class XmlRpcValue
{
public:
    enum Type
    {
        TypeInvalid,
        TypeBoolean,
        TypeInt,
        TypeDouble,
        TypeString,
        TypeDateTime,
        TypeBase64,
        TypeArray,
        TypeStruct
    };

    typedef std::vector<char> BinaryData;
    typedef std::vector<XmlRpcValue> ValueArray;
    // Ordered by plain byte comparison, which is the order members are written in.
    typedef std::map<std::string, XmlRpcValue> ValueStruct;

    // Nesting limit of value elements read from text; deeper input fails to parse.
    static constexpr int kMaxParseDepth = 64;

    XmlRpcValue() : m_type(TypeInvalid) { m_value.asBinary = nullptr; }
    XmlRpcValue(bool value) : m_type(TypeBoolean) { m_value.asBool = value; }
    XmlRpcValue(int value) : m_type(TypeInt) { m_value.asInt = value; }
    XmlRpcValue(double value) : m_type(TypeDouble) { m_value.asDouble = value; }
    XmlRpcValue(const char* value);
    XmlRpcValue(const std::string& value);
    XmlRpcValue(std::string&& value);
    // The six fields are kept exactly as given (tm_year is the year as written).
    XmlRpcValue(const struct tm& value);
    XmlRpcValue(const void* data, int bytes);
    // Keeps other pointers from silently becoming a boolean.
    XmlRpcValue(const void*) = delete;
    // Parses one value at *offset; the value is invalid when that fails.
    XmlRpcValue(const std::string& xml, int* offset);

    XmlRpcValue(const XmlRpcValue& other);
    XmlRpcValue(XmlRpcValue&& other) noexcept;
    ~XmlRpcValue() { invalidate(); }

    XmlRpcValue& operator=(const XmlRpcValue& other);
    XmlRpcValue& operator=(XmlRpcValue&& other) noexcept;
    XmlRpcValue& operator=(const bool& value) { return *this = XmlRpcValue(value); }
    XmlRpcValue& operator=(const int& value) { return *this = XmlRpcValue(value); }
    XmlRpcValue& operator=(const double& value) { return *this = XmlRpcValue(value); }
    XmlRpcValue& operator=(const char* value) { return *this = XmlRpcValue(value); }
    XmlRpcValue& operator=(const std::string& value) { return *this = XmlRpcValue(value); }

    bool operator==(const XmlRpcValue& other) const;
    bool operator!=(const XmlRpcValue& other) const { return !(*this == other); }

    // Frees the content; the type becomes invalid.
    void invalidate();

    // Typed access. An invalid value first becomes that type with empty
    // content; a value of another valid type throws XmlRpcException "type error".
    operator bool&();
    operator int&();
    operator double&();
    operator std::string&();
    operator struct tm &();
    operator BinaryData&();

    // Read-only typed access: an invalid value reads as the empty content of
    // that type (unchanged); a value of another valid type throws "type error".
    operator const bool&() const;
    operator const int&() const;
    operator const double&() const;
    operator const std::string&() const;
    operator const struct tm &() const;
    operator const BinaryData&() const;

    // Array access. The writing form makes an invalid value an array and grows
    // it to i + 1; the reading form throws unless i is inside an array.
    XmlRpcValue& operator[](int i);
    const XmlRpcValue& operator[](int i) const;

    // Member access (writing form): an invalid value becomes an empty struct
    // and a missing member is inserted as an invalid value.
    XmlRpcValue& operator[](const std::string& name);
    XmlRpcValue& operator[](const char* name);

    bool valid() const { return m_type != TypeInvalid; }
    Type getType() const { return m_type; }

    // String length, bytes of base64, array elements or struct members;
    // "type error" for the other types.
    int size() const;
    void setSize(int size) { assertArray(size); }
    bool hasMember(const std::string& name) const;
    // The member of a struct by name, or null (reading form: nothing is
    // inserted, and one lookup does what hasMember and [] do in two).
    const XmlRpcValue* findMember(const char* name) const;

    // The checks behind typed access, usable on their own.
    void assertTypeOrInvalid(Type type);
    void assertArray(int size);
    void assertArray(int size) const;
    void assertStruct();

    std::string toXml() const;
    // Appends the text form to out; toXml without the intermediate copies.
    void appendXml(std::string& out) const;
    // The text form through a writer, sized by the caller with xmlLength() or
    // xmlLengthEstimate().
    void writeXml(XmlRpcWriter& out) const;
    // The number of bytes appendXml appends.
    size_t xmlLength() const;
    // Close to xmlLength() (rarely below it) at a small part of its cost: a
    // long array is measured by a few of its elements, a long text by its
    // length. For sizing a buffer that may still grow.
    size_t xmlLengthEstimate() const;
    // Reads one value starting at *offset; on success *offset moves past the
    // value's end tag, on failure it is left where it was and false returned.
    bool fromXml(const std::string& text, int* offset);

    std::ostream& write(std::ostream& os) const;

    static const std::string& getDoubleFormat();
    // Process-wide, and read while the HTTP workers write call texts: set it
    // before the first call starts.
    static void setDoubleFormat(const char* format);

private:
    friend class XmlRpcParser;

    void assertType(Type type) const;

    Type m_type;
    // The pointers are owned by this value (deep copy, freed by invalidate).
    union {
        bool asBool;
        int asInt;
        double asDouble;
        struct tm* asTime;
        std::string* asString;
        BinaryData* asBinary;
        ValueArray* asArray;
        ValueStruct* asStruct;
    } m_value;
};

std::ostream& operator<<(std::ostream& os, const XmlRpcValue& value);

} // namespace XmlRpc
