"""The chat log's page template, ":/ChattingMsgTemplate.html": our own HTML,
style sheet and script from resources/chatlog/, joined into one page so
that a saved copy of the page (the per-visitor cache) carries its style and
script wherever it is loaded again."""

import os

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(os.path.dirname(HERE), "chatlog")
CLOSING_DIV = "</div>"


def read(name):
    with open(os.path.join(SOURCE, name), encoding="utf-8") as f:
        return f.read()


def page():
    style = read("chatlog.css")
    script = read("chatlog.js")
    # Lines are added to a saved page before its last closing div, which must
    # be the one of contentbox.
    for name, text in (("chatlog.css", style), ("chatlog.js", script)):
        if CLOSING_DIV in text or "</script" in text.lower() or "</style" in text.lower():
            raise SystemExit("resources/chatlog/%s must not contain a closing tag" % name)
    html = read("template.html")
    html = html.replace("/*CHATLOG_STYLE*/", style.strip()).replace("/*CHATLOG_SCRIPT*/", script.strip())
    if html.count(CLOSING_DIV) != 1:
        raise SystemExit("the chat log template must hold one div, the one that holds the lines")
    return html


def write(ctx):
    with open(os.path.join(ctx.qrc_root, "ChattingMsgTemplate.html"), "w", encoding="utf-8") as f:
        f.write(page())


if __name__ == "__main__":
    import sys
    sys.stdout.write(page())
