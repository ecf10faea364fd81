"""The texts that stay Simplified on a Traditional Chinese desktop, as the
README lists them ("What it does not do yet"): every Chinese text of the
layers below the windows (core, managers, http, foundation, messaging) is
either one the clerk never sees, one the windows translate (a source of the
catalogue), or in the README's list; and the list names nothing else.

A text the core composes from parts (a visitor's name put in) is compared by
its parts: the sources' "@@" and the README's "…" mark where a name goes.
Standard library only; KWZKF_CATALOGUE names the built catalogue."""

import os
import re
import unittest
import xml.etree.ElementTree as ET

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
LOWER_FOLDERS = ("core", "managers", "http", "foundation", "messaging")

# Texts of those layers that never reach a window, and why.
NOT_SHOWN = {
    r"崩溃时间: %ld-%02u-%02u %02u:%02u:%02u\r\n": "a line of the crash report",
    r"用户ID: %s\r\n": "a line of the crash report",
    "定制版": "a field of the updater's command line",
    "非定制版": "a field of the updater's command line",
    "ZJKF/公共/": "a folder name",
    "全局配置.db": "a file name",
    "配置.db": "a file name",
    "数据库没打开": "a database error, logged",
    "-内测版": "part of the name the autostart entry is kept under",
    "宋体": "a font family",
    "登录成功。": "the user centre's success, which clears the login window's line",
    "未分类": "the chat type sent with a record that was not handled",
    "消息发送失败": "a WeChat failure text nothing shows",
}

# Texts of those layers that the windows look up in the catalogue.
TRANSLATED = {
    "访客已被屏蔽！",
    "访客已解除屏蔽！",
    "server.xml 尚未填写（仍是 kf.company.example），请联系管理员。",
}

# The windows' own texts they show without translation.
WINDOW_KEPT = {"颜色"}

CHINESE = re.compile(r"[\u4e00-\u9fff]")
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')


def parts(text, mark):
    return {p for p in text.split(mark) if CHINESE.search(p)}


def source_texts():
    texts = {}
    for folder in LOWER_FOLDERS:
        for base, _, files in os.walk(os.path.join(ROOT, folder)):
            for name in files:
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(base, name)
                with open(path, encoding="utf-8") as f:
                    for line in f:
                        if line.lstrip().startswith("//"):
                            continue
                        for literal in LITERAL.findall(line):
                            text = literal.replace('\\"', '"')
                            if CHINESE.search(text):
                                texts.setdefault(text, os.path.relpath(path, ROOT))
    return texts


def readme_list():
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    start = readme.index("- On a Traditional Chinese desktop")
    end = readme.index("\n- ", start + 1)
    return set(re.findall(r"`([^`]*)`", readme[start:end]))


class KeptSimplified(unittest.TestCase):
    def test_the_readme_lists_exactly_the_texts_that_stay_simplified(self):
        texts = source_texts()
        kept = set()
        for text in texts:
            if text in NOT_SHOWN or text in TRANSLATED:
                continue
            kept |= parts(text, "@@")
        kept |= WINDOW_KEPT
        listed = set()
        for text in readme_list():
            if CHINESE.search(text):
                listed |= parts(text, "…")
        self.assertEqual(sorted(listed - kept), [], "listed in the README, but no such text stays Simplified")
        self.assertEqual(sorted(kept - listed), [],
                         "stays Simplified but is not in the README's list (or belongs in NOT_SHOWN "
                         "or TRANSLATED here)")

    def test_the_tables_here_name_texts_the_sources_hold(self):
        texts = source_texts()
        for text in list(NOT_SHOWN) + sorted(TRANSLATED):
            self.assertIn(text, texts, "no longer in the sources: take it out of the table")

    def test_the_texts_the_windows_translate_are_in_the_catalogue(self):
        path = os.environ.get("KWZKF_CATALOGUE", "")
        if not os.path.isfile(path):
            raise unittest.SkipTest("no catalogue at %r (KWZKF_CATALOGUE)" % path)
        sources = {}
        for message in ET.parse(path).getroot().iter("message"):
            translation = message.find("translation")
            sources[message.findtext("source")] = translation.text if translation is not None else None
        for text in sorted(TRANSLATED):
            self.assertIn(text, sources)
            self.assertNotEqual(sources[text], text, "translated to itself")


if __name__ == "__main__":
    unittest.main()
