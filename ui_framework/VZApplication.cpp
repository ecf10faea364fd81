#include "VZApplication.h"

#include "VZUIUtility.h"

#include <QFont>
#include <QLocale>
#include <QStringList>

const char* const CVZApplication::kQtTraditionalFile = ":/Translations/qt_zh_TW.qm";
const char* const CVZApplication::kOwnTraditionalFile = ":/Translations/language_tw.qm";
const char* const CVZApplication::kQtSimplifiedFile = ":/Translations/qt_zh_CN.qm";
const char* const CVZApplication::kDefaultFontFamily = "Tahoma,宋体";

namespace vzapplication {

bool containsAny(const QString& name, const QStringList& parts)
{
    for (const QString& part : parts) {
        if (name.contains(part, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void loadAndInstall(QTranslator& translator, const char* file)
{
    if (translator.load(QString::fromLatin1(file)))
        QCoreApplication::installTranslator(&translator);
}

} // namespace vzapplication

CVZApplication::CVZApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    settle(languageOf(QLocale::system().name()), m_qtTranslator, m_translator);
}

CVZApplication::~CVZApplication() = default;

CVZApplication::EVZLanguage CVZApplication::languageOf(const QString& localeName)
{
    if (vzapplication::containsAny(localeName, {"zh_TW", "zh_HK", "zh_MO"}))
        return kTraditionalChinese;
    if (vzapplication::containsAny(localeName, {"zh_CN", "zh_SG"}))
        return kSimplifiedChinese;
    return kOtherLanguage;
}

void CVZApplication::settle(EVZLanguage language, QTranslator& qtTranslator, QTranslator& translator)
{
    if (language == kTraditionalChinese) {
        // Installed last, the client's texts are looked up first.
        vzapplication::loadAndInstall(qtTranslator, kQtTraditionalFile);
        vzapplication::loadAndInstall(translator, kOwnTraditionalFile);
    } else if (language == kSimplifiedChinese) {
        vzapplication::loadAndInstall(qtTranslator, kQtSimplifiedFile);
        QFont font;
        font.setFamily(QString::fromUtf8(kDefaultFontFamily));
        font.setPixelSize(kDefaultFontPixels);
        QApplication::setFont(font);
    }
    useSkinLinkColour();
    QApplication::setQuitOnLastWindowClosed(false);
}
