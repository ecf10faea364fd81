// The name a visitor's file is saved and shown under: a bare name without
// control characters or direction marks, a default for nothing usable, and
// shortened with its extension to what a folder entry holds with room for
// the receiver's " (n)".
#include "VZReceivedFileName.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

using namespace vzreceivedfile;

QString filesNameRepeat(const QString& unit, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += unit;
    return text;
}

const QString kFilesNameDefault = QString::fromUtf8(kDefaultName);
// The longest name kept whole.
constexpr int kFilesNameKept = kNameMaxBytes - kNumberingBytes;

TEST(ReceivedFileName, OfferedNamesBecomeSafeNamesOfTheFolder)
{
    struct Case
    {
        const char* what;
        QString offered;
        QString saved;
    };
    const Case cases[] = {
        {"a plain name stays", QStringLiteral("报价单 2026.xlsx"), QStringLiteral("报价单 2026.xlsx")},
        {"a hidden file's name stays", QStringLiteral(".profile"), QStringLiteral(".profile")},
        {"folders up are cut off", QStringLiteral("../../.bashrc"), QStringLiteral(".bashrc")},
        {"a Windows path is cut at its backslashes", QStringLiteral("C:\\Users\\li\\a.txt"),
         QStringLiteral("a.txt")},
        {"an absolute path is cut", QStringLiteral("/etc/passwd"), QStringLiteral("passwd")},
        {"mixed separators", QStringLiteral("a\\b/c\\d.doc"), QStringLiteral("d.doc")},
        {"a right-to-left override", QString::fromUtf8("\u202Egnp.exe"), QStringLiteral("gnp.exe")},
        {"isolates and marks", QString::fromUtf8("\u2067x\u2069\u200E\u200F\u061C.pdf"),
         QStringLiteral("x.pdf")},
        {"control characters", QStringLiteral("in") + QChar(0) + QStringLiteral("side\a\x1b\t\n\x7f.txt"),
         QStringLiteral("inside.txt")},
        {"C1 controls", QStringLiteral("a") + QChar(0x85) + QChar(0x9b) + QStringLiteral("b"),
         QStringLiteral("ab")},
        {"empty", QString(), kFilesNameDefault},
        {"a dot", QStringLiteral("."), kFilesNameDefault},
        {"two dots", QStringLiteral(".."), kFilesNameDefault},
        {"a folder's path", QStringLiteral("dir/"), kFilesNameDefault},
        {"a path ending in two dots", QStringLiteral("a\\.."), kFilesNameDefault},
        {"two dots behind a direction mark", QString::fromUtf8("\u202E.."), kFilesNameDefault},
        {"only control characters", QStringLiteral("\r\n"), kFilesNameDefault},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(safeFileName(c.offered), c.saved);
    }
}

TEST(ReceivedFileName, LongNamesAreShortenedBetweenCharactersKeepingTheExtension)
{
    struct Case
    {
        const char* what;
        QString offered;
        QString saved;
    };
    const QString fits = filesNameRepeat(QStringLiteral("a"), kFilesNameKept - 4) + QStringLiteral(".pdf");
    const Case cases[] = {
        {"a name that just fits", fits, fits},
        {"ASCII with an extension", filesNameRepeat(QStringLiteral("a"), 300) + QStringLiteral(".pdf"),
         filesNameRepeat(QStringLiteral("a"), kFilesNameKept - 4) + QStringLiteral(".pdf")},
        {"CJK (3 bytes each) is cut before a character that does not fit",
         filesNameRepeat(QStringLiteral("文"), 100) + QStringLiteral(".docx"),
         filesNameRepeat(QStringLiteral("文"), (kFilesNameKept - 5) / 3) + QStringLiteral(".docx")},
        {"a character outside the BMP is never split",
         filesNameRepeat(QString::fromUtf8("\U0001F600"), 70) + QStringLiteral(".png"),
         filesNameRepeat(QString::fromUtf8("\U0001F600"), (kFilesNameKept - 4) / 4) + QStringLiteral(".png")},
        {"no extension", filesNameRepeat(QStringLiteral("x"), 300),
         filesNameRepeat(QStringLiteral("x"), kFilesNameKept)},
        {"a tail too long for an extension is cut like the rest",
         QStringLiteral("a.") + filesNameRepeat(QStringLiteral("b"), 300),
         QStringLiteral("a.") + filesNameRepeat(QStringLiteral("b"), kFilesNameKept - 2)},
        {"a leading dot is no extension", QStringLiteral(".") + filesNameRepeat(QStringLiteral("c"), 300),
         QStringLiteral(".") + filesNameRepeat(QStringLiteral("c"), kFilesNameKept - 1)},
        {"a long path is cut before it is shortened",
         filesNameRepeat(QStringLiteral("d/"), 200) + QStringLiteral("short.txt"),
         QStringLiteral("short.txt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString saved = safeFileName(c.offered);
        EXPECT_EQ(saved, c.saved);
        EXPECT_LE(saved.toUtf8().size(), kFilesNameKept);
        // What the receiver may add still fits one folder entry.
        EXPECT_LE((saved + QStringLiteral(" (999)")).toUtf8().size(), kNameMaxBytes);
    }
}

} // namespace
