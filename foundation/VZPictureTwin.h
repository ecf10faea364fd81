#pragma once
// Pictures drawn twice: beside "<name>.<suffix>" the artwork has a twin at
// twice the pixels, "<name>@2x.<suffix>", for screens of device pixel ratio
// 2. These helpers name the twin and offer it to the chat log's page, which
// picks by its own ratio: the line's markup keeps the picture's own path,
// and a page saved on one screen shows sharply on another.
// Free functions; callable from any thread.

#include <QString>

namespace vztwin {

constexpr int kRatio = 2;

// The twin's path of a picture path; empty when the file name has no suffix.
QString twinPath(const QString& path);

// A style attribute, with its leading blank, under which the page shows the
// local picture at `path` from its twin on a screen of ratio 2, at the
// picture's own size in points; empty when the twin is no file.
QString twinStyleAttribute(const QString& path);

} // namespace vztwin
