// The safe rendering layer: a text carried into a page script comes out of a
// real script engine exactly as it went in and can never end the string it
// stands in; font values and picture sources that are not what they claim
// are refused.

#include "VZOneLineText.h"
#include "VZScriptText.h"
#include "vztest_hostile_visitors.h"

#include <QJSEngine>

#include <gtest/gtest.h>

namespace {

struct ScriptTextCase
{
    const char* what;
    QString text;
};

std::vector<ScriptTextCase> scriptTextHostileCases()
{
    std::vector<ScriptTextCase> cases = {
        {"one backslash", QStringLiteral("a\\b")},
        {"a backslash before a quote", QStringLiteral("\\'")},
        {"a backslash at the end", QStringLiteral("end\\")},
        {"quotes that close the call", QStringLiteral("'); window.tripped = true; ('")},
        {"double quotes", QStringLiteral("\"); window.tripped = true; (\"")},
        {"a script end tag", QStringLiteral("</script><script>window.tripped = true;</script>")},
        {"an HTML comment opener", QStringLiteral("<!-- x -->")},
        {"line terminators", QString::fromUtf16(u"a\nb\rc\u2028d\u2029e")},
        {"C1 controls and DEL", QString::fromUtf16(u"\u007f\u0085\u009f")},
        {"a NUL", QString(QChar(0)) + QStringLiteral("after")},
        {"a lone high surrogate", QString(QChar(0xD800)) + QStringLiteral("x")},
        {"a lone low surrogate", QStringLiteral("x") + QChar(0xDC00)},
        {"a reversed pair", QString(QChar(0xDC00)) + QChar(0xD800)},
        {"a pair", QString::fromUtf16(u"\U0001F600")},
        {"a high surrogate at the end", QStringLiteral("x") + QChar(0xD800)},
        {"pairs and escapes side by side", QString::fromUtf16(u"<\U0001F600&\U0001F600\u2028\U0001F600")},
        {"the edges of the escaped ranges",
         QString::fromUtf16(
             u"\u001f\u0020\u007e\u007f\u009f\u00a0\u00ff\u0100\u2027\u202a\ud7ff\ue000\uffff")},
        {"placeholders and escapes", QStringLiteral("%1 \\u0041 \\x41 ${x}")},
        {"CJK", QString::fromUtf16(u"访客说：你好")},
        {"empty", QString()},
    };
    for (const vztest::SHostileText& hostile : vztest::hostileTexts()) {
        cases.push_back({hostile.what, QString::fromUtf8(hostile.text.data(), int(hostile.text.size()))});
    }
    return cases;
}

TEST(ChatMessageScriptText, ScriptStringsReachTheEngineExactlyAndRunNothing)
{
    QJSEngine engine;
    engine.globalObject().setProperty(QStringLiteral("window"), engine.globalObject());
    engine.evaluate(
        QStringLiteral("var tripped = false; var got = null; function take(s, n) { got = s; return n; }"));
    for (const ScriptTextCase& c : scriptTextHostileCases()) {
        SCOPED_TRACE(c.what);
        const QString literal = vzscript::jsString(c.text);
        const QJSValue result = engine.evaluate(QStringLiteral("take(%1, 7)").arg(literal));
        ASSERT_FALSE(result.isError()) << result.toString().toStdString();
        EXPECT_EQ(result.toInt(), 7);
        EXPECT_EQ(engine.globalObject().property(QStringLiteral("got")).toString(), c.text);
        EXPECT_FALSE(engine.globalObject().property(QStringLiteral("tripped")).toBool());
    }
}

TEST(ChatMessageScriptText, ScriptStringsHoldNoCharacterThatEndsAStringOrAScriptBlock)
{
    for (const ScriptTextCase& c : scriptTextHostileCases()) {
        SCOPED_TRACE(c.what);
        const QString literal = vzscript::jsString(c.text);
        ASSERT_GE(literal.size(), 2);
        EXPECT_EQ(literal.front(), QLatin1Char('\''));
        EXPECT_EQ(literal.back(), QLatin1Char('\''));
        const QString inner = literal.mid(1, literal.size() - 2);
        for (int i = 0; i < inner.size(); ++i) {
            const QChar ch = inner.at(i);
            const ushort u = ch.unicode();
            EXPECT_FALSE(u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029) << "unit " << i;
            EXPECT_FALSE(u == '<' || u == '>' || u == '&' || u == '"') << "unit " << i;
            if (ch.isHighSurrogate()) {
                ASSERT_LT(i + 1, inner.size());
                EXPECT_TRUE(inner.at(++i).isLowSurrogate());
            } else {
                EXPECT_FALSE(ch.isLowSurrogate()) << "unit " << i;
            }
            // A quote or slash stands only behind the backslash that escapes it.
            if (u == '\\') {
                ++i;
            } else {
                EXPECT_FALSE(u == '\'' || u == '/') << "unit " << i;
            }
        }
    }
    EXPECT_EQ(vzscript::jsString(QStringLiteral("a\\b'c")), QStringLiteral("'a\\\\b\\'c'"));
}

TEST(ChatMessageScriptText, FontValuesAreKeptUnlessTheyCouldLeaveTheirDeclaration)
{
    struct Case
    {
        const char* what;
        QString value;
        bool expected;
    };
    const Case cases[] = {
        {"a face", QStringLiteral("Tahoma"), true},
        {"a face with blanks", QStringLiteral("Microsoft YaHei UI"), true},
        {"a CJK face", QString::fromUtf16(u"宋体"), true},
        {"a face with a hyphen", QStringLiteral("Noto Sans CJK-SC_1"), true},
        {"a face with a period", QStringLiteral("A.B"), true},
        {"a face with a parenthesis", QStringLiteral("url(x)"), true},
        {"a face of 32 units", QString(32, QLatin1Char('a')), true},
        {"an empty face", QString(), true},
        {"a face that ends the declaration", QStringLiteral("x;background:red"), false},
        {"a face that ends the attribute", QStringLiteral("x\" onclick=\"y"), false},
        {"a face with a quote", QStringLiteral("x'y"), false},
        {"a face with a comment", QStringLiteral("x/**/y"), false},
        {"a face with an escape", QStringLiteral("x\\3b y"), false},
        {"a face with a reference", QStringLiteral("x&quot;y"), false},
        {"a face with markup", QStringLiteral("x<y>"), false},
        {"a face with a brace", QStringLiteral("x}y"), false},
        {"a face with a line feed", QStringLiteral("x\ny"), false},
        {"a face with a line separator", QString::fromUtf16(u"x\u2028y"), false},
        {"a face with a C1 control", QString::fromUtf16(u"x\u0085y"), false},
        {"a size", QStringLiteral("9"), true},
        {"a size with a fraction", QStringLiteral("10.5"), true},
        {"a negative size", QStringLiteral("-10"), true},
        {"a size of four digits", QStringLiteral("1234"), true},
        {"a size with blanks", QStringLiteral(" 9"), true},
        {"a size that ends the declaration", QStringLiteral("9;color:red"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(vzscript::isInertStyleValue(c.value), c.expected);
    }
}

TEST(ChatMessageScriptText, PictureSourcesAreWebAddressesOrTheClientsOwnFiles)
{
    const QStringList own = {QStringLiteral("/home/clerk/ZJKF/a/Emotions/"),
                             QStringLiteral("/opt/kwzkf/Emotions")};
    struct Case
    {
        const char* what;
        QString source;
        bool expected;
    };
    const Case cases[] = {
        {"http", QStringLiteral("http://pics.example.com/a.png"), true},
        {"https in capitals", QStringLiteral("HTTPS://pics.example.com/a.png?x=1"), true},
        {"http without a host", QStringLiteral("http:///etc/passwd"), false},
        {"script", QStringLiteral("javascript:alert(1)"), false},
        {"script with blanks", QStringLiteral(" javascript:alert(1)"), false},
        {"data", QStringLiteral("data:image/svg+xml,<svg onload=alert(1)>"), false},
        {"ftp", QStringLiteral("ftp://example.com/a.png"), false},
        {"qrc", QStringLiteral("qrc:/Skins/a.png"), false},
        {"a resource path", QStringLiteral(":/Skins/a.png"), false},
        {"a relative name", QStringLiteral("12_1700000000.png"), false},
        {"an own picture", QStringLiteral("/home/clerk/ZJKF/a/Emotions/mini_12_1700000000.png"), true},
        {"an own picture as a file URL", QStringLiteral("file:///home/clerk/ZJKF/a/Emotions/12.png"), true},
        {"an emoticon of the set", QStringLiteral("/opt/kwzkf/Emotions/1.gif"), true},
        {"a sibling folder with the same prefix", QStringLiteral("/opt/kwzkf/EmotionsX/1.gif"), false},
        {"the folder itself", QStringLiteral("/opt/kwzkf/Emotions/"), false},
        {"a climb out of the folder", QStringLiteral("/opt/kwzkf/Emotions/../../../etc/passwd"), false},
        {"a climb out as a file URL", QStringLiteral("file:///opt/kwzkf/Emotions/%2e%2e/x.png"), false},
        {"another file", QStringLiteral("/etc/passwd"), false},
        {"another file as a file URL", QStringLiteral("file:///etc/passwd"), false},
        {"a remote file URL", QStringLiteral("file://server/share/a.png"), false},
        {"empty", QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(vzscript::isSafePictureSource(c.source, own), c.expected);
    }
    EXPECT_FALSE(
        vzscript::isSafePictureSource(QStringLiteral("/etc/passwd"), {QString(), QStringLiteral("etc")}));
}

} // namespace

namespace {

TEST(ChatMessageScriptText, ANameIsIsolatedAndOnlyIsolatesClosedInOrderStay)
{
    const QChar fsi(0x2068);
    const QChar pdi(0x2069);
    EXPECT_EQ(isolatedText(QString::fromUtf16(u"\u202Eمحمد\u2069 7")),
              fsi + QString::fromUtf16(u"محمد 7") + pdi);
    EXPECT_EQ(isolatedText(std::string("abc")), (fsi + QStringLiteral("abc") + pdi).toStdString());
    const struct
    {
        const char* what;
        QString text;
        QString kept;
    } cases[] = {
        {"no controls", QStringLiteral("abc"), QStringLiteral("abc")},
        {"a pair", QStringLiteral("a") + fsi + QStringLiteral("b") + pdi + QStringLiteral("c"),
         QStringLiteral("a") + fsi + QStringLiteral("b") + pdi + QStringLiteral("c")},
        {"nested pairs", fsi + QStringLiteral("a") + fsi + QStringLiteral("b") + pdi + pdi,
         fsi + QStringLiteral("a") + fsi + QStringLiteral("b") + pdi + pdi},
        {"an isolate left open", QStringLiteral("a") + fsi + QStringLiteral("b"), QStringLiteral("ab")},
        {"a pop without its isolate", QStringLiteral("a") + pdi + QStringLiteral("b"), QStringLiteral("ab")},
        {"an open one before a pair", fsi + QStringLiteral("a") + fsi + QStringLiteral("b") + pdi,
         QStringLiteral("a") + fsi + QStringLiteral("b") + pdi},
        {"overrides, embeddings, marks and other isolates",
         QString::fromUtf16(u"\u202Ea\u202Bb\u200Fc\u2067d\u2069\u061Ce"), QStringLiteral("abcde")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(withoutStrayBidiControls(c.text), c.kept);
    }
}

} // namespace

namespace {

// A break inside a name would end its isolate as well as its line: the
// words after it would show on a line of their own, read as the client's.
TEST(ChatMessageScriptText, AnIsolatedNameStaysOnOneLine)
{
    const QChar fsi(0x2068);
    const QChar pdi(0x2069);
    for (const vztest::SLineBreakingName& c : vztest::lineBreakingNames()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(isolatedText(QString::fromStdString(c.name)), fsi + QString::fromStdString(c.shown) + pdi);
        EXPECT_EQ(isolatedText(c.name), (fsi + QString::fromStdString(c.shown) + pdi).toStdString());
    }
    // Every break of the kinds, and nothing else: a tab and other controls
    // are no line's end.
    for (char16_t c = 0; c < 0x3000; ++c) {
        const bool breaks =
            c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
        EXPECT_EQ(isLineBreak(c), breaks) << int(c);
    }
    EXPECT_EQ(withoutLineBreaks(QStringLiteral("a\tb\x01")), QStringLiteral("a\tb\x01"));
}

} // namespace
