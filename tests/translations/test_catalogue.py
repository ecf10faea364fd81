"""The Traditional Chinese catalogue the programs carry, as the build made it
(KWZKF_CATALOGUE, language_tw.ts): every text of the windows' sources is in
it with a finished translation that holds no Simplified character, and no
translation keeps a word that Taiwan writes otherwise (the words of the
corrections table and those a reader from Taiwan reported).

Needs opencc, as the build does."""

import os
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ET

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "resources", "translations"))
import make_translations  # noqa: E402

WINDOW_FOLDERS = ("ui_framework", "main_window", "chat_window", "panels")

# Words that must be in no translation: OpenCC's wrong readings here and the
# mainland's words, each with what is written in Taiwan.
WRONG_WORDS = {
    "型別": "類型",
    "程式碼": "代碼",
    "影象": "影像",
    "賬號": "帳號",
    "許可權": "權限",
    "登陸": "登入",
    "透過驗證": "通過驗證",
    "證書": "憑證",
    "實時": "即時",
    "自定義": "自訂",
    "當前": "目前",
    "獲取": "取得",
    "超時": "逾時",
    "下劃線": "底線",
    "雙擊": "按兩下",
    "遮蔽": "封鎖",
    "郵箱": "電子郵件",
    "訪問": "造訪",
    "提示資訊": "提示訊息",
    "發送": "傳送",
    "退出": "結束",
    # 連接埠 alone is right.
    "埠": "連接埠",
    "開通": "開放",
    "IP地址": "IP位址",
    "計算器": "計算機",
    "本地檔案": "本機檔案",
    "換膚": "更換外觀",
    "皮膚": "外觀",
    "冒泡": "彈出",
    "渠道": "管道",
    "“": "「",
    "”": "」",
}
# Words wrong only as a whole text (a button's, a tab's): 應用程式 is right.
WRONG_TEXTS = {"應用": "套用", "常規": "一般"}


def catalogue():
    path = os.environ.get("KWZKF_CATALOGUE", "")
    if not os.path.isfile(path):
        raise unittest.SkipTest("no catalogue at %r (KWZKF_CATALOGUE)" % path)
    messages = []
    for context in ET.parse(path).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            translation = message.find("translation")
            messages.append((name, message.findtext("source"), translation))
    return messages


class Catalogue(unittest.TestCase):
    def setUp(self):
        self.messages = catalogue()

    def test_every_translation_is_finished_and_traditional(self):
        for context, source, translation in self.messages:
            with self.subTest(context=context, source=source):
                self.assertIsNotNone(translation)
                self.assertNotIn(translation.get("type"), ("unfinished", "obsolete", "vanished"))
                self.assertTrue(translation.text, "empty translation")
        texts = sorted({t.text for _, _, t in self.messages if t is not None and t.text})
        # Converting a Traditional text to Traditional leaves it as it is; a
        # Simplified character left in it would change.
        lines = "\n".join(t.replace("\n", "\ue000").replace("\r", "\ue001") for t in texts)
        converted = subprocess.run(["opencc", "-c", "s2tw.json"], input=lines, capture_output=True,
                                   text=True, check=True).stdout.split("\n")
        for text, again in zip(texts, converted):
            with self.subTest(text=text):
                self.assertEqual(text, again.replace("\ue000", "\n").replace("\ue001", "\r"),
                                 "a Simplified character is left")

    def test_no_translation_keeps_a_word_taiwan_writes_otherwise(self):
        table = make_translations.read_corrections(make_translations.CORRECTIONS)
        words = dict(WRONG_WORDS)
        words.update({wrong: right for whole, wrong, right in table if not whole})
        texts = dict(WRONG_TEXTS)
        texts.update({wrong: right for whole, wrong, right in table if whole})
        for context, source, translation in self.messages:
            text = translation.text or ""
            with self.subTest(context=context, source=source, translation=text):
                for wrong, right in words.items():
                    # A correction whose right side holds its wrong side
                    # ("Tavril」應用" into "Tavril」應用程式") is checked as a whole.
                    if wrong in right:
                        self.assertNotIn(wrong, text.replace(right, ""), "write %s" % right)
                    else:
                        self.assertNotIn(wrong, text, "write %s" % right)
                self.assertNotIn(text, texts, "write %s" % texts.get(text))

    def test_every_text_of_the_window_sources_is_in_the_catalogue(self):
        sources = make_translations.read_sources([os.path.join(ROOT, f) for f in WINDOW_FOLDERS])
        listed = {(context, source) for context, source, _ in self.messages}
        for context, text in sorted(make_translations.own_messages(sources)):
            with self.subTest(context=context, text=text):
                self.assertTrue((context, text) in listed, "not in the catalogue")

    def test_the_words_reported_from_taiwan_read_as_written_there(self):
        # Source text: its translation, wherever the catalogue lists it.
        wanted = {
            "类型": "類型",
            "错误代码": "錯誤代碼",
            "复制图像": "複製影像",
            "另存图像": "另存影像",
            "图像文件": "影像檔案",
            "账号不能为空！": "帳號不能為空！",
            "你没有使用在线客服模块的权限,请联系你的管理员!": "你沒有使用線上客服模組的權限,請聯絡你的管理員!",
            "Tavril登陆": "Tavril登入",
            "登陆服务器失败": "登入伺服器失敗",
            "应用": "套用",
            "常规": "一般",
            "下划线": "底線",
            "双击可以快速完成截图。": "按兩下可以快速完成截圖。",
            "屏蔽访客": "封鎖訪客",
            "邮箱:": "電子郵件:",
            "访问次数": "造訪次數",
            "提示信息": "提示訊息",
            "自定义热键": "自訂熱鍵",
            "当前RGB": "目前RGB",
            "连接超时，请检查您所在网络环境是否正常，请您重新登录！": "連線逾時，請檢查您所在網路環境是否正常，請您重新登入！",
            "对不起，您当前不是“在线”状态，无法对访客发起对话或邀请。":
                "對不起，您目前不是「線上」狀態，無法對訪客發起對話或邀請。",
            "您发送的文字过长，请编辑后再发送!": "您傳送的文字過長，請編輯後再傳送!",
            "获取用户信息失败": "取得使用者資訊失敗",
            "IP地址:": "IP位址:",
            "退出": "結束",
            "立即结束对话并退出?": "立即結束對話並關閉程式？",
            "设置DNS为114.114.114.114;退出Tavril重新登录即可解决问题":
                "設定DNS為114.114.114.114;結束Tavril後重新登入即可解決問題",
            "请联系你们的网络管理员，确认路由器是否开通了%1端口，如果没有，路由器端口设置开通%1端口;"
            "退出Tavril重新登录即可解决问题":
                "請聯絡你們的網路管理員，確認路由器是否開放 %1 連接埠，如果沒有，路由器連接埠設定開放 "
                "%1 連接埠;結束Tavril後重新登入即可解決問題",
            "启动计算器": "開啟計算機",
            "本地文件": "本機檔案",
            "换肤": "更換外觀",
            "更换皮肤": "更換外觀",
            "冒泡窗口": "彈出視窗",
            "渠道": "管道",
            "地域:": "地區:",
            "地域(IP)": "地區(IP)",
            "来源词:": "關鍵字:",
            "来源(来源词)": "來源(關鍵字)",
            "对方拒绝了您的会话邀请!": "對方拒絕了您的對話邀請!",
        }
        found = {}
        for _, source, translation in self.messages:
            if source in wanted:
                found.setdefault(source, set()).add(translation.text)
        for source, translation in wanted.items():
            with self.subTest(source=source):
                self.assertEqual(found.get(source), {translation})


if __name__ == "__main__":
    unittest.main()
