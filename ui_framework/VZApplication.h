#pragma once
// The application object of the programs with windows. From the system
// locale's name it picks the translations (compiled into the programs under
// ":/Translations/"; a file that is not there is skipped and the client runs
// untranslated) and, for Simplified Chinese, the default font. Qt's own texts
// and the client's own have a translator each, so that on a Traditional
// Chinese desktop the client's texts do not push Qt's out (a file dialog
// would speak English). Closing or
// hiding the last window never ends the event loop: only the core's exit
// paths quit. While it lives, the process-wide sound player is its own (the
// desktop's sound command), so a sound still playing ends with it. One
// instance lives for the whole run. GUI thread.
//
// tr() and C-string literals are read as UTF-8, which is what the sources
// and the core's strings are; the locale's codec is left to file names and
// the terminal.

#include "VZSoundPlayer.h"

#include <QApplication>
#include <QString>
#include <QTranslator>

class CVZApplication : public QApplication
{
    Q_OBJECT
public:
    enum EVZLanguage
    {
        kTraditionalChinese,
        kSimplifiedChinese,
        kOtherLanguage,
    };
    static const char* const kQtTraditionalFile;
    static const char* const kOwnTraditionalFile;
    static const char* const kQtSimplifiedFile;
    static const char* const kDefaultFontFamily;
    static constexpr int kDefaultFontPixels = 13;

    // argc is kept by reference for the whole life of the object (Qt's rule).
    CVZApplication(int& argc, char** argv);
    ~CVZApplication() override;

    // "zh_TW", "zh_HK" and "zh_MO" read Traditional, "zh_CN" and "zh_SG"
    // Simplified Chinese, anywhere in the name and in any case.
    static EVZLanguage languageOf(const QString& localeName);
    // What the constructor does with the language, on the running
    // application: Qt's translation into qtTranslator and the client's own
    // into translator, the default font and the quit rule. The translators
    // must outlive their installation.
    static void settle(EVZLanguage language, QTranslator& qtTranslator, QTranslator& translator);

private:
    QTranslator m_qtTranslator;
    QTranslator m_translator;
    CVZCommandSoundPlayer m_soundPlayer;
    CVZSoundPlayerScope m_soundScope{m_soundPlayer};
};
