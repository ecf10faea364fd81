#pragma once
// The check behind kwzkf_screenshots --untranslated: the texts a widget and
// its children show (window titles, labels, buttons, tabs, menus, headers,
// rows, tool tips) that still hold a Simplified Chinese text of the windows'
// sources which the Traditional catalogue translates otherwise; under zh_TW
// such a text is looked up in a context that the catalogue does not list it
// in, or shown without tr(), unless it is sample data of the shot.

#include <QHash>
#include <QString>
#include <QStringList>

class QWidget;

// Source text to translation, for the texts whose translation differs;
// empty when the file cannot be read.
QHash<QString, QString> readTraditionalCatalogue(const QString& tsPath);

// One line per text found: "<object path>: <text>".
QStringList untranslatedTexts(QWidget* root, const QHash<QString, QString>& catalogue);
