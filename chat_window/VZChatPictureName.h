#pragma once
// Names of the pictures the clerk puts into a chat message. A picture is
// kept in the user's picture folder as "<counter>_<seconds>.<suffix>", with a
// "mini_" copy of it for the log; the number before the first "_" is the
// panel's line counter when the picture went in.
//
// A sent message finds its uploads by these names, so no two pictures may
// share one: a name whose file or log copy is already in the folder gets
// "-2", "-3", ... after the seconds. The caller writes the file at once
// (GUI thread), so the next name sees it.

#include <QString>

#include <cstdint>

namespace vzchatpicture {

// folder ends with a separator; suffix without the dot ("JPG", "png").
QString newPictureName(const QString& folder, int counter, int64_t seconds, const QString& suffix);

} // namespace vzchatpicture
