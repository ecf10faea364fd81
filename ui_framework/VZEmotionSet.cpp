#include "VZEmotionSet.h"

#include "VZUIUtility.h"
#include "VZXmlDocument.h"

#include <QDir>
#include <QFile>

#include <vector>

namespace {

std::vector<std::unique_ptr<SVZEmotionItem>>& storage()
{
    static std::vector<std::unique_ptr<SVZEmotionItem>> items;
    return items;
}

bool g_loaded = false;

bool sameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString attribute(const TiXmlElement& element, const char* name)
{
    const char* value = element.Attribute(name);
    return value != nullptr ? QString::fromUtf8(value) : QString();
}

template <typename Field>
bool findIn(const CVZEmotionSet::List& list, const QString& text, Field field, SVZEmotionItem& item)
{
    for (const SVZEmotionItem* candidate : list) {
        if (candidate != nullptr && sameText((candidate->*field)(), text)) {
            item = *candidate;
            return true;
        }
    }
    return false;
}

template <typename Field> bool removeFirst(const QString& text, Field field)
{
    auto& items = storage();
    for (auto it = items.begin(); it != items.end(); ++it) {
        if (sameText(((**it).*field)(), text)) {
            items.erase(it);
            return true;
        }
    }
    return false;
}

} // namespace

void CVZEmotionSet::load()
{
    loadFrom(emotionFolder());
}

void CVZEmotionSet::loadFrom(const QString& folder)
{
    if (!QDir(folder).exists()) {
        return;
    }
    TiXmlDocument document;
    if (!loadXmlFile(document, QFile::encodeName(folder + QStringLiteral("Emotion.xml")).toStdString())) {
        return;
    }
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr || !sameText(QString::fromUtf8(root->Value()), QStringLiteral("data"))) {
        return;
    }
    for (const TiXmlElement* element = root->FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement()) {
        if (!sameText(QString::fromUtf8(element->Value()), QStringLiteral("item")) ||
            element->Attribute("pic") == nullptr) {
            continue;
        }
        const QString picPath = folder + attribute(*element, "pic");
        if (!fileExists(picPath)) {
            continue;
        }
        auto item = std::make_unique<SVZEmotionItem>();
        item->setFlag(true);
        item->setPicPath(picPath);
        item->setName(attribute(*element, "name"));
        item->setFixPath(folder + attribute(*element, "fix"));
        item->setSymbol(attribute(*element, "symbol"));
        item->setTextSymbol(attribute(*element, "textsymbol"));
        add(std::move(item));
    }
}

int CVZEmotionSet::ensureLoaded()
{
    if (g_loaded) {
        return 1;
    }
    g_loaded = true;
    load();
    return 0;
}

bool CVZEmotionSet::isLoaded()
{
    return g_loaded;
}

void CVZEmotionSet::setLoaded(bool loaded)
{
    g_loaded = loaded;
}

bool CVZEmotionSet::add(std::unique_ptr<SVZEmotionItem> item)
{
    if (!item || !fileExists(item->picPath())) {
        return false;
    }
    storage().push_back(std::move(item));
    return true;
}

bool CVZEmotionSet::findBySymbol(const QString& symbol, SVZEmotionItem& item)
{
    return findBySymbolIn(items(), symbol, item);
}

bool CVZEmotionSet::findByPicPath(const QString& path, SVZEmotionItem& item)
{
    return findIn(items(), path, &SVZEmotionItem::picPath, item);
}

bool CVZEmotionSet::findByName(const QString& name, SVZEmotionItem& item)
{
    return findIn(items(), name, &SVZEmotionItem::name, item);
}

bool CVZEmotionSet::findBySymbolIn(const List& list, const QString& symbol, SVZEmotionItem& item)
{
    return findIn(list, symbol, &SVZEmotionItem::symbol, item);
}

bool CVZEmotionSet::removeByName(const QString& name)
{
    return removeFirst(name, &SVZEmotionItem::name);
}

bool CVZEmotionSet::removeBySymbol(const QString& symbol)
{
    return removeFirst(symbol, &SVZEmotionItem::symbol);
}

int CVZEmotionSet::count()
{
    return static_cast<int>(storage().size());
}

CVZEmotionSet::List CVZEmotionSet::items()
{
    List list;
    list.reserve(static_cast<int>(storage().size()));
    for (const auto& item : storage()) {
        list.append(item.get());
    }
    return list;
}

void CVZEmotionSet::clear()
{
    storage().clear();
}
