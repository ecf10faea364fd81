#pragma once
// The name under which a file offered by a visitor is saved and shown. The
// offered name is outside text: it is cut to its last component (after the
// last "/" or "\"), loses control characters and the marks that turn the
// direction of text (a name can otherwise show as "exe.png" and be
// "gnp.exe"), gets a default when nothing usable is left, and is shortened,
// keeping its extension, to what one folder entry can hold with room for the
// " (n)" a receiver adds when the name is taken. Pure functions.

#include <QString>

namespace vzreceivedfile {

// Bytes of one folder entry's name (UTF-8, as the client writes paths).
constexpr int kNameMaxBytes = 255;
// Room for " (999)", the last number a receiver tries beside a taken name.
constexpr int kNumberingBytes = 6;
// A longer tail after the last dot is no extension to keep.
constexpr int kExtensionMaxBytes = 32;
// The name given when the offered one leaves nothing usable.
extern const char* const kDefaultName;

// The text after the last "/" or "\".
QString bareName(const QString& name);
// Without control characters and direction marks.
QString withoutControls(const QString& name);
// At most maxBytes of UTF-8, cut between characters, the extension kept.
QString shortened(const QString& name, int maxBytes);
// All of the above: the name to save and show.
QString safeFileName(const QString& offered);

} // namespace vzreceivedfile
