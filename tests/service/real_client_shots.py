"""Pictures of the real client (kwzkf_e2e) at work against the simulated service.

    cd tests && python3 -m service.real_client_shots --e2e PATH --headless PATH --folder DIR [--only NAME ...]
        [--artwork DIR] [--scale N]
    cd tests && python3 -m service.real_client_shots --list

Starts the whole simulated service (launch.py) in a private run folder, signs
in the colleague lihua with the headless client (so that a colleague is on
line and can take a transfer) and the demo clerk with kwzkf_e2e, brings the
demo visitors into each state, and photographs the client's windows through
its driver ("screenshot"): one PNG per shot in DIR, named after the shot.
The display is the caller's (DISPLAY under xvfb-run, or QT_QPA_PLATFORM).
The client leaves through its tray menu at the end. Status 0 when every shot
asked for was written.

--scale N runs the client at that scale factor (QT_SCALE_FACTOR: a high-DPI
screen) and takes only the shots of SCALED_SHOTS, named <shot>_xN, at the
screen's full detail; the display should be N times as large (scripts/
screenshots gives it a 3840x2160 Xvfb for N=2).
"""

from __future__ import annotations

import argparse
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import urllib.parse
import xml.etree.ElementTree as ET
import zlib
from typing import Any, Callable, Dict, List, Optional

from . import world
from .launch import Launcher
from .run_demo import Driver

# (name, what it shows) in the order they are taken.
SHOTS = [
    ("client_main_window", "the main window with visitors browsing, invited, in a chat with a colleague and with the clerk"),
    ("client_conversations", "the conversation list with conversations that wait for the clerk"),
    ("client_colleagues", "the colleague tree of the conversation panel"),
    ("client_transfer", "the transfer dialog over the main window"),
    ("client_tray_menu", "the tray's main menu"),
    ("client_management", "the management page behind the title bar's second tab"),
    ("chat_conversation", "the chat panel with a conversation: the visitor's lines and the clerk's in a chosen size and weight, "
                          "emoticons, a picture, block notices and the typing preview"),
    ("chat_operator_panel", "the operator panel in place of the input once the visitor closed the conversation"),
    ("chat_file_offer", "a visitor's file taken with the offer's receive link, and a second offer waiting in the log"),
    ("client_side_tabs_sentences", "the side tabs' sentences of the chat's web site, the one the clerk used chosen"),
    ("client_side_tabs_files", "the side tabs' frequent files of the chat's web site, with the pointer on a file"),
    ("client_settings_general", "the settings window's general page, opened from the tray menu"),
    ("client_settings_hot_keys", "the settings window's hot-key page"),
    ("client_settings_reminders", "the settings window's reminder page with its reminder table"),
    ("client_about", "the about box opened from the tray menu"),
    ("client_arrival_box", "the visitor-arrival box in the screen's corner"),
    ("client_hover_card", "the visitor's hover card opened from the arrival box's 查看"),
    ("client_remind_box", "the message-remind box with a line, an emoticon in it, to the hidden window"),
    ("chat_title_blocked", "the chat title and its button box once the visitor is blocked"),
    ("client_visitor_card", "the visitor card opened from the visitor's name in the chat title"),
    ("client_handle_dialog", "the conversation-handling dialog over the main window"),
    ("client_screenshot_tool", "the screenshot tool over the screen with a selection"),
]

# The shots a scaled run takes (--scale), each named <shot>_x<scale>.
SCALED_SHOTS = ("client_main_window", "chat_conversation")


def scaled_name(name: str, scale: Optional[int]) -> str:
    return f"{name}_x{scale}" if scale else name


# The shots of the pop-ups: the others are taken with no pop-up in front.
POPUP_SHOTS = {"client_arrival_box", "client_hover_card", "client_remind_box"}

TIMEOUT = 60.0
CHENGDU = 70101  # scripted, arrives and asks for a chat
WUHAN = 70102
BEIJING = 70001  # browsing at the start: the clerk invites it
HANGZHOU = 70005  # off line at the start: arrives for the pop-up shots
COLLEAGUE_UID = 5002


def quoted(text: str) -> str:
    return urllib.parse.quote(text, safe="")


# The Traditional Chinese catalogue the client carries (source text to
# translation), read from the build beside the program (main).
CATALOGUE: Dict[str, str] = {}


def read_catalogue(path: str) -> Dict[str, str]:
    if not os.path.isfile(path):
        return {}
    texts = {}
    for message in ET.parse(path).getroot().iter("message"):
        source, translation = message.findtext("source"), message.findtext("translation")
        if source and translation:
            texts[source] = translation
    return texts


def words(text: str) -> str:
    """A window's text in the language the client speaks here (as Qt picks it): the catalogue decides."""
    language = next((os.environ[name] for name in ("LC_ALL", "LC_MESSAGES", "LANG") if os.environ.get(name)), "")
    traditional = language.startswith(("zh_TW", "zh_HK", "zh_MO"))
    return CATALOGUE.get(text, text) if traditional else text


def ui(text: str) -> str:
    """A window's text, quoted, as the client shows it here."""
    return quoted(words(text))


def picture_png(width: int = 180, height: int = 120) -> bytes:
    """A small product picture for the chat: a watch face on a light ground, as PNG. Each pixel is
    the mean of 4 x 4 samples, as a camera's picture is smooth: edges stay soft when a dense screen
    shows it enlarged."""
    rows = []
    cx, cy, r = width / 2, height / 2, min(width, height) * 0.36
    steps = 4
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            total = [0, 0, 0]
            for sy in range(steps):
                for sx in range(steps):
                    sample = watch_pixel(x + (sx + 0.5) / steps, y + (sy + 0.5) / steps, cx, cy, r, height)
                    for i in range(3):
                        total[i] += sample[i]
            row.extend(round(v / (steps * steps)) for v in total)
        rows.append(bytes(row))

    def chunk(kind: bytes, data: bytes) -> bytes:
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows)))
            + chunk(b"IEND", b""))


def watch_pixel(x: float, y: float, cx: float, cy: float, r: float, height: int) -> tuple:
    """The watch picture's colour at a point."""
    d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
    if abs(x - cx) < r * 0.35 and d > r:  # the strap
        return (54, 123, 156)
    if d <= r * 0.82:
        if abs(x - cx) <= 1.5 and cy - r * 0.6 <= y <= cy:  # minute hand
            return (40, 40, 40)
        if abs(y - cy) <= 1.5 and cx <= x <= cx + r * 0.45:  # hour hand
            return (40, 40, 40)
        return (250, 250, 250)
    if d <= r:
        return (70, 70, 70)
    shade = 236 - int(20 * y / height)
    return (shade, shade, shade + 8)


class Shots:
    def __init__(self, args: argparse.Namespace) -> None:
        self.args = args
        self.only = set(args.only or [])
        self.written: List[str] = []
        self.failed: List[str] = []

    def wanted(self, name: str) -> bool:
        return not self.only or name in self.only

    def wanted_any(self, names: set) -> bool:
        return any(self.wanted(name) for name in names)

    def until(self, check: Callable[[], bool], what: str, timeout: float = TIMEOUT) -> bool:
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if check():
                return True
            time.sleep(0.05)
        print(f"shots: not within {timeout:.0f} s: {what}", file=sys.stderr)
        return False

    def clear_popups(self, driver: Driver) -> None:
        """Closes the pop-ups the visitors' steps raised, as the clerk's close buttons do."""
        for box in ("remind", "arrival"):
            if driver.command("popup-dismiss " + box) == "ok":
                self.until(lambda: not popup_state(driver, box).get("shown"), f"the {box} box closed", 10)

    def take(self, driver: Driver, name: str) -> None:
        if name not in POPUP_SHOTS:
            self.clear_popups(driver)
        out = scaled_name(name, self.args.scale)
        path = os.path.join(os.path.abspath(self.args.folder), out + ".png")
        answer = driver.command("screenshot " + quoted(path))
        if answer == "ok":
            self.written.append(out)
        else:
            self.failed.append(out)
            print(f"{out}: {answer}", file=sys.stderr)

    def skip(self, name: str, why: str) -> None:
        self.failed.append(name)
        print(f"{name}: {why}", file=sys.stderr)

    def run(self) -> int:
        folder = tempfile.mkdtemp(prefix="kwzkf-shots-run-")
        # The program folder holds the emoticon set, skins and sounds as an installed client has them.
        artwork = self.args.artwork or os.path.join(os.path.dirname(os.path.abspath(self.args.e2e)), os.pardir,
                                                    "ui_framework", "artwork", "program")
        links = [f"{name}={os.path.join(artwork, name)}" for name in ("Emotions", "Skins", "Sound")
                 if os.path.isdir(os.path.join(artwork, name))]
        launcher = Launcher(folder, clients=["a", "b"], link=links)
        processes: List[subprocess.Popen] = []
        drivers: List[Driver] = []
        try:
            d = launcher.start()
            account = d["account"]

            def start(program: str, client: str, name: str, password: str, quiet: bool) -> Optional[Driver]:
                env = dict(os.environ, **d["clients"][client])
                path = os.path.join(env["XDG_RUNTIME_DIR"], "kwzkf-driver")
                env["KWZKF_HEADLESS_CONTROL"] = path
                env.pop("KWZKF_HEADLESS_CLOCK", None)
                if quiet:
                    env["KWZKF_HEADLESS_QUIET"] = "1"
                if program == self.args.e2e and self.args.scale:
                    # Qt's high-DPI scaling, as on a screen of that many device pixels per point.
                    env["QT_SCALE_FACTOR"] = str(self.args.scale)
                log = open(os.path.join(folder, client + ".log"), "wb")
                process = subprocess.Popen([program, name, password], env=env, cwd=folder, stdout=log,
                                           stderr=subprocess.STDOUT, start_new_session=True)
                processes.append(process)
                driver = Driver(path)
                if not driver.connect(TIMEOUT, lambda: process.poll() is not None):
                    print(f"shots: {os.path.basename(program)} gave no driver socket", file=sys.stderr)
                    return None
                drivers.append(driver)
                return driver

            def signed_in(driver: Driver) -> bool:
                return "state=3" in driver.command("status").split(" ")

            colleague = start(self.args.headless, "b", "lihua", "lihua-pass", True)
            if colleague is None or not self.until(lambda: signed_in(colleague), "lihua signed in"):
                return 1
            clerk = start(self.args.e2e, "a", account["name"], account["password"], False)
            if clerk is None or not self.until(
                    lambda: signed_in(clerk) and " shown=1" in clerk.command("status"), "the demo clerk's main window"):
                return 1
            # A clerk new to this computer is asked whether to upload the sentences kept here; the
            # work area loads once the question is answered.
            self.until(lambda: clerk.command("ui-button " + ui("忽略")) == "ok",
                       "the question whether to upload the sentences kept here", 20)

            def play(steps: List[Dict[str, Any]], uid: int = world.DEMO_UID) -> bool:
                mark = len(launcher.events.since(0))
                answer = launcher.control(json.dumps({"cmd": "visitors", "steps": steps, "uid": uid, "pace": 0}))
                if not answer.get("ok"):
                    print(f"shots: visitors refused: {answer}", file=sys.stderr)
                    return False
                return launcher.events.wait({"service": "visitors", "kind": "done"}, mark, TIMEOUT) is not None

            def rows(view: str) -> List[List[str]]:
                answer = clerk.command("widget-rows " + view)
                if not answer.startswith("ok "):
                    return []
                return json.loads(answer[3:])

            # Every state of the table: browsing, invited by this clerk, in a chat
            # with a colleague (the world's), in a chat with this clerk.
            self.until(lambda: len(rows("visitorTable")) >= 4, "the visitors in the table")
            clerk.command(f"invite {BEIJING}")
            play([{"visitor": CHENGDU, "do": "arrive"},
                  {"visitor": CHENGDU, "do": "chat", "text": "你好，请问智能手表有货吗？"}])
            self.until(lambda: any(r and r[0].startswith("刘女士") for r in rows("conversationList")),
                       "the conversation of 刘女士", 20)
            clerk.command("chat-send %d %s" % (CHENGDU, quoted(
                '<m type="0" t="有货，请问您要哪个颜色？" f="宋体" w="400" h="10" c="000000" cs="134" />')))
            time.sleep(0.5)  # the table's next repaint
            if self.wanted("client_main_window"):
                self.take(clerk, "client_main_window")

            # Conversations that wait: lines arrive while the window is minimised.
            if self.wanted("client_conversations"):
                clerk.command("main-window minimize")
                play([{"visitor": WUHAN, "do": "arrive"},
                      {"visitor": WUHAN, "do": "chat", "text": "保修期是多久？"},
                      {"visitor": CHENGDU, "do": "chat", "text": "黑色的。"}])
                # Past the flashing: the rows keep the attention colour.
                time.sleep(2.5)
                self.take(clerk, "client_conversations")
                clerk.command("main-window show")

            if self.wanted("client_colleagues"):
                if clerk.command("tab-click " + ui("客服")) == "ok":
                    time.sleep(0.3)
                    self.take(clerk, "client_colleagues")
                    clerk.command("tab-click " + ui("对话列表"))
                else:
                    self.skip("client_colleagues", "no colleague tab")

            if self.wanted("client_transfer"):
                if clerk.command(f"transfer-open {CHENGDU}") == "ok" and self.until(
                        lambda: clerk.command("transfer-result") == "ok open", "the transfer dialog"):
                    self.until(lambda: clerk.command("transfer-choose " + quoted("李华")) == "ok",
                               "lihua in the transfer dialog", 20)
                    clerk.command("transfer-reason " + quoted("转售后"))
                    time.sleep(0.3)
                    self.take(clerk, "client_transfer")
                    clerk.command("widget-click transferCancel")
                    self.until(lambda: clerk.command("transfer-result") != "ok open", "the dialog closes")
                else:
                    self.skip("client_transfer", "no transfer dialog")

            if self.wanted("client_tray_menu"):
                if clerk.command("tray-menu") == "ok" and self.until(
                        lambda: clerk.command("popup-shown") == "ok 1", "the tray menu", 20):
                    self.take(clerk, "client_tray_menu")
                    clerk.command("popup-close")
                else:
                    self.skip("client_tray_menu", "no tray menu")

            if self.wanted("client_management"):
                if clerk.command("main-tab 1") == "ok":
                    time.sleep(2.0)  # the page's own loading
                    self.take(clerk, "client_management")
                    clerk.command("main-tab 0")
                else:
                    self.skip("client_management", "no title bar tabs")

            if self.wanted_any(POPUP_SHOTS):
                self.popup_shots(clerk, play)

            if self.wanted_any({"chat_conversation", "chat_file_offer", "client_side_tabs_sentences",
                                "client_side_tabs_files", "chat_operator_panel", "chat_title_blocked",
                                "client_visitor_card", "client_handle_dialog", "client_screenshot_tool"}):
                self.chat_shots(clerk, play, folder)

            if self.wanted_any({"client_settings_general", "client_settings_hot_keys", "client_settings_reminders"}):
                self.settings_shots(clerk)

            if self.wanted("client_about"):
                if not (clerk.command("tray-menu") == "ok" and self.until(
                        lambda: clerk.command("menu-click " + ui("关于Tavril")) == "ok", "the about row", 20)):
                    self.skip("client_about", "no about row in the tray menu")
                elif self.until(lambda: '"shown":true' in clerk.command("ui-state aboutBox"), "the about box", 20):
                    self.take(clerk, "client_about")
                else:
                    self.skip("client_about", "no about box: " + clerk.command("ui-state aboutBox"))

            # Leave as a clerk does: the tray menu's exit (the stand-in tray's command otherwise).
            if clerk.command("exit yes") != "ok 0" and clerk.command("tray-menu") == "ok":
                self.until(lambda: clerk.command("menu-click " + ui("退出")) == "ok", "the exit row", 20)
                self.until(lambda: clerk.command("button-click " + ui("确定")) == "ok"
                           or processes[-1].poll() is not None, "the exit question", 20)
            colleague.command("exit yes")
            for process in processes:
                try:
                    process.wait(TIMEOUT)
                except subprocess.TimeoutExpired:
                    process.kill()
        finally:
            for driver in drivers:
                driver.close()
            for process in processes:
                if process.poll() is None:
                    process.kill()
                    process.wait(TIMEOUT)
            launcher.stop()
            shutil.rmtree(folder, ignore_errors=True)
        print(f"{len(self.written)} client pictures written, {len(self.failed)} failed", file=sys.stderr)
        return 0 if not self.failed else 1


    def chat_shots(self, clerk: Driver, play: Callable[..., bool], folder: str) -> None:
        """The chat panel in a conversation with 刘女士 (the current one since its first line)."""
        def state() -> Dict[str, Any]:
            answer = clerk.command("panel-state")
            return json.loads(answer[3:]) if answer.startswith("ok ") else {}

        def log_shows(text: str) -> bool:
            return self.until(lambda: text in urllib.parse.unquote(clerk.command("panel-log")[3:]),
                              "the chat log shows " + text, 20)

        # Room for the conversation: the window takes the screen.
        clerk.command("main-window maximize")
        clerk.command(f"chat-current 1 {CHENGDU}")
        if not self.until(lambda: state().get("visitor") == [1, CHENGDU] and state().get("page") == 0,
                          "the conversation of 刘女士 in the chat panel", 20):
            for name in ("chat_conversation", "chat_operator_panel"):
                if self.wanted(name):
                    self.skip(name, "no conversation in the chat panel: " + clerk.command("panel-state"))
            return
        play([{"visitor": CHENGDU, "do": "chat", "text": "这款手表防水吗？", "emotions": ["e14"]}])
        log_shows("这款手表防水吗")  # the clerk answers what is on the screen
        picture = os.path.join(folder, "手表.png")
        with open(picture, "wb") as out:
            out.write(picture_png())
        # The clerk's face stays the default one, another desktop's: the log draws it in its own font.
        for command in ("panel-font size 11", "panel-font bold 1",
                        "panel-type " + quoted("防水的，支持游泳佩戴 "), "panel-emotion e01",
                        "panel-type " + quoted(" 实物图："), "panel-picture " + quoted(picture), "panel-send"):
            answer = clerk.command(command)
            if not answer.startswith("ok"):
                print(f"shots: {command}: {answer}", file=sys.stderr)
        log_shows("实物图")
        # A notice line: blocked through the title's button and released again.
        if clerk.command("panel-block") != "ok":
            clerk.command(f"block {CHENGDU} 1")
        log_shows(words("访客已被屏蔽！"))
        if self.wanted("chat_title_blocked"):
            time.sleep(0.3)
            self.take(clerk, "chat_title_blocked")
        if clerk.command("panel-unblock") != "ok":
            clerk.command(f"block {CHENGDU} 0")
        log_shows(words("访客已解除屏蔽！"))
        self.dialog_shots(clerk)
        play([{"visitor": CHENGDU, "do": "type", "text": "那续航多久"}])
        self.until(lambda: state().get("preview", {}).get("shown") is True, "the typing preview", 20)
        time.sleep(0.5)  # the emoticons' first frames and the picture
        if self.wanted("chat_conversation"):
            self.take(clerk, "chat_conversation")

        if self.wanted("chat_file_offer"):
            self.file_offer_shot(clerk, play, log_shows)

        if self.wanted_any({"client_side_tabs_sentences", "client_side_tabs_files"}):
            self.side_tab_shots(clerk, log_shows)

        if self.wanted("chat_operator_panel"):
            # The visitor closes the conversation and browses on.
            play([{"visitor": CHENGDU, "do": "leave"}])
            if self.until(lambda: state().get("page") == 1, "the operator panel", 20):
                self.take(clerk, "chat_operator_panel")
            else:
                self.skip("chat_operator_panel", "no operator panel: " + clerk.command("panel-state"))


    def file_offer_shot(self, clerk: Driver, play: Callable[..., bool], log_shows: Callable[[str], bool]) -> None:
        """Two offers of 刘女士: the first taken through its receive link, the second still asked."""
        play([{"visitor": CHENGDU, "do": "offer"}])
        if not log_shows("hello.txt"):
            self.skip("chat_file_offer", "no file offer in the log")
            return
        answer = clerk.command("ui-web-click chatLog " + quoted('label[onclick^="objectPreview.receiveFile"]'))
        if answer != "ok" or not log_shows("您已成功接收"):
            self.skip("chat_file_offer", "the offer was not taken: " + answer)
            return
        play([{"visitor": CHENGDU, "do": "offer", "file": "产品使用说明.pdf"}])
        log_shows("产品使用说明.pdf")
        time.sleep(0.3)
        self.take(clerk, "chat_file_offer")

    def side_tab_shots(self, clerk: Driver, log_shows: Callable[[str], bool]) -> None:
        """The side tabs beside the chat with 刘女士: its site's sentences, one sent, and its files."""
        if self.wanted("client_side_tabs_sentences"):
            sentence = "请稍等，我帮您查一下。"  # its row shows its title, 稍等
            if clerk.command("ui-tab " + ui("常用语")) == "ok" and self.until(
                    lambda: clerk.command("ui-item-click sentenceTree " + quoted("稍等") + " double") == "ok",
                    "the sentence in the tree", 20) and self.until(
                    lambda: clerk.command("ui-button " + ui("发送(S)")) == "ok", "the send button", 20):
                log_shows(sentence)
                time.sleep(0.3)
                self.take(clerk, "client_side_tabs_sentences")
            else:
                self.skip("client_side_tabs_sentences", "no sentence tree: " + clerk.command("ui-state sentenceTree"))
        if self.wanted("client_side_tabs_files"):
            if clerk.command("ui-tab " + ui("常用文件")) == "ok" and self.until(
                    lambda: clerk.command("ui-state frequentFileView").startswith("ok "), "the files tab", 20):
                # The pointer rests on a file: its row shows the send and download icons.
                clerk.command("ui-item-click frequentFileView " + quoted("说明书"))
                time.sleep(0.5)
                self.take(clerk, "client_side_tabs_files")
                clerk.command("ui-tab " + ui("常用语"))
            else:
                self.skip("client_side_tabs_files", "no files tab: " + clerk.command("ui-state frequentFileView"))

    def settings_shots(self, clerk: Driver) -> None:
        """The settings window opened from the tray menu, page by page, closed with 取消."""
        if not (clerk.command("tray-menu") == "ok" and self.until(
                lambda: clerk.command("menu-click " + ui("系统设置")) == "ok",
                "the settings row", 20)
                and self.until(lambda: clerk.command("ui-state settingsWindow").startswith("ok "),
                               "the settings window", 20)):
            for name in ("client_settings_general", "client_settings_hot_keys", "client_settings_reminders"):
                if self.wanted(name):
                    self.skip(name, "no settings window: " + clerk.command("ui-state settingsWindow"))
            return
        for name, tab, page in (("client_settings_general", "settingsTabGeneral", "settingsGeneralPage"),
                                ("client_settings_hot_keys", "settingsTabHotKey", "settingsHotKeyPage"),
                                ("client_settings_reminders", "settingsTabRemind", "settingsRemindPage")):
            if not self.wanted(name):
                continue
            if clerk.command("ui-click " + tab) == "ok" and self.until(
                    lambda: '"shown":true' in clerk.command("ui-state " + page), "the page " + page, 20):
                time.sleep(0.3)
                self.take(clerk, name)
            else:
                self.skip(name, "no page " + page)
        clerk.command("ui-click settingsCancel")
        self.until(lambda: not clerk.command("ui-state settingsWindow").startswith("ok "), "the settings closed", 20)

    def popup_shots(self, clerk: Driver, play: Callable[..., bool]) -> None:
        """The arrival box, its hover card and the remind box, as a visitor arrives and writes."""
        self.clear_popups(clerk)
        play([{"visitor": HANGZHOU, "do": "arrive", "page": "智能手表"}])
        if not self.until(lambda: str(HANGZHOU) in popup_state(clerk, "arrival").get("title", ""),
                          "the arrival box of 周先生", 20):
            for name in ("client_arrival_box", "client_hover_card"):
                if self.wanted(name):
                    self.skip(name, "no arrival box: " + clerk.command("popup-state arrival"))
        else:
            time.sleep(0.3)
            if self.wanted("client_arrival_box"):
                self.take(clerk, "client_arrival_box")
            if self.wanted("client_hover_card"):
                if clerk.command("popup-click arrival " + ui("查看")) == "ok" and self.until(
                        lambda: popup_state(clerk, "hover").get("shown") is True, "the hover card", 20):
                    time.sleep(0.3)
                    self.take(clerk, "client_hover_card")
                else:
                    self.skip("client_hover_card", "no hover card: " + clerk.command("popup-state hover"))
        self.clear_popups(clerk)
        if self.wanted("client_remind_box"):
            # A line to the window the clerk has put away.
            clerk.command("main-window hide")
            play([{"visitor": HANGZHOU, "do": "chat", "text": "请问\n这款手表有现货吗？", "emotions": ["e14"]}])
            if self.until(lambda: popup_state(clerk, "remind").get("shown") is True, "the remind box", 20):
                time.sleep(0.3)
                self.take(clerk, "client_remind_box")
            else:
                self.skip("client_remind_box", "no remind box: " + clerk.command("popup-state remind"))
            self.clear_popups(clerk)
            clerk.command("main-window show")

    def dialog_shots(self, clerk: Driver) -> None:
        """The visitor card, the handling dialog and the screenshot tool of the chat with 刘女士."""
        for name, command in (("client_visitor_card", "panel-card"), ("client_handle_dialog", "panel-handle")):
            if not self.wanted(name):
                continue
            if clerk.command(command) != "ok":
                self.skip(name, f"{command}: " + clerk.command(command))
                continue
            # The dialog runs modally; its data arrives while it is open.
            time.sleep(1.5)
            self.take(clerk, name)
            self.until(lambda: clerk.command("button-click " + ui("取消")) == "ok", "the dialog's 取消", 20)
            time.sleep(0.3)
        if self.wanted("client_screenshot_tool"):
            # The tool freezes the desktop as it is: no pop-up on it.
            self.clear_popups(clerk)
            if clerk.command("shot-open") == "ok" and self.until(
                    lambda: clerk.command("shot-drag 150 120 550 420") == "ok", "the screenshot tool", 20):
                time.sleep(0.5)
                self.take(clerk, "client_screenshot_tool")
                clerk.command("shot-cancel")
            else:
                self.skip("client_screenshot_tool", "no screenshot tool: " + clerk.command("shot-open"))


def popup_state(driver: Driver, box: str) -> Dict[str, Any]:
    answer = driver.command("popup-state " + box)
    return json.loads(answer[3:]) if answer.startswith("ok ") else {}


def main(argv: Optional[List[str]] = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--e2e", help="the kwzkf_e2e program")
    parser.add_argument("--headless", help="the kwzkf_headless program")
    parser.add_argument("--folder", help="where the PNGs go")
    parser.add_argument("--artwork", help="the program folder's artwork (default: the build's, beside --e2e)")
    parser.add_argument("--only", action="append", help="only this shot (repeatable)")
    parser.add_argument("--scale", type=int, help="the client at this scale factor: only the shots "
                        + " and ".join(SCALED_SHOTS) + ", named <shot>_x<scale>")
    parser.add_argument("--list", action="store_true", help="name the shots and end")
    args = parser.parse_args(argv)
    if args.list:
        for name, _ in SHOTS:
            print(name)
        for name in SCALED_SHOTS:
            print(scaled_name(name, 2))
        return 0
    if not (args.e2e and args.headless and args.folder):
        parser.error("--e2e, --headless and --folder are needed")
    if args.scale is not None and args.scale < 2:
        parser.error("--scale: 2 or more")
    known = {scaled_name(name, args.scale): name
             for name in (SCALED_SHOTS if args.scale else [name for name, _ in SHOTS])}
    if args.only and not set(args.only) & set(known):
        return 0  # none of them is ours
    # The shots are asked for by their own names, a scaled run's by the names they are written under.
    args.only = [known[name] for name in args.only if name in known] if args.only else list(known.values())
    os.makedirs(args.folder, exist_ok=True)
    CATALOGUE.update(read_catalogue(os.path.join(os.path.dirname(os.path.abspath(args.e2e)), "translations",
                                                 "language_tw.ts")))
    return Shots(args).run()


if __name__ == "__main__":
    sys.exit(main())
