#pragma once
// The process-wide emoticon set, read from "Emotion.xml" in the program's
// Emotions folder. It owns its items; they live until clear() (at exit) or a
// removal. GUI thread only.
//
// The file is read at most once per process: the picker tests and sets the
// loaded flag before it loads, since load() only appends. A missing folder,
// file or picture is not an error: the set simply holds fewer items. Texts
// are compared without regard to case.

#include "VZEmotionItem.h"

#include <QList>
#include <QString>

#include <memory>

class CVZEmotionSet
{
public:
    using List = QList<const SVZEmotionItem*>;

    // Appends one item per usable "item" element of <emotionFolder>/Emotion.xml.
    static void load();
    // The same from another folder (with a trailing "/"); load() passes
    // emotionFolder().
    static void loadFrom(const QString& folder);
    // 1 when the set was loaded before; else marks it loaded, loads, 0.
    static int ensureLoaded();
    static bool isLoaded();
    static void setLoaded(bool loaded);

    // Takes the item when its picture file exists; false otherwise (the item
    // is then dropped).
    static bool add(std::unique_ptr<SVZEmotionItem> item);

    // Each copies the first match into item and answers true; on no match
    // item stays as it was.
    static bool findBySymbol(const QString& symbol, SVZEmotionItem& item);
    static bool findByPicPath(const QString& path, SVZEmotionItem& item);
    static bool findByName(const QString& name, SVZEmotionItem& item);
    // The same search in a given list (the chat log's renderer passes the set).
    static bool findBySymbolIn(const List& list, const QString& symbol, SVZEmotionItem& item);

    // Remove and delete the first match; false when none.
    static bool removeByName(const QString& name);
    static bool removeBySymbol(const QString& symbol);

    static int count();
    // The items in file order; valid until the set changes.
    static List items();
    // Deletes every item. The loaded flag is left as it is.
    static void clear();
};
