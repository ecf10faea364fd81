#include "VZUpdateDescription.h"
#include "VZXmlDocument.h"

#include "VZMD5.h"

#include <cctype>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vzupdate {

namespace {

bool loadRegularXmlFile(TiXmlDocument& document, const std::string& path)
{
    document.Clear();
    // Non-blocking open and a regular-file check, so that a FIFO or device in
    // place of the file cannot stall the run.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        ::close(fd);
        return false;
    }
    const bool loaded = loadXmlStream(document, file, TIXML_ENCODING_UNKNOWN);
    std::fclose(file);
    return loaded;
}

bool isTextOne(const char* text)
{
    return text != nullptr && std::string(text) == "1";
}

} // namespace

bool CVZUpdateXml::load(const std::string& path)
{
    if (loadRegularXmlFile(m_document, path))
        return true;
    m_document.Clear(); // nothing of a half-parsed file may be used
    return false;
}

const TiXmlElement* CVZUpdateXml::versionElement() const
{
    const TiXmlNode* root = m_document.FirstChild("vzkt");
    if (root == nullptr)
        return nullptr;
    const TiXmlNode* node = root->FirstChild("version");
    if (node == nullptr)
        return nullptr;
    const TiXmlElement* version = node->ToElement();
    if (version == nullptr || version->GetText() == nullptr)
        return nullptr;
    return version;
}

const char* CVZUpdateXml::attribute(const char* name) const
{
    const TiXmlElement* version = versionElement();
    return version != nullptr ? version->Attribute(name) : nullptr;
}

std::string CVZUpdateXml::packageName() const
{
    const char* name = attribute("FileName");
    if (name == nullptr || !isBareFileName(name))
        return std::string();
    return name;
}

int versionOf(const TiXmlElement& version)
{
    return decimalValue(version.GetText());
}

bool isBareFileName(const std::string& name)
{
    return !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

bool isMd5Text(const char* text)
{
    if (text == nullptr)
        return false;
    size_t n = 0;
    for (; text[n] != '\0'; ++n) {
        if (n >= 32 || !std::isxdigit(static_cast<unsigned char>(text[n])))
            return false;
    }
    return n == 32;
}

bool digestMatches(const char* md5Sum, const std::string& path)
{
    if (!isMd5Text(md5Sum))
        return false;
    const std::string actual = CVZMD5::fileHex(path);
    if (actual.size() != 32)
        return false;
    for (size_t i = 0; i < 32; ++i) {
        if (std::tolower(static_cast<unsigned char>(md5Sum[i])) != actual[i])
            return false;
    }
    return true;
}

bool isForceUpdate(const char* value)
{
    return isTextOne(value);
}

SVZTransferSettings readTransferSettings(const std::string& configPath, const std::string& workDir)
{
    SVZTransferSettings settings;
    TiXmlDocument document;
    if (!loadRegularXmlFile(document, configPath))
        return settings;
    const TiXmlElement* root = document.FirstChildElement("vzkt");
    if (root == nullptr)
        return settings;
    if (const TiXmlElement* ca = root->FirstChildElement("UpdateCAFile"); ca != nullptr && ca->GetText()) {
        settings.caFile = ca->GetText();
        if (settings.caFile[0] != '/')
            settings.caFile = workDir + settings.caFile;
    }
    if (const TiXmlElement* http = root->FirstChildElement("UpdateAllowHttp"); http != nullptr)
        settings.allowHttp = isTextOne(http->GetText());
    return settings;
}

} // namespace vzupdate
