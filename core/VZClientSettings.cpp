#include "VZClientSettings.h"

#include "VZApiSigning.h"
#include "VZHttpRequest.h"
#include "VZSqliteCodec.h"
#include "VZTextUtil.h"
#include "VZXmlDocument.h"

#include <tinyxml.h>

namespace vzclient {

namespace {

std::string elementText(const TiXmlElement* root, const char* name)
{
    const TiXmlElement* element = root->FirstChildElement(name);
    if (element == nullptr || element->GetText() == nullptr)
        return std::string();
    return element->GetText();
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
    return true;
}

} // namespace vzclient
