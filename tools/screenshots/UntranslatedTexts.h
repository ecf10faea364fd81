#pragma once
// The check behind kwzkf_screenshots --untranslated: the texts a widget and
// its children show (window titles, labels, buttons, tabs, menus, headers,
// rows, tool tips) that still hold a Simplified Chinese text of the windows'
// sources which the Traditional catalogue translates otherwise; under zh_TW
// such a text is looked up in a context that the catalogue does not list it
// in, or shown without tr(), unless it is sample data of the shot. A shot's
// own captions (widgets named kShotCaption) are not the client's and are
// skipped; a shot that pictures a widget as a pixmap hands the widget's
// texts along with keepShownTexts, so that they are checked too.

#include <QHash>
#include <QString>
#include <QStringList>

class QWidget;

// The object name of a shot's own caption.
extern const char* const kShotCaption;

// Source text to translation, for the texts whose translation differs;
// empty when the file cannot be read.
QHash<QString, QString> readTraditionalCatalogue(const QString& tsPath);

// One line per text found: "<object path>: <text>".
QStringList untranslatedTexts(QWidget* root, const QHash<QString, QString>& catalogue);

// Keeps the texts that source and its children show on picture, which
// shows them drawn, with those source paints on its own (a delegate's).
void keepShownTexts(QWidget* picture, const QWidget* source, const QStringList& painted = {});
