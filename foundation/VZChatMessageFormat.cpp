#include "VZChatMessageFormat.h"

#include "VZXmlDocument.h"
#include "VZXmlText.h"

#include <QByteArray>

#include <cctype>
#include <climits>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>

namespace {

CVZChatMessageFormat::TVZEmotionLookup& emotionLookup()
{
    static CVZChatMessageFormat::TVZEmotionLookup lookup;
    return lookup;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return 0;
}

constexpr int kTwipsPerPoint = 20;
constexpr uint16_t kBoldWeight = 700;
constexpr int kFaceUnits = 31; // the record's 32 UTF-16 units hold a terminator

} // namespace

namespace vzchatxml {

bool sameName(const char* name, const char* wanted)
{
    if (!name) {
        return false;
    }
    for (; *name && *wanted; ++name, ++wanted) {
        if (std::tolower(static_cast<unsigned char>(*name)) !=
            std::tolower(static_cast<unsigned char>(*wanted))) {
            return false;
        }
    }
    return *name == *wanted;
}

int readInt(const char* text)
{
    if (!text) {
        return 0;
    }
    while (std::isspace(static_cast<unsigned char>(*text))) {
        ++text;
    }
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        if (value <= static_cast<long long>(INT_MAX) + 1) {
            value = value * 10 + (*text - '0');
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

std::string colorText(uint32_t color)
{
    char text[8] = {};
    std::snprintf(text, sizeof text, "%02x%02x%02x", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    return text;
}

uint32_t colorValue(const char* text)
{
    int digits[6] = {};
    for (int i = 0; i < 6 && text && text[i]; ++i) {
        digits[i] = hexDigit(text[i]);
    }
    const uint32_t red = static_cast<uint32_t>(digits[0] * 16 + digits[1]);
    const uint32_t green = static_cast<uint32_t>(digits[2] * 16 + digits[3]);
    const uint32_t blue = static_cast<uint32_t>(digits[4] * 16 + digits[5]);
    return red + green * 256 + blue * 65536;
}

} // namespace vzchatxml

bool SVZChatImageItem::writeXml(TiXmlElement* element) const
{
    if (!element) {
        return false;
    }
    element->SetAttribute(vzchatxml::kItemPosition, m_position);
    element->SetAttribute(vzchatxml::kItemContent, m_content.toUtf8().constData());
    if (m_isEmotion) {
        element->SetAttribute(vzchatxml::kItemEmotion, "1");
    }
    return true;
}

bool SVZChatImageItem::readXml(const TiXmlElement* element)
{
    if (!element) {
        return false;
    }
    const char* position = element->Attribute(vzchatxml::kItemPosition);
    if (!position) {
        return false;
    }
    m_position = vzchatxml::readInt(position);
    if (const char* content = element->Attribute(vzchatxml::kItemContent)) {
        m_content = QString::fromUtf8(content);
    }
    m_isEmotion = element->Attribute(vzchatxml::kItemEmotion) != nullptr;
    return true;
}

void CVZChatMessageFormat::setEmotionLookup(TVZEmotionLookup lookup)
{
    emotionLookup() = std::move(lookup);
}

void CVZChatMessageFormat::addItem(const SVZChatImageItem& item)
{
    m_items.append(item);
    if (!item.isEmotion()) {
        m_hasPicture = true;
    }
}

bool CVZChatMessageFormat::takeFirstItem(SVZChatImageItem& item)
{
    if (m_items.isEmpty()) {
        return false;
    }
    item = m_items.takeFirst();
    return true;
}

void CVZChatMessageFormat::sortItems()
{
    if (m_items.size() < 2) {
        return;
    }
    std::map<int, SVZChatImageItem> byPosition;
    while (!m_items.isEmpty()) {
        SVZChatImageItem item = m_items.takeFirst();
        byPosition.emplace(item.position(), std::move(item));
    }
    for (auto& entry : byPosition) {
        m_items.append(std::move(entry.second));
    }
}

bool CVZChatMessageFormat::toXml(const QString& text, const SVZChatFont& font, TiXmlPrinter& printer)
{
    TiXmlDocument document;
    TiXmlNode* node = document.LinkEndChild(new TiXmlElement(vzchatxml::kMessage));
    TiXmlElement* root = node ? node->ToElement() : nullptr;
    if (!root) {
        return false;
    }
    root->SetAttribute(vzchatxml::kType, m_type);
    if (isFileMessageType(m_type)) {
        root->SetAttribute(vzchatxml::kPath, m_path.c_str());
        root->SetAttribute(vzchatxml::kSize, m_size);
        vzxml::prepareForPrinter(document);
        document.Accept(&printer);
        return true;
    }
    root->SetAttribute(vzchatxml::kText, text.toUtf8().constData());
    root->SetAttribute(vzchatxml::kFace, font.faceName.c_str());
    root->SetAttribute(vzchatxml::kWeight, font.weight);
    root->SetAttribute(vzchatxml::kHeight, font.height / kTwipsPerPoint);
    root->SetAttribute(vzchatxml::kColor, vzchatxml::colorText(font.textColor).c_str());
    root->SetAttribute(vzchatxml::kCharSet, font.charSet);
    const bool boldMasked = (font.mask & SVZChatFont::kBold) != 0 || font.weight >= kBoldWeight;
    if (boldMasked && (font.effects & SVZChatFont::kBold)) {
        root->SetAttribute(vzchatxml::kBold, "1");
    }
    const std::pair<uint32_t, const char*> effects[] = {{SVZChatFont::kItalic, vzchatxml::kItalic},
                                                        {SVZChatFont::kUnderline, vzchatxml::kUnderline},
                                                        {SVZChatFont::kStrikeOut, vzchatxml::kStrikeOut}};
    for (const auto& effect : effects) {
        if ((font.mask & effect.first) && (font.effects & effect.first)) {
            root->SetAttribute(effect.second, "1");
        }
    }
    while (!m_items.isEmpty()) {
        auto child = std::make_unique<TiXmlElement>(vzchatxml::kItem);
        if (m_items.first().writeXml(child.get())) {
            root->LinkEndChild(child.release());
        }
        m_items.removeFirst();
    }
    vzxml::prepareForPrinter(document);
    document.Accept(&printer);
    return true;
}

std::string CVZChatMessageFormat::toXmlText(const QString& text, const SVZChatFont& font)
{
    TiXmlPrinter printer;
    return toXml(text, font, printer) ? std::string(printer.CStr()) : std::string();
}

bool CVZChatMessageFormat::parseXml(const QString& xml, QString& text, SVZChatFont& font)
{
    const QByteArray bytes = xml.toUtf8();
    return parseXml(std::string(bytes.constData(), static_cast<size_t>(bytes.size())), text, font);
}

bool CVZChatMessageFormat::parseXml(const std::string& xmlUtf8, QString& text, SVZChatFont& font)
{
    TiXmlDocument document;
    parseWholeXmlText(document, xmlUtf8, TIXML_ENCODING_UTF8, kVZXmlChatMessageMaxBytes);
    font = SVZChatFont();
    font.size = SVZChatFont::kSize;
    if (document.Error()) {
        return false;
    }
    const TiXmlElement* root = document.RootElement();
    if (!root) {
        return false;
    }
    if (vzchatxml::sameName(root->Value(), vzchatxml::kSaveFile)) {
        const char* type = root->Attribute(vzchatxml::kType);
        const int value = vzchatxml::readInt(type);
        if (type && isFileMessageType(value)) {
            m_type = value;
            if (const char* path = root->Attribute(vzchatxml::kPath)) {
                m_path = path;
            }
            if (const char* size = root->Attribute(vzchatxml::kSize)) {
                m_size = vzchatxml::readInt(size);
            }
            return true;
        }
    } else if (vzchatxml::sameName(root->Value(), vzchatxml::kMessage)) {
        if (const char* t = root->Attribute(vzchatxml::kText)) {
            text = QString::fromUtf8(t);
            m_type = vzchatxml::readInt(root->Attribute(vzchatxml::kType));
            if (const char* face = root->Attribute(vzchatxml::kFace)) {
                font.faceName = QString::fromUtf8(face).left(kFaceUnits).toUtf8().constData();
                font.mask |= SVZChatFont::kMaskFace;
            }
            font.mask |= SVZChatFont::kMaskCharSet;
            font.charSet = 1;
            if (const char* charSet = root->Attribute(vzchatxml::kCharSet)) {
                font.charSet = static_cast<uint8_t>(vzchatxml::readInt(charSet));
            }
            if (const char* weight = root->Attribute(vzchatxml::kWeight)) {
                font.weight = static_cast<uint16_t>(vzchatxml::readInt(weight));
                font.mask |= SVZChatFont::kMaskWeight;
            }
            if (const char* height = root->Attribute(vzchatxml::kHeight)) {
                // In unsigned arithmetic: a hostile size wraps instead of overflowing.
                font.height = static_cast<int32_t>(static_cast<uint32_t>(vzchatxml::readInt(height)) *
                                                   static_cast<uint32_t>(kTwipsPerPoint));
                font.mask |= SVZChatFont::kMaskSize;
            }
            if (const char* color = root->Attribute(vzchatxml::kColor)) {
                font.textColor = vzchatxml::colorValue(color);
                font.mask |= SVZChatFont::kMaskColor;
            }
            if (root->Attribute(vzchatxml::kBold)) {
                font.mask |= SVZChatFont::kBold | SVZChatFont::kMaskWeight;
                font.effects |= SVZChatFont::kBold;
                font.weight = kBoldWeight;
            }
            if (root->Attribute(vzchatxml::kItalic)) {
                font.mask |= SVZChatFont::kItalic;
                font.effects |= SVZChatFont::kItalic;
            }
            if (root->Attribute(vzchatxml::kUnderline)) {
                font.mask |= SVZChatFont::kUnderline;
                font.effects |= SVZChatFont::kUnderline;
                font.underlineType = 1;
            }
            if (root->Attribute(vzchatxml::kStrikeOut)) {
                font.mask |= SVZChatFont::kStrikeOut;
                font.effects |= SVZChatFont::kStrikeOut;
            }
        }
    }
    for (const TiXmlElement* child = root->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (!vzchatxml::sameName(child->Value(), vzchatxml::kItem)) {
            continue;
        }
        SVZChatImageItem item;
        if (!item.readXml(child)) {
            continue;
        }
        const TVZEmotionLookup& lookup = emotionLookup();
        item.setTextSymbol(lookup ? lookup(item.content()) : QString());
        addItem(item);
    }
    return false;
}
