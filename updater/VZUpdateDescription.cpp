#include "VZUpdateDescription.h"
#include "VZUpdateLog.h"
#include "VZXmlDocument.h"

#include "VZMD5.h"

#include <cctype>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace vzupdate {

static_assert(SVZTransferSettings::kDescriptionMaxBytes == kVZXmlUpdateDescriptionMaxBytes,
              "the description's download and parse caps are one");

namespace {

bool loadRegularXmlFile(TiXmlDocument& document, const std::string& path, long long maxBytes,
                        EVZXmlFault& fault)
{
    document.Clear();
    fault = EVZXmlFault::Unreadable;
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
    if (static_cast<long long>(st.st_size) > maxBytes) {
        ::close(fd);
        fault = EVZXmlFault::TooLarge;
        return false;
    }
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        ::close(fd);
        return false;
    }
    const bool loaded =
        loadXmlStream(document, file, TIXML_ENCODING_UNKNOWN, static_cast<size_t>(maxBytes), &fault);
    std::fclose(file);
    return loaded;
}

// A positive decimal number replaces the default; anything else keeps it.
template <typename T> void readLimit(const TiXmlElement& root, const char* name, T& value)
{
    const TiXmlElement* element = root.FirstChildElement(name);
    const char* text = element != nullptr ? element->GetText() : nullptr;
    if (text == nullptr || *text == '\0')
        return;
    long long number = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9' || number > (std::numeric_limits<T>::max() - 9) / 10)
            return;
        number = number * 10 + (*p - '0');
    }
    if (number > 0)
        value = static_cast<T>(number);
}

bool isTextOne(const char* text)
{
    return text != nullptr && std::string(text) == "1";
}

} // namespace

bool CVZUpdateXml::load(const std::string& path, long long maxBytes)
{
    if (loadRegularXmlFile(m_document, path, maxBytes, m_fault))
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
           name.find_first_of("/\\") == std::string::npos && !hasControlCharacter(name);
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

SVZTransferSettings readTransferSettings(const std::string& configPath, const std::string& programDir)
{
    SVZTransferSettings settings;
    TiXmlDocument document;
    EVZXmlFault fault;
    if (!loadRegularXmlFile(document, configPath, kConfigMaxBytes, fault))
        return settings;
    const TiXmlElement* root = document.FirstChildElement("vzkt");
    if (root == nullptr)
        return settings;
    if (const TiXmlElement* ca = root->FirstChildElement("UpdateCAFile"); ca != nullptr && ca->GetText()) {
        settings.caFile = ca->GetText();
        if (settings.caFile[0] != '/')
            settings.caFile = programDir + settings.caFile;
    }
    if (const TiXmlElement* http = root->FirstChildElement("UpdateAllowHttp"); http != nullptr)
        settings.allowHttp = isTextOne(http->GetText());
    readLimit(*root, "UpdateDescriptionSeconds", settings.description.seconds);
    readLimit(*root, "UpdateDescriptionMaxBytes", settings.description.maxBytes);
    readLimit(*root, "UpdatePackageSeconds", settings.package.seconds);
    readLimit(*root, "UpdatePackageMaxBytes", settings.package.maxBytes);
    return settings;
}

} // namespace vzupdate
