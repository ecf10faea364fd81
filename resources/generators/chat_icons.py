"""The icons the chat log's lines name by path in the program's Skins folder:
the phone marks of a chat line's header (SendSMS.png: also sent to the
visitor's phone; ReceiveSMS.png: came from the visitor's phone), shown at
12 x 12 and drawn at twice that so they stay sharp on scaled screens, and the
four tip icons of notice lines (Tip_Succeed.png, Tip_False.png,
Tip_Remind.png, Tip_Notice.png), 16 x 16 at their natural size, each with a
twin at twice the pixels (Tip_*@2x.png) that the log shows on a screen of
device pixel ratio 2."""

import os

from artwork import Canvas, drawing_scale, rgb

WHITE = rgb("#ffffff")
OWN_GREEN = rgb("#2c9a0e")     # the own line's header colour
VISITOR_BLUE = rgb("#0069dd")  # the visitor line's header colour
SUCCEED = rgb("#3cb371")
FAILED = rgb("#d9534f")
REMIND = rgb("#f0ad4e")
NOTICE = rgb("#2f7fc1")

PHONE_SIZE = 24
TIP_SIZE = 16


def shade(colour, factor):
    return tuple(int(round(v * factor)) for v in colour[:3]) + (colour[3],)


def phone(ink, outgoing):
    """A handset seen from the front with an arrow beside it: pointing away
    for a line that went to the phone, towards it for one that came from it."""
    s = PHONE_SIZE
    c = Canvas(s, s)
    c.round_rect(3, 1, 11, 22, 2, ink)
    c.rect(5, 4, 7, 12, WHITE)
    c.disc(8.5, 19, 1.4, WHITE)
    c.rect(7, 2, 3, 1, WHITE)
    # The arrow: a shaft from the phone's side and a head at one end.
    y = 12
    c.line(15.5, y, 22.5, y, ink, 2.2)
    if outgoing:
        c.polygon([(23.5, y), (19, y - 4.5), (19, y + 4.5)], ink)
    else:
        c.polygon([(14.5, y), (19, y - 4.5), (19, y + 4.5)], ink)
    return c


def tip_disc(colour):
    s = TIP_SIZE
    c = Canvas(s, s)
    m = s / 2.0
    c.disc(m, m, m - 0.5, shade(colour, 0.75))
    c.disc(m, m, m - 1.5, colour)
    return c, m


def tip_succeed():
    c, m = tip_disc(SUCCEED)
    c.line(m - 3.6, m + 0.2, m - 1.0, m + 2.8, WHITE, 1.8)
    c.line(m - 1.0, m + 2.8, m + 3.8, m - 2.6, WHITE, 1.8)
    return c


def tip_false():
    c, m = tip_disc(FAILED)
    c.line(m - 3, m - 3, m + 3, m + 3, WHITE, 1.8)
    c.line(m + 3, m - 3, m - 3, m + 3, WHITE, 1.8)
    return c


def tip_remind():
    """An exclamation mark: something the clerk should look at."""
    c, m = tip_disc(REMIND)
    c.line(m, m - 4.2, m, m + 1.2, WHITE, 2.0)
    c.disc(m, m + 3.8, 1.2, WHITE)
    return c


def tip_notice():
    """A lower-case i: a plain piece of information."""
    c, m = tip_disc(NOTICE)
    c.disc(m, m - 3.8, 1.2, WHITE)
    c.line(m, m - 1.2, m, m + 4.2, WHITE, 2.0)
    return c


def write(ctx):
    folder = os.path.join(ctx.program_root, "Skins")
    os.makedirs(folder, exist_ok=True)
    pictures = {
        "SendSMS": phone(OWN_GREEN, outgoing=True),
        "ReceiveSMS": phone(VISITOR_BLUE, outgoing=False),
    }
    tips = {
        "Tip_Succeed": tip_succeed,
        "Tip_False": tip_false,
        "Tip_Remind": tip_remind,
        "Tip_Notice": tip_notice,
    }
    for name, draw in tips.items():
        pictures[name] = draw()
        with drawing_scale(2):
            pictures[name + "@2x"] = draw()
    for name, canvas in pictures.items():
        canvas.save(os.path.join(folder, name + ".png"))
