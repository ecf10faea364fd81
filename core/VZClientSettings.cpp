#include "VZClientSettings.h"

#include "VZApiSigning.h"
#include "VZHttpRequest.h"
#include "VZSqliteCodec.h"
#include "VZTextUtil.h"
#include "VZXmlDocument.h"

#include <tinyxml.h>

#include <cstdint>

namespace vzclient {

namespace {

std::string elementText(const TiXmlElement* root, const char* name)
{
    const TiXmlElement* element = root->FirstChildElement(name);
    if (element == nullptr || element->GetText() == nullptr)
        return std::string();
    return element->GetText();
}

// A positive decimal number, or 0 for anything else.
std::uint64_t positiveNumber(const std::string& text)
{
    std::uint64_t number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9' || number > (UINT64_MAX - 9) / 10)
            return 0;
        number = number * 10 + std::uint64_t(c - '0');
    }
    return number;
}

std::string folderOf(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

bool loadClientSettings(const std::string& configPath)
{
    TiXmlDocument document;
    if (!loadXmlFile(document, configPath))
        return false;
    const TiXmlElement* root = document.FirstChildElement("vzkt");
    if (root == nullptr)
        return false;
    if (std::string value = elementText(root, "TextCipherKey"); !value.empty())
        setTextCipherDefaultKey(value);
    if (std::string value = elementText(root, "LocalDatabaseKey"); !value.empty())
        vzcodec::setLocalDatabaseKey(value);
    if (std::string value = elementText(root, "ApiSigningKey"); !value.empty())
        vzcore::setApiSigningKey(value);
    if (std::string value = elementText(root, "HttpCAFile"); !value.empty()) {
        if (value[0] != '/')
            value = folderOf(configPath) + value;
        setHttpCaFile(value);
    }
    // 0 (missing or not a number) restores the default.
    setHttpReceivedFileBound(positiveNumber(elementText(root, "ReceivedFileMaxBytes")));
    return true;
}

} // namespace vzclient
