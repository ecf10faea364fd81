#include "VZUserCentreProtocol.h"
#include "VZXmlDocument.h"

#include "VZHttpRequest.h"
#include "VZMD5.h"
#include "VZTextUtil.h"

#include <tinyxml.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <new>

std::string userCentreTextKey()
{
    return textCipherDefaultKey();
}

std::string userCentreSign(const std::string& text)
{
    std::string hex = CVZMD5::hex(text);
    for (char& c : hex)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}

std::string maskReplySecrets(const std::string& text)
{
    std::string out = text;
    std::size_t from = 0;
    std::size_t pos;
    while ((pos = findText(out.substr(from), "tokenkey", true)) != std::string::npos) {
        std::size_t p = from + pos + 8;
        from = p;
        while (p < out.size() && std::isspace(static_cast<unsigned char>(out[p])))
            ++p;
        if (p >= out.size() || out[p] != '=')
            continue; // not an attribute
        ++p;
        while (p < out.size() && std::isspace(static_cast<unsigned char>(out[p])))
            ++p;
        std::size_t valueStart = p;
        std::size_t valueEnd;
        if (p < out.size() && (out[p] == '"' || out[p] == '\'')) {
            valueStart = p + 1;
            valueEnd = out.find(out[p], valueStart);
        } else {
            valueEnd = out.find_first_of(" \t\r\n/>&", valueStart);
        }
        if (valueEnd == std::string::npos)
            valueEnd = out.size();
        out.replace(valueStart, valueEnd - valueStart, "***");
        from = valueStart + 3;
    }
    return out;
}

// ---- url-encoded form ----

void CVZUserCentreForm::addEnciphered(const std::string& name, const std::string& plainValue)
{
    m_entries.push_back({Entry::Enciphered, name, plainValue});
}

void CVZUserCentreForm::addPlain(const std::string& name, const std::string& value)
{
    m_entries.push_back({Entry::Plain, name, value});
}

void CVZUserCentreForm::addUrlEncoded(const std::string& name, const std::string& value)
{
    m_entries.push_back({Entry::Plain, name, urlEncode(value)});
}

void CVZUserCentreForm::addSign()
{
    m_entries.push_back({Entry::Sign, "sign", ""});
}

void CVZUserCentreForm::addHead(const std::string& action, int mcfgid)
{
    addEnciphered("myaction", action);
    addPlain("uip", "0.0.0.0");
    addPlain("mcfgid", std::to_string(mcfgid));
}

std::string CVZUserCentreForm::signedText() const
{
    std::multimap<std::string, const Entry*> sorted; // std::string orders by byte
    for (const Entry& entry : m_entries) {
        if (entry.kind == Entry::Enciphered)
            sorted.emplace(entry.name, &entry);
    }
    std::string text;
    for (const auto& item : sorted)
        text += item.first + item.second->value;
    return text;
}

std::string CVZUserCentreForm::body() const
{
    std::string out;
    for (const Entry& entry : m_entries) {
        if (!out.empty())
            out += '&';
        out += entry.name + '=';
        switch (entry.kind) {
        case Entry::Enciphered:
            out += urlEncode(textCipher(entry.value, true, m_cipherKey));
            break;
        case Entry::Plain:
            out += entry.value;
            break;
        case Entry::Sign:
            out += userCentreSign(signedText());
            break;
        }
    }
    return out;
}

bool addUserCentreUploadForm(CVZHttpRequest& request, const std::string& token, const std::string& cipherKey,
                             const std::string& fileName, const char* data, int length, int mcfgid)
{
    // libcurl writes the boundary and part headers; "Expect:" is added by
    // every transfer. A file of any size goes up: it takes the file
    // transfers' limits and workers, never a call's.
    request.setFileTransfer();
    return request.addFormField("myaction", textCipher("postimg", true, cipherKey)) &&
           request.addFormField("key", token) && request.addFormField("mcfgid", std::to_string(mcfgid)) &&
           request.addFormField("uip", "0.0.0.0") && request.addFormField("sign", "") &&
           request.addFormBuffer("uploadfile", fileName, data,
                                 data && length > 0 ? std::size_t(length) : 0, // no bytes without a buffer
                                 "/image/jpeg");
}

// ---- replies ----

CVZUserCentreReply::CVZUserCentreReply() = default;
CVZUserCentreReply::~CVZUserCentreReply() = default;

int CVZUserCentreReply::check(int transferCode, const CVZHttpResponse& response, bool checkEmpty)
{
    if (transferCode != 0) {
        m_failureText = "curl error number is " + std::to_string(transferCode) + "!";
        return VZUC_TRANSFER_FAILED;
    }
    const int status = response.statusCode();
    if (status != 200) {
        m_failureText = "status is " + std::to_string(status) + "!";
        return VZUC_TRANSFER_FAILED;
    }
    if (checkEmpty && response.bodyLength() <= 0) {
        m_failureText = "The body length of httpresponse is zero.";
        return VZUC_TRANSFER_FAILED;
    }
    try {
        m_text.reserve(std::size_t(response.bodyLength()) + 1);
    } catch (const std::bad_alloc&) {
        m_failureText = "Fail to new char!";
        return VZUC_NO_MEMORY;
    }
    return VZUC_OK;
}

static std::string untilNul(const std::string& body)
{
    const std::size_t nul = body.find('\0');
    return nul == std::string::npos ? body : body.substr(0, nul);
}

void CVZUserCentreReply::decipher(const CVZHttpResponse& response, const std::string& key)
{
    m_text = textCipher(untilNul(response.body()), false, key);
}

void CVZUserCentreReply::usePlainText(const CVZHttpResponse& response)
{
    m_text = untilNul(response.body());
}

bool CVZUserCentreReply::textContains(const std::string& needle) const
{
    return m_text.find(needle) != std::string::npos;
}

bool CVZUserCentreReply::parse()
{
    m_document = std::make_unique<TiXmlDocument>();
    m_root = nullptr;
    // A deciphered text may hold NULs; the XML ends at the first one. TinyXML
    // picks the encoding from the text itself. A reply it could not read to
    // the end is unusable: what it did read may lack the attributes that
    // followed the fault.
    if (!parseXmlText(*m_document, m_text, TIXML_DEFAULT_ENCODING, kVZXmlUserCentreReplyMaxBytes))
        return false;
    TiXmlElement* root = m_document->RootElement();
    if (!root || compareNoCase(root->ValueStr(), "data") != 0)
        return false;
    m_root = root;
    return true;
}

TiXmlElement* CVZUserCentreReply::child(const char* name) const
{
    return m_root ? m_root->FirstChildElement(name) : nullptr;
}

namespace vzuc {

bool hasAttribute(const TiXmlElement* element, const char* name)
{
    return element && element->Attribute(name) != nullptr;
}

std::string textAttribute(const TiXmlElement* element, const char* name)
{
    const char* value = element ? element->Attribute(name) : nullptr;
    return value ? std::string(value) : std::string();
}

int readNumber(const char* text)
{
    if (!text)
        return 0;
    errno = 0;
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}

int numberAttribute(const TiXmlElement* element, const char* name)
{
    return readNumber(element ? element->Attribute(name) : nullptr);
}

} // namespace vzuc
