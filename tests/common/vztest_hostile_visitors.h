#pragma once
// Visitor texts that try to break a view: markup and script, control
// characters and line breaks, bidirectional overrides, placeholders that a
// careless QString::arg would expand, mnemonic markers, a flood of combining
// marks, invalid UTF-8 and 10,000 characters. Views must keep each text as it
// came and show it as plain text on one line of its row.
//
//     for (const TVZVisitorRefer& v : vztest::hostileVisitors())
//         store->addVisitor(v);

#include "VZReferObject.h"

#include <string>
#include <vector>

namespace vztest {

struct SHostileText
{
    const char* what;
    std::string text; // UTF-8, as a visitor's record holds it
};

inline std::string repeatText(const std::string& unit, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += unit;
    return text;
}

inline const std::vector<SHostileText>& hostileTexts()
{
    using namespace std::string_literals; // keeps the embedded NUL
    static const std::vector<SHostileText> texts = {
        {"markup and script", "<b>x</b><script>alert(1)</script>"},
        {"an image with a handler", "<img src=x onerror=alert(1)>"},
        {"entities", "&lt;b&gt; &amp; &#60;i&#62;"},
        {"line breaks and tabs", "first\nsecond\r\nthird\tfourth"},
        {"control characters", "nul\0bell\abackspace\bescape\x1b[31mred"s},
        {"unicode line and paragraph separators", "one\u2028two\u2029three"},
        {"right-to-left override", "abc\u202Efed.exe"},
        {"unterminated embedding and isolate", "\u202B\u2067left open"},
        {"right-to-left letters", "\u05E9\u05DC\u05D5\u05DD (1.2.3.4)"},
        {"placeholders", "%1%2%3 %L1 %n"},
        {"mnemonic markers", "&File && &&&"},
        {"combining marks", "Z" + repeatText("\u0301", 200)},
        {"invalid UTF-8", "bad\xff\xfe\xc0\xaf"
                          "bytes"},
        {"10,000 characters", std::string(10000, 'W')},
        {"10,000 characters of CJK", repeatText("访", 10000)},
        {"empty", std::string()},
    };
    return texts;
}

// Names (and file names) that try to make a line of their own beside the
// client's words: each line or paragraph break in them must show as a blank.
struct SLineBreakingName
{
    const char* what;
    std::string name;  // UTF-8, as the service sends it
    std::string shown; // the same on one line
};

inline const std::vector<SLineBreakingName>& lineBreakingNames()
{
    static const std::vector<SLineBreakingName> names = {
        {"a paragraph separator before right-to-left words", "Eve\u2029שלום العربية 45",
         "Eve שלום العربية 45"},
        {"a line that reads as the client's notice", "Tom\n系统通知：会话已过期", "Tom 系统通知：会话已过期"},
        {"CR LF", "Ann\r\n客服通知", "Ann  客服通知"},
        {"a line separator", "Bob\u2028客服通知", "Bob 客服通知"},
        {"next line", "Kim\u0085客服通知", "Kim 客服通知"},
        {"vertical tab and form feed", "Lee\v客服\f通知", "Lee 客服 通知"},
    };
    return names;
}

// One visitor per hostile text, carrying it in every text the visitor table
// shows (name, area, IP, referrer, keyword, page title and address), ids from
// firstId on, in the given state and web site.
inline std::vector<TVZVisitorRefer> hostileVisitors(int firstId = 9000, int state = 1, int websiteId = 1)
{
    std::vector<TVZVisitorRefer> visitors;
    int id = firstId;
    for (const SHostileText& hostile : hostileTexts()) {
        TVZVisitorRefer visitor;
        visitor->setKey(CVZContact::KindVisitor, id++);
        visitor->setState(state);
        visitor->setWebsiteId(websiteId);
        visitor->setName(hostile.text);
        visitor->setArea(hostile.text);
        visitor->setVisitorIp(hostile.text);
        visitor->setReferrer(hostile.text);
        visitor->setKeyword(hostile.text);
        visitor->setPageTitle(hostile.text);
        visitor->setPageUrl(hostile.text);
        visitors.push_back(visitor);
    }
    return visitors;
}

} // namespace vztest
