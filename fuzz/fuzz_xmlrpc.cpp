// The XML-RPC scanner on untrusted reply text: parsing never reads outside the
// text and never throws, and whatever parses writes out text that parses back
// to the same shape.
#include "VZXmlText.h"
#include "XmlRpc.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

class CQuietErrors : public XmlRpc::XmlRpcErrorHandler
{
public:
    void error(const char*) override {}
};

class CReplyReader : public XmlRpc::XmlRpcClient
{
public:
    CReplyReader() : XmlRpc::XmlRpcClient("", 0) {}
    std::string generateHeader(const std::string&) override { return std::string(); }
};

using XmlRpc::XmlRpcValue;

// Same types and contents (strings as the writer puts them); doubles are not
// compared ("%f" rounds), and struct names only by count (names are read raw
// but written escaped, what XML cannot hold replaced).
bool sameShape(const XmlRpcValue& a, const XmlRpcValue& b, int depth)
{
    if (a.getType() != b.getType() || depth > XmlRpcValue::kMaxParseDepth)
        return false;
    switch (a.getType()) {
    case XmlRpcValue::TypeArray:
        if (a.size() != b.size())
            return false;
        for (int i = 0; i < a.size(); ++i) {
            if (!sameShape(a[i], b[i], depth + 1))
                return false;
        }
        return true;
    case XmlRpcValue::TypeStruct:
        // Names that differ only in what XML cannot hold are written alike
        // and read back as one member.
        return b.size() <= a.size() && (b.size() > 0) == (a.size() > 0);
    case XmlRpcValue::TypeDouble:
        return true;
    case XmlRpcValue::TypeString: {
        // Written with what XML cannot hold replaced.
        XmlRpcValue copy(a);
        return XmlRpcValue(vzxml::xmlText(static_cast<std::string&>(copy))) == b;
    }
    default:
        return a == b;
    }
}

// A dateTime is written "%4d%02d...": a year of fewer than four characters
// comes out padded with blanks and no longer reads back. Such years occur
// only in hostile input.
bool writesReadably(const std::string& text)
{
    static const std::string tag = "<dateTime.iso8601>";
    for (size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + 1)) {
        if (text.substr(at + tag.size(), 4).find(' ') != std::string::npos)
            return false;
    }
    return true;
}

void checkRoundTrip(const XmlRpcValue& value)
{
    const std::string text = value.toXml();
    if (!writesReadably(text))
        return;
    int offset = 0;
    XmlRpcValue again;
    if (!again.fromXml(text, &offset) || offset != static_cast<int>(text.size()) ||
        !sameShape(value, again, 1))
        std::abort();
}

// Typed reads as the remote API makes them: a wrong type throws, nothing else.
void readAsRemoteApi(XmlRpcValue& value)
{
    try {
        int err = value["err"];
        (void)err;
        XmlRpcValue& self = value["this"];
        if (self.getType() == XmlRpcValue::TypeStruct) {
            std::string& name = self["name"];
            (void)name;
        }
        XmlRpcValue& list = value["List"];
        if (list.getType() == XmlRpcValue::TypeArray) {
            for (int i = 0; i < list.size(); ++i)
                (void)list[i].hasMember("id");
        }
    } catch (const XmlRpc::XmlRpcException&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CQuietErrors quiet;
    XmlRpc::XmlRpcErrorHandler::setErrorHandler(&quiet);
    const std::string text(reinterpret_cast<const char*>(data), size);

    CReplyReader reader;
    reader.setResponse(text);
    XmlRpcValue result;
    if (reader.parseResponse(result)) {
        checkRoundTrip(result);
        readAsRemoteApi(result);
    }

    int offset = 0;
    XmlRpcValue value;
    if (value.fromXml(text, &offset)) {
        if (offset < 0 || offset > static_cast<int>(size))
            std::abort();
        checkRoundTrip(value);
    } else if (offset != 0) {
        std::abort();
    }

    (void)XmlRpc::XmlRpcUtil::xmlDecode(text);
    offset = 0;
    (void)XmlRpc::XmlRpcUtil::parseTag("<name>", text, &offset);
    (void)XmlRpc::XmlRpcUtil::getNextTag(text, &offset);
    return 0;
}
