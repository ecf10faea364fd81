#pragma once
// The rows of the frequent-sentence tree: their kinds (item data role 33)
// and the tree's own data roles. The tree, its delegate and the panel read
// them; the numbers are the system's.

#include <Qt>

namespace vzsentences {

enum EVZSentenceItemKind
{
    kMyRoot = 1,
    kPublicRoot = 2,
    kMyGroup = 3,
    kPublicGroup = 4,
    kMySentence = 5,
    kPublicSentence = 6,
};

enum EVZSentenceItemRole
{
    kKindRole = Qt::UserRole + 1,          // 33
    kIdRole = Qt::UserRole + 2,            // 34: group or sentence id
    kNameOrContentRole = Qt::UserRole + 3, // 35: a group's name, a sentence's content
    kSentenceTextRole = Qt::UserRole + 4,  // 36: what a sentence row shows
};

} // namespace vzsentences
