#include "UntranslatedTexts.h"

#include "VZButton.h"
#include "VZMenuItemButton.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTabBar>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QWidget>
#include <QXmlStreamReader>

// Named: the shots are a unity build.
namespace vzuntranslated {

// Texts that stay Simplified under every language (README, "What it does not
// do yet"): those the core composes and hands to the windows, and the colour
// button's tool tip, which the client sets without translation.
const char* const kKeptSimplified[] = {"全部网站", "未分组", "默认分组", "离线", "颜色"};

// The dynamic property that holds a pictured widget's texts.
const char* const kShownTextsProperty = "kwzkfShownTexts";

bool isChinese(const QString& text)
{
    static const QRegularExpression chinese(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    return text.contains(chinese);
}

QString plain(const QString& text)
{
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

QString pathOf(const QObject* object, const QObject* root)
{
    QStringList names;
    for (const QObject* o = object; o; o = o == root ? nullptr : o->parent())
        names.prepend(o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className())
                                                : o->objectName());
    return names.join(QLatin1Char('/'));
}

void shownTexts(const QWidget* widget, QStringList& out)
{
    if (widget->objectName() == QLatin1String(kShotCaption))
        return;
    out << widget->property(kShownTextsProperty).toStringList();
    if (widget->isWindow())
        out << widget->windowTitle();
    out << widget->toolTip();
    for (const QAction* action : widget->actions())
        out << action->text() << action->toolTip();
    if (auto* label = qobject_cast<const QLabel*>(widget))
        out << label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        out << button->text();
    // The skinned buttons paint their texts themselves.
    if (auto* skinned = dynamic_cast<const CVZButton*>(widget))
        out << skinned->buttonText();
    if (auto* row = qobject_cast<const CVZMenuItemButton*>(widget))
        out << row->text();
    if (auto* edit = qobject_cast<const QLineEdit*>(widget))
        out << edit->placeholderText();
    if (auto* group = qobject_cast<const QGroupBox*>(widget))
        out << group->title();
    if (auto* tabs = qobject_cast<const QTabBar*>(widget)) {
        for (int i = 0; i < tabs->count(); ++i)
            out << tabs->tabText(i) << tabs->tabToolTip(i);
    }
    if (auto* combo = qobject_cast<const QComboBox*>(widget)) {
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i);
    }
    if (auto* view = qobject_cast<const QAbstractItemView*>(widget); view && view->model()) {
        const QAbstractItemModel* model = view->model();
        for (int column = 0; column < model->columnCount(); ++column)
            out << model->headerData(column, Qt::Horizontal).toString();
        QList<QModelIndex> parents{QModelIndex()};
        while (!parents.isEmpty()) {
            const QModelIndex parent = parents.takeFirst();
            for (int row = 0; row < model->rowCount(parent); ++row) {
                for (int column = 0; column < model->columnCount(parent); ++column) {
                    const QModelIndex index = model->index(row, column, parent);
                    out << model->data(index).toString() << model->data(index, Qt::ToolTipRole).toString();
                    if (column == 0 && model->hasChildren(index))
                        parents << index;
                }
            }
        }
    }
}

} // namespace vzuntranslated

const char* const kShotCaption = "shotCaption";

void keepShownTexts(QWidget* picture, const QWidget* source, const QStringList& painted)
{
    QStringList texts = painted;
    vzuntranslated::shownTexts(source, texts);
    for (const QWidget* child : source->findChildren<QWidget*>())
        vzuntranslated::shownTexts(child, texts);
    texts.removeAll(QString());
    picture->setProperty(vzuntranslated::kShownTextsProperty, texts);
}

QHash<QString, QString> readTraditionalCatalogue(const QString& tsPath)
{
    QHash<QString, QString> catalogue;
    QFile file(tsPath);
    if (!file.open(QIODevice::ReadOnly))
        return catalogue;
    QXmlStreamReader xml(&file);
    QString source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            const QString translation = xml.readElementText();
            if (translation != source && vzuntranslated::isChinese(source))
                catalogue.insert(source, translation);
        }
    }
    return catalogue;
}

QStringList untranslatedTexts(QWidget* root, const QHash<QString, QString>& catalogue)
{
    QStringList found;
    QList<QWidget*> widgets{root};
    widgets << root->findChildren<QWidget*>();
    for (const QWidget* widget : widgets) {
        QStringList texts;
        vzuntranslated::shownTexts(widget, texts);
        for (const QString& shown : texts) {
            const QString text = vzuntranslated::plain(shown);
            if (!vzuntranslated::isChinese(text))
                continue;
            bool kept = false;
            for (const char* core : vzuntranslated::kKeptSimplified)
                kept = kept || text == QString::fromUtf8(core);
            if (kept)
                continue;
            for (auto it = catalogue.cbegin(); it != catalogue.cend(); ++it) {
                // A one-character source ("个", "无") only as the whole text:
                // inside others it may be part of a visitor's own words.
                if (it.key().size() > 1 ? text.contains(it.key()) : text == it.key()) {
                    found << vzuntranslated::pathOf(widget, root) + QStringLiteral(": ") + text;
                    break;
                }
            }
        }
    }
    found.removeDuplicates();
    return found;
}
