"""The translation files compiled into the programs with windows, under
":/Translations/":

- qt_zh_CN.qm and qt_zh_TW.qm: Qt's own texts (file dialogs, standard
  buttons, the text edits' menus), Qt's catalogues of the system merged into
  one file each, so that they load from the resources without the
  catalogues they name;
- language_tw.qm: the client's own texts in Traditional Chinese, read from
  the sources, converted with OpenCC's Taiwan phrases (s2twp) and then
  corrected with the reviewed table beside this script
  (zh_TW_corrections.txt), where s2twp's words are not Taiwan's.

The windows' texts reach the translator in three ways: tr("..."),
QT_TRANSLATE_NOOP("Context", "...") with QCoreApplication::translate or tr,
and tr(kName) of a text kept in a constant or a table. lupdate reads the first
two; for the third, every string literal of a source file that holds Chinese
is also listed under the translation contexts of that file: the contexts its
translate calls and QT_TRANSLATE_NOOP name, and the tr() context of each
class whose members it defines (the class itself when it carries Q_OBJECT,
else that of its first base). A text listed under a context that never asks
for it costs a few bytes and is never looked up.

Standard library only; run by the build (app/CMakeLists.txt)."""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

# CJK ideographs and punctuation, fullwidth forms: a literal holding any is a
# text a person reads.
CHINESE = re.compile("[\u3000-\u303f\u3400-\u4dbf\u4e00-\u9fff\uff00-\uffef]")
# Kept apart from the text while OpenCC converts it line by line.
LINE_FEED = "\ue000"
CARRIAGE_RETURN = "\ue001"
QT_CATALOGUES = ("qtbase", "qtmultimedia")


def strip_comments(code):
    """The code with its comments blanked; string and character literals
    (raw strings too) are kept as they are."""
    out = []
    i = 0
    n = len(code)
    while i < n:
        c = code[i]
        if code.startswith("//", i):
            end = code.find("\n", i)
            end = n if end < 0 else end
            i = end
            continue
        if code.startswith("/*", i):
            end = code.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append("\n" * code.count("\n", i, end))
            i = end
            continue
        raw = re.match(r'(?:u8|u|U|L)?R"([^(\s]{0,16})\(', code[i:i + 24])
        if raw and (i == 0 or not (code[i - 1].isalnum() or code[i - 1] == "_")):
            close = ")" + raw.group(1) + '"'
            end = code.find(close, i + raw.end())
            end = n if end < 0 else end + len(close)
            out.append(code[i:end])
            i = end
            continue
        if c in "\"'":
            j = i + 1
            while j < n and code[j] != c and code[j] != "\n":
                j += 2 if code[j] == "\\" else 1
            out.append(code[i:j + 1])
            i = j + 1
            continue
        out.append(c)
        i += 1
    return "".join(out)


ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "\\": "\\", '"': '"', "'": "'", "?": "?", "0": "\0"}


def unescape(body):
    out = []
    i = 0
    while i < len(body):
        c = body[i]
        if c == "\\" and i + 1 < len(body):
            nxt = body[i + 1]
            if nxt == "x":
                digits = re.match(r"[0-9a-fA-F]+", body[i + 2:])
                if digits:
                    out.append(chr(int(digits.group(0), 16)))
                    i += 2 + len(digits.group(0))
                    continue
            out.append(ESCAPES.get(nxt, nxt))
            i += 2
            continue
        out.append(c)
        i += 1
    return "".join(out)


# One or more adjacent string literals (the compiler joins them), without a
# prefix other than u8.
LITERALS = re.compile(r'(?<![\w\'])(?:u8)?"(?:[^"\\\n]|\\.)*"(?:\s*(?:u8)?"(?:[^"\\\n]|\\.)*")*')
ONE_LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
CLASS = re.compile(r"\b(?:class|struct)\s+(?:Q_DECL_EXPORT\s+)?(\w+)\s*(?:final\s*)?(:[^;{]*)?\{")
MEMBER = re.compile(r"\b(\w+)::~?\w+\s*\(")
EXPLICIT_CONTEXT = re.compile(r'\b(?:QT_TRANSLATE_NOOP3?|translate)\s*\(\s*"(\w+)"')


def literals(code):
    for match in LITERALS.finditer(code):
        yield "".join(unescape(m.group(1)) for m in ONE_LITERAL.finditer(match.group(0)))


def class_body(code, brace):
    depth = 0
    for i in range(brace, len(code)):
        if code[i] == "{":
            depth += 1
        elif code[i] == "}":
            depth -= 1
            if depth == 0:
                return code[brace:i]
    return code[brace:]


def without_literals(code):
    return re.sub(r'"(?:[^"\\\n]|\\.)*"', '""', code)


def read_sources(folders):
    sources = {}
    for folder in folders:
        for root, _, files in os.walk(folder):
            for name in sorted(files):
                if name.endswith((".cpp", ".h")):
                    path = os.path.join(root, name)
                    with open(path, encoding="utf-8") as f:
                        sources[path] = strip_comments(f.read())
    return sources


def class_table(sources):
    """Each class: (whether it carries Q_OBJECT, its first base)."""
    table = {}
    for code in sources.values():
        bare = without_literals(code)
        for match in CLASS.finditer(bare):
            bases = match.group(2) or ""
            first = re.sub(r"\b(public|protected|private|virtual)\b", "", bases.lstrip(":")).split(",")[0]
            first = re.sub(r"<.*", "", first).strip().split("::")[-1]
            body = class_body(bare, match.end() - 1)
            table[match.group(1)] = ("Q_OBJECT" in body, first or None)
    return table


def tr_context(name, table):
    """The context of tr() in the members of class name; None for a class
    that has no tr() (no Qt object class among its bases)."""
    seen = set()
    while name in table and name not in seen:
        seen.add(name)
        has_object, base = table[name]
        if has_object:
            return name
        if base is None:
            return None
        name = base
    # A class of Qt's own.
    return name if re.match(r"Q[A-Z]", name) else None


def own_messages(sources):
    table = class_table(sources)
    messages = set()
    for code in sources.values():
        texts = [t for t in literals(code) if CHINESE.search(t)]
        if not texts:
            continue
        bare = without_literals(code)
        contexts = set(EXPLICIT_CONTEXT.findall(code))
        for name in set(MEMBER.findall(bare)) | {m.group(1) for m in CLASS.finditer(bare)}:
            if name in table and tr_context(name, table):
                contexts.add(tr_context(name, table))
        for context in contexts:
            for text in texts:
                messages.add((context, text))
    return messages


def lupdate_messages(lupdate, folders, work):
    ts = os.path.join(work, "lupdate.ts")
    subprocess.run([lupdate, "-silent", "-no-obsolete", "-locations", "none", *folders, "-ts", ts],
                   check=True, stdout=subprocess.DEVNULL)
    messages = set()
    for context in ET.parse(ts).getroot().iter("context"):
        name = context.findtext("name") or ""
        for message in context.iter("message"):
            messages.add((name, message.findtext("source") or ""))
    return messages


# Blanks set between the characters of one word ("登  录", "复 制") for the
# look of a button.
SPACED = re.compile("(?<=[\u4e00-\u9fff]) +(?=[\u4e00-\u9fff])")


def converted(opencc, config, texts, work):
    """Each text in Traditional Chinese. A word spaced out for its look is
    converted as the word it is, then spaced out again, when the conversion
    keeps its length (a phrase may change it)."""
    joined = [SPACED.sub("", text) for text in texts]
    source = os.path.join(work, "simplified.txt")
    target = os.path.join(work, "traditional.txt")
    with open(source, "w", encoding="utf-8", newline="\n") as f:
        for text in texts + joined:
            f.write(text.replace("\n", LINE_FEED).replace("\r", CARRIAGE_RETURN) + "\n")
    subprocess.run([opencc, "-c", config, "-i", source, "-o", target], check=True)
    with open(target, encoding="utf-8", newline="\n") as f:
        lines = [line.replace(LINE_FEED, "\n").replace(CARRIAGE_RETURN, "\r")
                 for line in f.read().split("\n")[:2 * len(texts)]]
    if len(lines) != 2 * len(texts):
        raise SystemExit("OpenCC gave %d lines for %d texts" % (len(lines), 2 * len(texts)))
    out = {}
    for i, text in enumerate(texts):
        line = lines[i]
        word = lines[len(texts) + i]
        if joined[i] != text and len(word) == len(joined[i]):
            # The blanks back in their places, after the same characters.
            blanks = {i for m in SPACED.finditer(text) for i in range(m.start(), m.end())}
            converted_chars = iter(word)
            line = "".join(c if i in blanks else next(converted_chars) for i, c in enumerate(text))
        out[text] = line
    return out


CORRECTIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "zh_TW_corrections.txt")


def read_corrections(path):
    """The table's entries in its order: (whole text only, wrong, right)."""
    entries = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            whole = line.startswith("=")
            fields = (line[1:] if whole else line).split("\t")
            if len(fields) != 2 or not fields[0] or not fields[1]:
                raise SystemExit("%s:%d: not 'wrong<TAB>right': %r" % (path, number, line))
            entries.append((whole, fields[0], fields[1]))
    return entries


def corrected(translations, entries):
    """The translations with the table applied; an entry that matches no
    text is named on stderr, the build goes on."""
    out = dict(translations)
    for whole, wrong, right in entries:
        used = False
        for text, translation in out.items():
            if whole:
                if translation == wrong:
                    out[text] = right
                    used = True
            elif wrong in translation:
                out[text] = translation.replace(wrong, right)
                used = True
        if not used:
            sys.stderr.write("%s: %s%s matches no text\n" % (os.path.basename(CORRECTIONS),
                                                              "=" if whole else "", wrong))
    return out


def write_ts(messages, translations, path):
    root = ET.Element("TS", version="2.1", language="zh_TW", sourcelanguage="zh_CN")
    by_context = {}
    for context, text in messages:
        by_context.setdefault(context, []).append(text)
    for context in sorted(by_context):
        element = ET.SubElement(root, "context")
        ET.SubElement(element, "name").text = context
        for text in sorted(by_context[context]):
            message = ET.SubElement(element, "message")
            ET.SubElement(message, "source").text = text
            ET.SubElement(message, "translation").text = translations[text]
    ET.ElementTree(root).write(path, encoding="utf-8", xml_declaration=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True, help="folder of the .qm files and their .qrc")
    parser.add_argument("--lupdate", required=True)
    parser.add_argument("--lrelease", required=True)
    parser.add_argument("--lconvert", required=True)
    parser.add_argument("--opencc", required=True)
    parser.add_argument("--opencc-config", default="s2twp.json")
    parser.add_argument("--qt-translations", required=True, help="the folder of Qt's own catalogues")
    parser.add_argument("sources", nargs="+", help="the folders of the windows' sources")
    args = parser.parse_args()

    os.makedirs(args.out, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        for language in ("zh_CN", "zh_TW"):
            catalogues = [os.path.join(args.qt_translations, "%s_%s.qm" % (c, language)) for c in QT_CATALOGUES]
            present = [c for c in catalogues if os.path.exists(c)]
            if not present:
                raise SystemExit("no Qt catalogue for %s in %s (qttranslations5-l10n)" % (language,
                                                                                          args.qt_translations))
            subprocess.run([args.lconvert, "-o", os.path.join(args.out, "qt_%s.qm" % language), *present],
                           check=True)

        messages = own_messages(read_sources(args.sources)) | lupdate_messages(args.lupdate, args.sources, work)
        texts = sorted({text for _, text in messages})
        translations = corrected(converted(args.opencc, args.opencc_config, texts, work),
                                 read_corrections(CORRECTIONS))
        ts = os.path.join(args.out, "language_tw.ts")
        write_ts(messages, translations, ts)
        subprocess.run([args.lrelease, "-silent", ts, "-qm", os.path.join(args.out, "language_tw.qm")],
                       check=True)

    with open(os.path.join(args.out, "kwzkf_translations.qrc"), "w", encoding="utf-8") as f:
        f.write('<!DOCTYPE RCC><RCC version="1.0">\n<qresource prefix="/Translations">\n')
        for name in ("qt_zh_CN.qm", "qt_zh_TW.qm", "language_tw.qm"):
            f.write('  <file alias="%s">%s</file>\n' % (name, os.path.join(os.path.abspath(args.out), name)))
        f.write("</qresource>\n</RCC>\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
