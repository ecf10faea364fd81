"""The skin pictures: the files the skin manager cuts into skin ids (at the
sizes and cuts of its table) and the pictures named directly by resource
path. Built-in files go to ctx.qrc_root/Skins; the four files that have no
built-in copy go to the program's own Skins folder."""

import math
import os

from artwork import Canvas, TRANSPARENT, current_scale, drawing_scale, rgb, save_gif, stack
from banner_glyphs import alpha as glyph_alpha

BLUE = rgb("#2f7fc1")
DARK = rgb("#1c5b8e")
LIGHT = rgb("#9bd5fe")
PALE = rgb("#e6f0f6")
WHITE = rgb("#ffffff")
GREEN = rgb("#3cb371")
RED = rgb("#d9534f")
ORANGE = rgb("#f0ad4e")
GREY = rgb("#9a9a9a")
TEXT = rgb("#105d79")

# Three-state strips run normal, hover, pressed from the top.
STATES = [BLUE, rgb("#4596d6"), DARK]


def tile(w, h, colour, radius=3):
    c = Canvas(w, h)
    c.round_rect(0, 0, w, h, radius, colour)
    return c


def secondary_face(w, h, top, bottom, radius=6):
    """A button face: a darker rim, a vertical gradient and a light line
    along its top edge."""
    c = Canvas(w, h)
    c.round_rect(0, 0, w, h, radius, shade(bottom, 0.82))
    face = Canvas(w, h)
    face.gradient(0, 0, w, h, top, bottom)
    mask = Canvas(w, h)
    mask.round_rect(1, 1, w - 2, h - 2, radius - 1, WHITE)
    for src, m in zip(face.pixels, mask.pixels):
        src[3] = m[3]
    c.blit(face, 0, 0)
    c.rect(radius, 1, w - 2 * radius, 1, rgb("#ffffff", 60))
    return c


def glyph_button(w, h, draw, states=STATES, radius=3, back=True):
    frames = []
    for colour in states:
        c = Canvas(w, h)
        if back:
            c.round_rect(1, 1, w - 2, h - 2, radius, colour)
        draw(c, w, h, colour)
        frames.append(c)
    return stack(frames)


def cross(c, w, h, colour, inset=0.3, ink=WHITE, width=2.0):
    c.line(w * inset, h * inset, w * (1 - inset), h * (1 - inset), ink, width)
    c.line(w * (1 - inset), h * inset, w * inset, h * (1 - inset), ink, width)


def minus(c, w, h, colour, ink=WHITE):
    c.rect(int(w * 0.3), int(h * 0.6), int(w * 0.4) + 1, 2, ink)


def square(c, w, h, colour, ink=WHITE):
    c.frame(int(w * 0.3), int(h * 0.28), int(w * 0.4) + 1, int(h * 0.44) + 1, ink, 1)
    c.rect(int(w * 0.3), int(h * 0.28), int(w * 0.4) + 1, 2, ink)


def two_squares(c, w, h, colour, ink=WHITE):
    c.frame(int(w * 0.38), int(h * 0.22), int(w * 0.34), int(h * 0.36), ink, 1)
    c.rect(int(w * 0.26), int(h * 0.38), int(w * 0.34), int(h * 0.38), colour)
    c.frame(int(w * 0.26), int(h * 0.38), int(w * 0.34), int(h * 0.38), ink, 1)


def dot(colour, size=16, ring=None):
    c = Canvas(size, size)
    c.disc(size / 2, size / 2, size / 2 - 2, colour)
    if ring:
        c.ring(size / 2, size / 2, size / 2 - 2, 1.2, ring)
    return c


def person(colour, size=16, badge=None):
    c = Canvas(size, size)
    c.disc(size / 2, size * 0.32, size * 0.2, colour)
    c.round_rect(int(size * 0.18), int(size * 0.56), int(size * 0.64), int(size * 0.4), 3, colour)
    if badge:
        c.disc(size * 0.8, size * 0.22, size * 0.17, badge)
    return c


def status_dot(colour, glyph, size=16):
    """A clerk state: a disc with a darker rim, so it stays apart from a
    selected or hovered row, and a white glyph, so the states differ by shape
    as well as by colour."""
    c = Canvas(size, size)
    m = size / 2.0
    c.disc(m, m, m - 1.5, shade(colour, 0.7))
    c.disc(m, m, m - 2.5, colour)
    glyph(c, m)
    return c


def shade(colour, factor):
    return tuple(int(round(v * factor)) for v in colour[:3]) + (colour[3],)


def check_glyph(c, m):
    c.line(m - 3.2, m + 0.2, m - 1.0, m + 2.4, WHITE, 1.6)
    c.line(m - 1.0, m + 2.4, m + 3.2, m - 2.2, WHITE, 1.6)


def hollow_glyph(c, m):
    c.disc(m, m, 2.6, WHITE)


def bar_glyph(c, m):
    c.rect(int(m - 3.5), int(m - 1), 7, 2, WHITE)


def clock_glyph(c, m):
    c.line(m, m - 3.5, m, m + 0.3, WHITE, 1.4)
    c.line(m, m + 0.3, m + 2.8, m + 1.8, WHITE, 1.4)


# A visitor's identity: the person's colour and the mark of its badge. The
# mark keeps its shape when the visitor is offline (all grey), so the four
# identities stay apart in a list of offline visitors too.
IDENTITIES = {
    "new": (GREEN, "plus"),
    "old": (BLUE, "ring"),
    "purpose": (ORANGE, "arrow"),
    "vip": (rgb("#8e44ad"), "star"),
}
OFFLINE_PERSON = GREY
OFFLINE_BADGE = rgb("#666666")
GOLD = rgb("#f2b600")


def star_points(cx, cy, outer, inner):
    return [(cx + (outer if i % 2 == 0 else inner) * math.sin(i * math.pi / 5),
             cy - (outer if i % 2 == 0 else inner) * math.cos(i * math.pi / 5)) for i in range(10)]


def visitor_icon(identity, online, size=16):
    colour, mark = IDENTITIES[identity]
    person_colour = colour if online else OFFLINE_PERSON
    c = Canvas(size, size)
    c.blit(person(person_colour, size), -2, 1)
    bx, by = size - 4.5, 4.5
    if mark == "star":
        # White rim first, so the star stands off the head behind it.
        c.polygon(star_points(bx, by, 5.6, 2.8), WHITE)
        c.polygon(star_points(bx, by - 0.2, 4.4, 1.9), GOLD if online else OFFLINE_BADGE)
        return c
    c.disc(bx, by, 4.4, WHITE)
    c.disc(bx, by, 3.6, shade(colour, 0.75) if online else OFFLINE_BADGE)
    if mark == "plus":
        c.rect(int(bx - 2.5), int(by - 0.5), 5, 1, WHITE)
        c.rect(int(bx - 0.5), int(by - 2.5), 1, 5, WHITE)
    elif mark == "ring":
        c.ring(bx, by, 1.7, 1.1, WHITE)
    else:
        c.polygon([(bx - 1.6, by - 2.4), (bx + 2.4, by), (bx - 1.6, by + 2.4)], WHITE)
    return c


def arrow(w, h, direction, ink):
    c = Canvas(w, h)
    cx, cy, s = w / 2, h / 2, min(w, h) * 0.28
    shapes = {
        "up": [(cx - s, cy + s / 2), (cx + s, cy + s / 2), (cx, cy - s / 2)],
        "down": [(cx - s, cy - s / 2), (cx + s, cy - s / 2), (cx, cy + s / 2)],
        "left": [(cx + s / 2, cy - s), (cx + s / 2, cy + s), (cx - s / 2, cy)],
        "right": [(cx - s / 2, cy - s), (cx - s / 2, cy + s), (cx + s / 2, cy)],
    }
    c.polygon(shapes[direction], ink)
    return c


def border_image(w, h, top, bottom, band=BLUE, body=WHITE, edge=DARK, band_height=None):
    """Window background for a 9-slice border image: a title band `top`
    high (or `band_height`, the rest of the top slice in the body's colour),
    a body, a footer `bottom` high."""
    c = Canvas(w, h, body)
    c.gradient(0, 0, w, band_height or top, rgb("#4a9ad8"), band)
    c.rect(0, h - bottom, w, bottom, PALE)
    c.frame(0, 0, w, h, edge)
    return c


def tool_strip(w, draw):
    """Four rows of w x 24: normal, hover, pressed, disabled."""
    frames = []
    for back, ink in [(None, DARK), (PALE, DARK), (LIGHT, DARK), (None, GREY)]:
        c = Canvas(w, 24)
        if back:
            c.round_rect(0, 0, w, 24, 3, back)
        draw(c, w, 24, ink)
        frames.append(c)
    return stack(frames)


# The rows of "button" (normal, hover, pressed, disabled): its face and its
# edge. The send button is the left part of these rows; its send-key arrow
# ("changekey") closes the same face at the right.
BUTTON_ROWS = [(PALE, BLUE), (LIGHT, BLUE), (rgb("#7cc3f5"), DARK), (rgb("#eeeeee"), GREY)]


def send_key_strip():
    """Four rows of 20 x 24: the right end of the send button with its arrow.
    The edge runs along the top, the rounded right end and the bottom, and a
    thin divider parts it from the send button at its left."""
    frames = []
    for back, edge in BUTTON_ROWS:
        c = Canvas(20, 24)
        c.round_rect(-4, 0, 24, 24, 4, edge)
        c.round_rect(-3, 1, 22, 22, 3, back)
        c.rect(0, 4, 1, 16, edge[:3] + (150,))
        c.blit(arrow(20, 24, "down", GREY if edge == GREY else DARK), 1, 0)
        frames.append(c)
    return stack(frames)


def arc(c, cx, cy, r, start, end, colour, width, steps=12):
    """A thick arc from angle start to end (degrees, 0 at the right, growing
    clockwise in picture coordinates)."""
    points = [(cx + r * math.cos(math.radians(start + (end - start) * i / steps)),
               cy + r * math.sin(math.radians(start + (end - start) * i / steps))) for i in range(steps + 1)]
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        c.line(x0, y0, x1, y1, colour, width)


def bold_letter(c, w, h, k):
    """A heavy capital B: a stem and two bowls, the lower one wider."""
    stroke = 2.1
    top, middle, bottom = 4.0, 9.3, 15.0
    c.rect(5, 3, 3, 13, k)
    for y0, y1, reach in [(top, middle, 10.0), (middle, bottom, 10.3)]:
        radius = (y1 - y0) / 2.0
        c.line(6.5, y0, reach, y0, k, stroke)
        c.line(6.5, y1, reach, y1, k, stroke)
        arc(c, reach, y0 + radius, radius, -90, 90, k, stroke)


def italic_letter(c, w, h, k):
    """A slanted capital I with its serifs."""
    c.line(11.2, 4, 8.2, 15, k, 1.8)
    c.line(9.2, 3.6, 14.2, 3.6, k, 1.4)
    c.line(5.2, 15.4, 10.2, 15.4, k, 1.4)


def underlined_letter(c, w, h, k):
    """A capital U over a line."""
    c.line(6, 3, 6, 9, k, 1.7)
    c.line(13, 3, 13, 9, k, 1.7)
    arc(c, 9.5, 9, 3.5, 0, 180, k, 1.7)
    c.rect(5, 15, 9, 1, k)


def scissors(c, w, h, k):
    """Open scissors: two blades crossing above two finger rings."""
    c.line(9.4, 14.6, 16.2, 3.5, k, 1.6)
    c.line(14.6, 14.6, 7.8, 3.5, k, 1.6)
    c.ring(8.2, 17.4, 2.6, 1.4, k)
    c.ring(15.8, 17.4, 2.6, 1.4, k)


def writing_pen_frames():
    """16 x 16 frames of a pen writing a wavy line from left to right. The
    picture keeps to rows 1-13, so the typing preview's 14-pixel row shows
    it whole."""
    frames = []
    for step in range(8):
        c = Canvas(16, 16)
        tip_x = 2.0 + step
        points = [(x / 2.0, 11.8 + math.sin(x / 2.0 * 1.3) * 1.2) for x in range(2, int(tip_x * 2) + 1)]
        for (x0, y0), (x1, y1) in zip(points, points[1:]):
            c.line(x0, y0, x1, y1, DARK, 1.2)
        tip_y = 11.8 + math.sin(tip_x * 1.3) * 1.1
        c.line(tip_x + 1.6, tip_y - 2.6, tip_x + 5.4, tip_y - 9.0, BLUE, 3.0)
        c.line(tip_x + 5.0, tip_y - 8.4, tip_x + 5.4, tip_y - 9.0, rgb("#f2b600"), 3.0)
        c.line(tip_x, tip_y, tip_x + 1.6, tip_y - 2.6, rgb("#222222"), 1.6)
        frames.append(c)
    return frames


def font_strip(w, draw):
    """Two rows of w x 19: at rest, and pressed/hovered."""
    frames = []
    for back in [None, LIGHT]:
        c = Canvas(w, 19)
        if back:
            c.round_rect(0, 0, w, 19, 3, back)
        draw(c, w, 19, DARK)
        frames.append(c)
    return stack(frames)


# The title banners: each window's name in white, at the banner's size
# (1x) and twice it (2x). The glyph size fills the banner's height less a
# pixel or so; the text starts at the left edge, centred vertically.
# The banners that windows show as their title (True) begin with the
# dialogs' title icon, as the title bars with a written title do.
BANNERS = [
    ("login_title", "登录", 120, 20, 16, False),
    ("frequent_sentence_title", "常用语", 100, 15, 13, False),
    ("transfer_title", "转接客服", 100, 16, 13, True),
    ("setting_title", "系统设置", 100, 16, 13, True),
    ("visitor_card_title", "访客名片", 100, 16, 13, True),
    ("conversations_title", "会话", 100, 16, 13, True),
]
TITLE_ICON = 16
TITLE_ICON_GAP = 6


def title_banner(text, w, h, glyph, scale=1, icon=False):
    """White text of glyph-size characters on a transparent w x h picture,
    after the title icon when asked."""
    w, h, glyph = w * scale, h * scale, glyph * scale
    c = Canvas(w, h, scale=1)
    top = (h - glyph) // 2
    start = 0
    if icon:
        with drawing_scale(1):
            c.blit(bubble_icon(TITLE_ICON * scale, GREEN), 0, (h - TITLE_ICON * scale) // 2)
        start = (TITLE_ICON + TITLE_ICON_GAP) * scale
    for i, char in enumerate(text):
        coverage = glyph_alpha(glyph, char)
        left = start + i * glyph
        for y in range(glyph):
            for x in range(glyph):
                a = coverage[y * glyph + x]
                if a:
                    c.put(left + x, top + y, WHITE, a / 255.0)
    return c


def blank_like(c):
    """An empty canvas of c's size and scale."""
    return Canvas(c.width // c.scale, c.height // c.scale, scale=c.scale)


def clear_disc(c, cx, cy, r):
    """Makes the pixels within r of (cx, cy) transparent (a knock-out)."""
    cx, cy, r = cx * c.scale, cy * c.scale, r * c.scale
    for yy in range(max(0, int(cy - r - 1)), min(c.height, int(cy + r + 2))):
        for xx in range(max(0, int(cx - r - 1)), min(c.width, int(cx + r + 2))):
            if math.hypot(xx + 0.5 - cx, yy + 0.5 - cy) <= r:
                c.pixels[yy * c.width + xx] = list(TRANSPARENT)


def headset(c, cx, cy, s, ink):
    """The work area: a headset (band, ear cups, microphone), about 22 x 22."""
    band = blank_like(c)
    band.ring(cx, cy, 8 * s, 2.2 * s, ink)
    for yy in range(int((cy + 1 * s) * band.scale), band.height):
        for xx in range(band.width):
            band.pixels[yy * band.width + xx] = list(TRANSPARENT)
    c.blit(band, 0, 0)
    c.round_rect(int(cx - 11 * s), int(cy - 1 * s), int(5 * s), int(9 * s), int(2 * s), ink)
    c.round_rect(int(cx + 6 * s), int(cy - 1 * s), int(5 * s), int(9 * s), int(2 * s), ink)
    c.line(cx + 8 * s, cy + 8 * s, cx + 6 * s, cy + 10.5 * s, ink, 1.4 * s)
    c.line(cx + 6 * s, cy + 10.5 * s, cx + 1 * s, cy + 10.5 * s, ink, 1.4 * s)
    c.round_rect(int(cx - 3 * s), int(cy + 9 * s), int(4 * s), int(3 * s), int(1 * s), ink)


def browser_gear(c, cx, cy, s, ink):
    """The management pages: a browser page with a gear before its corner."""
    page = blank_like(c)
    x0, y0, w, h = int(cx - 12 * s), int(cy - 10 * s), int(20 * s), int(17 * s)
    page.frame(x0, y0, w, h, ink, max(1, int(1.5 * s)))
    page.rect(x0, y0, w, int(4 * s), ink)
    page.rect(x0 + int(3 * s), y0 + int(7 * s), int(9 * s), max(1, int(1.4 * s)), ink)
    page.rect(x0 + int(3 * s), y0 + int(10.5 * s), int(6 * s), max(1, int(1.4 * s)), ink)
    gx, gy = cx + 7 * s, cy + 5 * s
    clear_disc(page, gx, gy, 7.2 * s)
    for i in range(3):  # the bar's three dots
        clear_disc(page, x0 + (2.6 + 2.6 * i) * s, y0 + 2 * s, 0.9 * s)
    c.blit(page, 0, 0)
    browser_gear_only(c, gx, gy, ink, s)


def tab_strip(draw, scale=1):
    """A title-bar tab, rows of 85 x 32 from the top: normal, hover, pressed
    (also the open tab). Over the blue title bar the picture is white; the
    open tab is a white tab with the picture in the band's blue."""
    w, h, s = 85 * scale, 32 * scale, scale
    frames = []
    for back, ink in [(None, WHITE), (rgb("#ffffff", 60), WHITE), (rgb("#ffffff", 235), DARK)]:
        c = Canvas(w, h, scale=1)
        if back:
            c.round_rect(int(2 * s), int(2 * s), w - int(4 * s), h - int(2 * s), int(4 * s), back)
        draw(c, w / 2.0, h / 2.0 + 0.5 * s, s, ink)
        frames.append(c)
    return stack(frames)


def menu_icons(size=16):
    """The main menu's rows: the three clerk states, about, settings, exit."""
    icons = [status_dot(GREEN, check_glyph, size), status_dot(ORANGE, bar_glyph, size),
             status_dot(rgb("#5bc0de"), clock_glyph, size)]
    m = size / 2.0
    about = Canvas(size, size)
    about.disc(m, m, m - 1, BLUE)
    about.disc(m, m - 3.2, 1.1, WHITE)
    about.rect(int(m - 1), int(m - 1), 2, 5, WHITE)
    icons.append(about)
    gear = Canvas(size, size)
    browser_gear_only(gear, m, m, GREY)
    icons.append(gear)
    power = Canvas(size, size)
    power.disc(m, m, m - 1, RED)
    arc = Canvas(size, size)
    arc.ring(m, m + 0.5, 4.2, 1.6, WHITE)
    clear_disc(arc, m, m - 4, 2.4)
    power.blit(arc, 0, 0)
    power.line(m, m - 5, m, m, WHITE, 1.6)
    icons.append(power)
    return icons


def browser_gear_only(c, gx, gy, ink, s=1.0):
    """A gear of eight teeth, about 12 x 12 at scale 1."""
    c.ring(gx, gy, 3.4 * s, 2.4 * s, ink)
    for i in range(8):
        a = i * math.pi / 4
        pts = []
        for r, da in [(4.0, -0.32), (6.2, -0.22), (6.2, 0.22), (4.0, 0.32)]:
            pts.append((gx + r * s * math.cos(a + da), gy + r * s * math.sin(a + da)))
        c.polygon(pts, ink)


# The menu row under the mouse: a band of the row's size, dark enough for
# the white text it carries, so nothing is stretched over the row.
MENU_HOVER = rgb("#1f6fae")


def menu_hover_band(scale=1):
    w, h = 130 * scale, 22 * scale
    c = Canvas(w, h, scale=1)
    c.round_rect(0, 0, w, h, 3 * scale, MENU_HOVER)
    return c


def project_image():
    c = Canvas(64, 117)
    # Cut as 160 offline, 161 online, 163 away, 162 busy, left to right.
    states = [GREY, GREEN, rgb("#5bc0de"), ORANGE]
    # The tray pictures (and, the online one, the dialogs' title icon): the
    # program's speech bubble in the colour of the clerk's state.
    for col, colour in enumerate(states):
        c.blit(bubble_icon(16, colour), col * 16, 0)
    palette = [BLUE, GREEN, ORANGE, RED, TEXT, LIGHT, DARK, GREY]
    for row, y in enumerate([17, 33, 49]):
        for col in range(4):
            cell = Canvas(16, 16)
            cell.round_rect(2, 2, 12, 12, 3, palette[(row * 4 + col) % len(palette)])
            cell.rect(5, 7, 6, 2, WHITE)
            c.blit(cell, col * 16, y)
    gear = Canvas(16, 16)
    gear.ring(8, 8, 5, 2.5, DARK)
    gear.disc(8, 8, 1.5, DARK)
    c.blit(gear, 0, 65)
    # The status menu's 系统设置 row: a gear, as the main menu's settings row.
    settings = Canvas(16, 16)
    browser_gear_only(settings, 8, 8, BLUE)
    c.blit(settings, 16, 65)
    icon = app_icon(32)
    c.blit(icon, 0, 85)
    return c


def bubble_icon(size, colour):
    c = Canvas(size, size)
    s = size / 16.0
    c.round_rect(0, int(1 * s), size, int(12 * s), int(4 * s), shade(colour, 0.8))
    c.round_rect(int(1 * s), int(2 * s), size - int(2 * s), int(10 * s), int(3 * s), colour)
    c.polygon([(3.5 * s, 11.5 * s), (8 * s, 11.5 * s), (3 * s, 15.5 * s)], colour)
    for i in range(3):
        c.disc((4.5 + 3.5 * i) * s, 7 * s, 1.2 * s, WHITE)
    return c


def app_icon(size):
    c = Canvas(size, size)
    s = size / 32.0
    c.round_rect(int(1 * s), int(1 * s), int(30 * s), int(24 * s), int(6 * s), BLUE)
    c.polygon([(8 * s, 24 * s), (16 * s, 24 * s), (7 * s, 31 * s)], BLUE)
    for i in range(3):
        c.disc((10 + 6 * i) * s, 13 * s, 2.2 * s, WHITE)
    return c


def frequent_folder(s=1):
    """A frequent-file folder, 16 x 16 at scale 1."""
    c = Canvas(16 * s, 16 * s, scale=1)
    c.round_rect(1 * s, 3 * s, 7 * s, 4 * s, 1 * s, ORANGE)
    c.round_rect(1 * s, 5 * s, 14 * s, 9 * s, 2 * s, rgb("#f7c46c"))
    return c


def empty_folder():
    """The picture over an empty frequent-files tab: an open folder, 48 x 40,
    in the blue-grey of its caption, light but plainly drawn."""
    c = Canvas(48, 40)
    back = rgb("#9fb3c4")
    front = rgb("#bfcedb")
    edge = rgb("#7f93a4")
    c.round_rect(3, 4, 17, 8, 2.5, back)
    c.round_rect(3, 8, 42, 28, 3, back)
    c.rect(8, 11, 32, 12, WHITE)
    c.line(11, 15, 37, 15, rgb("#dde4ea"), 1)
    c.line(11, 19, 31, 19, rgb("#dde4ea"), 1)
    c.polygon([(1, 17), (47, 17), (43.5, 37), (4.5, 37)], edge)
    c.polygon([(2.4, 18.2), (45.6, 18.2), (42.5, 35.8), (5.5, 35.8)], front)
    return c


def frequent_file(s=1):
    """A frequent file: a page with two lines, 16 x 16 at scale 1."""
    c = Canvas(16 * s, 16 * s, scale=1)
    c.rect(3 * s, 1 * s, 10 * s, 14 * s, WHITE)
    c.frame(3 * s, 1 * s, 10 * s, 14 * s, DARK, s)
    c.rect(5 * s, 5 * s, 6 * s, s, DARK)
    c.rect(5 * s, 8 * s, 6 * s, s, DARK)
    return c


def send_file_icon(s=1):
    """Send: an arrow to the right, 11 x 11 at scale 1."""
    c = Canvas(11 * s, 11 * s, scale=1)
    c.line(1 * s, 5.5 * s, 6 * s, 5.5 * s, BLUE, 2 * s)
    c.polygon([(5 * s, 1 * s), (10.5 * s, 5.5 * s), (5 * s, 10 * s)], BLUE)
    return c


def download_file_icon(s=1):
    """Download: an arrow down onto a tray, 11 x 11 at scale 1."""
    c = Canvas(11 * s, 11 * s, scale=1)
    c.line(5.5 * s, 0.5 * s, 5.5 * s, 4.5 * s, GREEN, 2 * s)
    c.polygon([(1.5 * s, 4 * s), (9.5 * s, 4 * s), (5.5 * s, 8 * s)], GREEN)
    c.rect(1 * s, 9 * s, 9 * s, 2 * s, GREEN)
    return c


# Pictures that style sheets cut with border-image slices. Qt takes the
# slices in the picture's own pixels, also from an "@2x" twin, so a twin
# would put half of each edge into the stretched middle: these stay 1x and
# Qt scales them up, which keeps their flat frames sharp.
SLICED_BY_STYLE_SHEETS = {
    "chat_title_bg", "LineEdit_Disabled", "LineEdit_Hover", "LineEdit_Normal", "login_background",
    "minicard_bkg", "rm_win_bg", "setting_bg", "settingtab_bg", "tab_center_normal",
    "tab_center_over", "tab_center_select", "tab_left_normal", "tab_left_over", "tab_right_normal",
    "tab_right_over",
}


def write(ctx):
    skins = os.path.join(ctx.qrc_root, "Skins")
    own = os.path.join(ctx.program_root, "Skins")
    os.makedirs(skins, exist_ok=True)
    os.makedirs(own, exist_ok=True)
    # Every picture twice: at its size, and at twice it as "<name>@2x.png"
    # beside it for screens of device pixel ratio 2.
    for suffix, scale in [("", 1), ("@2x", 2)]:
        def save(name, canvas, folder=skins, suffix=suffix):
            if suffix and name in SLICED_BY_STYLE_SHEETS:
                return
            canvas.save(os.path.join(folder, name + suffix + ".png"))

        with drawing_scale(scale):
            write_skin_files(save, own)
            write_named_pictures(save)
    write_animations(skins)


def write_skin_files(save, own):
    """The files the skin manager cuts, at the current drawing scale."""
    scale = current_scale()
    # Title-bar buttons: rows of 25 x 23.
    save("mix_button", glyph_button(25, 23, minus))
    save("max_button", glyph_button(25, 23, square))
    save("restore_button", glyph_button(25, 23, two_squares))
    save("close_button", glyph_button(25, 23, cross, states=[BLUE, RED, rgb("#a94442")]))
    # Small transparent buttons: rows of 20 x 20 (the first two only in the
    # program's own skin folder).
    clear = [rgb("#000000", 0), rgb("#ffffff", 60), rgb("#ffffff", 110)]
    # The close button of the login window and the remind box wears the
    # dialogs' close tile: one close button throughout the client.
    save("close_button_transparent", glyph_button(20, 20, cross, states=[BLUE, RED, rgb("#a94442")]), own)
    save("mini_button_transparent", glyph_button(20, 20, minus, states=clear), own)
    save("simple_button", glyph_button(20, 20, lambda c, w, h, k: c.rect(5, 6, 10, 8, WHITE)))
    save("profess_button", glyph_button(20, 20, lambda c, w, h, k: (c.rect(4, 5, 12, 2, WHITE), c.rect(
        4, 9, 12, 2, WHITE), c.rect(4, 13, 12, 2, WHITE))))
    # Work-area tabs: rows of 85 x 32.
    for name, draw in [("platform_button", headset), ("management_button", browser_gear)]:
        save(name, tab_strip(draw, scale))

    for name, colour, badge in [("talking_online", GREEN, BLUE), ("talking_offline", GREY, GREY)]:
        save(name, person(colour, 16, badge))
    for name, colour, glyph in [("visitor_online", GREEN, check_glyph), ("visitor_offline", GREY, hollow_glyph),
                                ("visitor_busy", ORANGE, bar_glyph), ("visitor_leave", rgb("#5bc0de"), clock_glyph)]:
        save(name, status_dot(colour, glyph))

    # send_file: five rows of 32 x 30 (the button) beside five of 16 x 30
    # (its arrow).
    send = Canvas(48, 150)
    for i, back in enumerate([None, PALE, LIGHT, None, None]):
        ink = GREY if i == 4 else DARK
        cell = Canvas(32, 30)
        if back:
            cell.round_rect(0, 0, 32, 30, 3, back)
        cell.frame(9, 6, 14, 18, ink)
        cell.line(12, 12, 20, 12, ink, 1.5)
        cell.line(12, 17, 20, 17, ink, 1.5)
        send.blit(cell, 0, i * 30)
        side = Canvas(16, 30)
        if back:
            side.round_rect(0, 0, 16, 30, 3, back)
        side.blit(arrow(16, 30, "down", ink), 0, 0)
        send.blit(side, 32, i * 30)
    save("send_file", send)

    def four(draw):
        frames = []
        for back, ink in [(None, DARK), (PALE, DARK), (LIGHT, DARK), (None, GREY)]:
            cell = Canvas(32, 30)
            if back:
                cell.round_rect(0, 0, 32, 30, 3, back)
            draw(cell, ink)
            frames.append(cell)
        return stack(frames)

    save("transfer_clerk", four(lambda c, k: (c.blit(person(k, 16), 4, 7), c.line(20, 15, 28, 15, k, 2),
                                              c.polygon([(26, 11), (30, 15), (26, 19)], k))))
    save("lock_visitor", four(lambda c, k: (c.ring(16, 12, 4, 2, k), c.rect(10, 13, 12, 9, k))))
    save("unlock_visitor", four(lambda c, k: (c.ring(20, 11, 4, 2, k), c.rect(10, 13, 12, 9, k))))

    nav = [rgb("#ffffff", 0), PALE, LIGHT]
    save("home", glyph_button(23, 23, lambda c, w, h, k: (c.polygon([(5, 12), (11.5, 5), (18, 12)], DARK),
                                                          c.rect(7, 12, 9, 6, DARK)), states=nav))
    save("back", glyph_button(23, 23, lambda c, w, h, k: c.blit(arrow(23, 23, "left", DARK), 0, 0), states=nav))
    save("next", glyph_button(23, 23, lambda c, w, h, k: c.blit(arrow(23, 23, "right", DARK), 0, 0), states=nav))
    save("refresh", glyph_button(23, 23, lambda c, w, h, k: (c.ring(11.5, 11.5, 5.5, 2, DARK), c.polygon(
        [(14, 3), (19, 6), (14, 9)], DARK)), states=nav))

    for name, ink in [("search_normal", GREY), ("search_hover", BLUE), ("search_press", DARK)]:
        c = Canvas(20, 20)
        c.ring(8.5, 8.5, 5, 2, ink)
        c.line(12, 12, 17, 17, ink, 2.5)
        save(name, c)
    # The settings window's tabs; the chosen one keeps its dark text readable
    # and is told apart by a bar at its left edge.
    for name, back in [("setting_normal", PALE), ("setting_over", LIGHT), ("setting_press", rgb("#c6e6fc"))]:
        c = Canvas(80, 24)
        c.round_rect(0, 0, 80, 26, 3, back)
        if name == "setting_press":
            c.rect(0, 0, 3, 24, BLUE)
        save(name, c)

    save("login_background", border_image(100, 100, 30, 20))
    for name, text, w, h, glyph, icon in BANNERS:
        save(name, title_banner(text, w, h, glyph, scale, icon))

    # The window frame: 48 x 300, cut into nine slices (a title band 37 high,
    # a spare row at 37 between band and body, edges 4 wide).
    frame = Canvas(48, 300, WHITE)
    frame.gradient(0, 0, 48, 38, rgb("#4a9ad8"), BLUE)
    frame.rect(0, 38, 4, 262, BLUE)
    frame.rect(44, 38, 4, 262, BLUE)
    frame.rect(0, 296, 48, 4, BLUE)
    frame.rect(4, 38, 40, 258, rgb("#f7fbfe"))
    save("back_ground", frame)

    # The status button on the blue title bar: the window draws the clerk's
    # state picture (the tray's) and the state's white word left of the
    # arrow; no state is drawn in here. Hover and press lighten the bar
    # as the tabs do, so the white word stays readable.
    menu = []
    for back in [None, rgb("#ffffff", 50), rgb("#ffffff", 95)]:
        c = Canvas(100, 27)
        if back:
            c.round_rect(2, 2, 96, 24, 4, back)
        c.polygon([(86, 11.5), (94, 11.5), (90, 16)], WHITE)
        menu.append(c)
    save("system_menu", stack(menu))

    save("pulldown_button", arrow(16, 16, "down", DARK))
    save("frequent_floder", frequent_folder(scale))
    save("frequent_files_empty", empty_folder())
    save("frequent_file", frequent_file(scale))

    # res_tool: small glyphs at the cut offsets of the table.
    res = Canvas(14, 170)
    res.blit(arrow(11, 11, "down", DARK), 0, 0)  # 187 expanded
    res.blit(arrow(11, 11, "right", DARK), 0, 21)  # 186 collapsed
    # 146 pin: a push pin standing on its point.
    res.round_rect(4, 41, 6, 2, 1, DARK)
    res.rect(5, 43, 4, 3, BLUE)
    res.rect(3, 46, 8, 2, DARK)
    res.line(7, 48, 7, 51, DARK, 1.2)
    # 147 close: a cross.
    res.line(3.5, 61.5, 10.5, 68.5, rgb("#6a6a6a"), 1.6)
    res.line(10.5, 61.5, 3.5, 68.5, rgb("#6a6a6a"), 1.6)
    res.ring(6.5, 85.5, 5, 1.5, BLUE)  # 203
    # 182-185, the sentence tools: add (a plus), modify (a pencil), delete
    # (a cross) and refresh (a turning arrow), 14 x 10 each.
    res.line(7, 102, 7, 110, BLUE, 2)
    res.line(3, 106, 11, 106, BLUE, 2)
    res.line(4, 129.5, 10, 123.5, GREEN, 2.4)
    res.polygon([(2.5, 130.5), (3.2, 127.6), (5.4, 129.8)], DARK)
    res.line(10.6, 122.9, 11.6, 121.9, ORANGE, 2.4)
    res.line(4.5, 142.5, 9.5, 149.5, RED, 1.8)
    res.line(9.5, 142.5, 4.5, 149.5, RED, 1.8)
    arc(res, 7, 165, 3.6, -60, 230, BLUE, 1.5)
    res.polygon([(8.2, 160.2), (11.8, 160.6), (10.4, 164)], BLUE)
    save("res_tool", res)

    for identity in IDENTITIES:
        save("visitor_" + identity, visitor_icon(identity, True))
        save("visitor_%s_offline" % identity, visitor_icon(identity, False))
    pc = Canvas(16, 16)
    pc.frame(1, 2, 14, 10, DARK)
    pc.rect(5, 13, 6, 2, DARK)
    save("computer", pc)
    phone = Canvas(16, 16)
    phone.round_rect(4, 1, 8, 14, 2, DARK)
    phone.rect(5, 3, 6, 9, WHITE)
    save("mobile", phone)
    # Two speech bubbles with eyes, the second behind a white rim.
    chat = Canvas(16, 16)
    chat.disc(6, 6.5, 5.2, GREEN)
    chat.polygon([(2.5, 9.5), (5, 11), (1.5, 13)], GREEN)
    chat.disc(4.3, 5.8, 0.9, WHITE)
    chat.disc(7.7, 5.8, 0.9, WHITE)
    chat.disc(11, 10.5, 4.8, WHITE)
    chat.disc(11, 10.5, 4.0, rgb("#5cbf5c"))
    chat.polygon([(13.5, 13), (15.5, 15.5), (11.5, 14.2)], rgb("#5cbf5c"))
    chat.disc(9.6, 10, 0.75, WHITE)
    chat.disc(12.4, 10, 0.75, WHITE)
    save("wechat", chat)

    # skinbutton: three pieces side by side, W a multiple of 3 (own folder).
    sb = Canvas(75, 25)
    for i, colour in enumerate([BLUE, DARK, rgb("#4596d6")]):
        sb.round_rect(i * 25 + 2, 2, 21, 21, 4, colour)
        sb.rect(i * 25 + 7, 9, 11, 7, WHITE)
    save("skinbutton", sb, own)

    # button: 90 wide, rows of 24 (normal, hover, pressed, disabled); ids
    # 43-46 take the left 70 pixels.
    rows = []
    for back, edge in BUTTON_ROWS:
        c = Canvas(90, 24)
        c.round_rect(0, 0, 90, 24, 4, edge)
        c.round_rect(1, 1, 88, 22, 3, back)
        rows.append(c)
    save("button", stack(rows))

    save("changekey", send_key_strip())
    save("screen_cut_tool", tool_strip(24, scissors))
    save("chat_history_tool", tool_strip(24, lambda c, w, h, k: (c.ring(12, 12, 7, 1.5, k),
                                                                c.line(12, 12, 12, 7, k, 1.5))))
    save("calc_tool", tool_strip(24, lambda c, w, h, k: (c.frame(6, 4, 12, 16, k), c.rect(8, 6, 8, 3, k))), own)
    save("font_tool", tool_strip(24, lambda c, w, h, k: (c.line(7, 19, 12, 5, k, 2), c.line(12, 5, 17, 19, k, 2),
                                                        c.rect(9, 13, 6, 2, k))))
    save("picture_tool", tool_strip(24, lambda c, w, h, k: (c.frame(4, 5, 16, 14, k), c.polygon(
        [(6, 17), (11, 10), (15, 17)], k), c.disc(16, 9, 1.5, k))))
    save("face_tool", tool_strip(24, lambda c, w, h, k: (c.ring(12, 12, 7, 1.5, k), c.disc(9.5, 10, 1, k),
                                                        c.disc(14.5, 10, 1, k), c.line(9, 15, 15, 15, k, 1.2))))

    save("font_underline", font_strip(19, underlined_letter))
    save("font_bold", font_strip(19, bold_letter))
    save("font_italic", font_strip(19, italic_letter))
    save("font_color", font_strip(19, lambda c, w, h, k: (c.line(6, 13, 9.5, 3, k, 1.5), c.line(
        9.5, 3, 13, 13, k, 1.5), c.line(7.4, 9.5, 11.6, 9.5, k, 1.3), c.rect(4, 15, 11, 2, RED))))

    save("float_tip_close", glyph_button(9, 9, lambda c, w, h, k: cross(c, w, h, k, 0.2, k, 1.3),
                                         states=[GREY, DARK, RED], back=False))
    save("project_image", project_image())
    save("setting_sound_play", glyph_button(16, 16, lambda c, w, h, k: c.polygon([(5, 4), (12, 8), (5, 12)], k),
                                            states=[BLUE, rgb("#4596d6"), DARK], back=False))
    save("setting_file_open", stack([folder_cell(22, 19, ORANGE), folder_cell(22, 19, rgb("#f7c46c"))]))
    save("menu_icon", stack(menu_icons()))
    save("menu_selected", menu_hover_band(scale))
    expand = Canvas(22, 11)
    expand.blit(arrow(11, 11, "down", DARK), 0, 0)  # 188 expanded
    expand.blit(arrow(11, 11, "right", DARK), 11, 0)  # 189 collapsed
    save("close_expand", expand)

    # The skin chooser: four 60 x 40 thumbnails and four 48 x 48 tiles, one
    # per skin (blue sky, pink, plain water, lightning).
    save("skin_thumbnail", stack([skin_thumbnail(*theme) for theme in SKIN_THEMES]))
    save("skin_tile", stack([skin_tile(*theme) for theme in SKIN_THEMES]))


# The four skins: the title band's colour, its accent and the pale tint of
# the window's body.
SKIN_THEMES = [
    (BLUE, LIGHT, rgb("#eef6fc")),
    (rgb("#d9558f"), rgb("#f7a8ca"), rgb("#fdf0f5")),
    (rgb("#3fa79e"), rgb("#9ddcd5"), rgb("#eef8f7")),
    (rgb("#4f4191"), rgb("#ffd34d"), rgb("#f3f1f9")),
]


def skin_thumbnail(band, accent, tint):
    """The main window in the skin's colours, 60 x 40: the title band with
    the window buttons, the visitor list and a conversation."""
    c = Canvas(60, 40)
    c.round_rect(0, 0, 60, 40, 3, shade(band, 0.8))
    c.round_rect(1, 1, 58, 38, 2, tint)
    c.gradient(1, 1, 58, 8, shade_to(band, WHITE, 0.25), band)
    c.rect(1, 8, 58, 1, shade(band, 0.85))
    c.disc(5, 5, 2, WHITE)
    for i in range(3):
        c.rect(45 + i * 4, 4, 3, 2, rgb("#ffffff", 220))
    # The visitor list: a head and a name per row, the first row chosen.
    c.rect(3, 11, 20, 26, WHITE)
    c.rect(3, 12, 20, 5, shade_to(accent, WHITE, 0.45))
    for row in range(4):
        y = 14.5 + row * 6
        c.disc(6, y, 1.8, band if row == 0 else accent)
        c.rect(9, int(y) - 1, 11 - (row % 2) * 3, 2, rgb("#8fa1ad"))
    # The conversation: the visitor's line, the clerk's answer, the input.
    c.rect(25, 11, 32, 26, WHITE)
    c.round_rect(27, 13, 18, 5, 2, rgb("#e6e9ec"))
    c.round_rect(35, 20, 20, 5, 2, shade_to(accent, WHITE, 0.3))
    c.rect(25, 29, 32, 1, rgb("#d5dde3"))
    c.round_rect(47, 32, 8, 4, 1, band)
    return c


def skin_tile(band, accent, tint):
    """The chooser's background in the skin's colours: fine diagonal lines
    that meet across the edges, so the tiles join without a seam."""
    c = Canvas(48, 48, tint)
    ink = band[:3] + (26,)
    for k in range(-48, 96, 12):
        c.line(k, 0, k + 48, 48, ink, 1.0)
    return c


def shade_to(colour, other, t):
    """colour moved t of the way to other."""
    return tuple(int(round(colour[i] + (other[i] - colour[i]) * t)) for i in range(3)) + (255,)


def folder_cell(w, h, colour):
    c = Canvas(w, h)
    c.round_rect(2, 3, 8, 4, 1, colour)
    c.round_rect(2, 5, 18, 11, 2, colour)
    return c


def reminder_icon(name, scale=1):
    """The four kinds of news from a visitor (the conversation list's rows
    and the remind box): a message, a request for a dialogue, a transfer to
    this clerk and a file offer, apart by shape as well as by colour."""
    s = scale
    c = Canvas(16 * s, 16 * s, scale=1)
    if name == "receive_message":
        c.round_rect(1 * s, 2 * s, 14 * s, 10 * s, 3 * s, BLUE)
        c.polygon([(4 * s, 11 * s), (8 * s, 11 * s), (3 * s, 15 * s)], BLUE)
        for x in (4.8, 8.0, 11.2):
            c.disc(x * s, 7 * s, 1.2 * s, WHITE)
    elif name == "receive_activevisitor":
        c.disc(8 * s, 8 * s, 7.5 * s, GREEN)
        c.disc(8 * s, 5.8 * s, 2.4 * s, WHITE)
        c.round_rect(4 * s, 9 * s, 8 * s, 4 * s, 2 * s, WHITE)
    elif name == "receive_transfervisitor":
        c.disc(8 * s, 8 * s, 7.5 * s, ORANGE)
        c.line(3.5 * s, 8 * s, 9 * s, 8 * s, WHITE, 2 * s)
        c.polygon([(8.5 * s, 4 * s), (13 * s, 8 * s), (8.5 * s, 12 * s)], WHITE)
    else:
        purple = rgb("#8e6fc1")
        c.polygon([(2.5 * s, 0.5 * s), (10 * s, 0.5 * s), (13.5 * s, 4 * s), (13.5 * s, 15.5 * s),
                   (2.5 * s, 15.5 * s)], purple)
        c.polygon([(10 * s, 0.5 * s), (10 * s, 4 * s), (13.5 * s, 4 * s)], rgb("#d5c8ec"))
        for y in (6.5, 9.5, 12.5):
            c.line(5 * s, y * s, 11 * s, y * s, WHITE, 1.2 * s)
    return c


# The about box's banner fills the picture row (the box's 360 less a pixel
# at each side) between the title bar and the version line.
ABOUT_BANNER = (358, 120)
ABOUT_NAME = "TAVRIL"
ABOUT_LINE = "在线客服工作台"


def slanted(c, xa, ya, xb, yb, d, colour):
    """A straight stroke from (xa, ya) to (xb, yb), d wide across, with
    ends cut level, so strokes meet flat at the letters' top and foot."""
    c.polygon([(xa - d / 2, ya), (xa + d / 2, ya), (xb + d / 2, yb), (xb - d / 2, yb)], colour)


def box(c, x, y, w, h, colour):
    """A rectangle at fractional units, its edges anti-aliased."""
    c.polygon([(x, y), (x + w, y), (x + w, y + h), (x, y + h)], colour)


def slant_width(stroke, dx, dy):
    """The level width of a stroke of the given weight running dx by dy."""
    return stroke * math.hypot(dx, dy) / abs(dy)


def letter(c, char, x, h, stroke, ink):
    """A geometric capital (K, W, Z, F, T, A, V, R, I and L), cap height h
    with its top at 0; returns its advance."""
    s = stroke
    bar = s * 0.9
    if char == "K":
        w = h * 0.74
        box(c, x, 0, s, h, ink)
        d = slant_width(s, w - s, h * 0.62)
        slanted(c, x + s + d * 0.1, h * 0.66, x + w - d / 2, 0, d, ink)
        d = slant_width(s, w - s * 1.8, h * 0.6)
        slanted(c, x + s * 1.55, h * 0.38, x + w - d / 2, h, d, ink)
        return w
    if char == "W":
        w = h * 1.22
        d = slant_width(s, w * 0.26, h)
        foot1, foot2, apex = w * 0.27, w * 0.73, w * 0.5
        slanted(c, x + d / 2, 0, x + foot1, h, d, ink)
        slanted(c, x + apex, 0, x + foot1, h, d, ink)
        slanted(c, x + apex, 0, x + foot2, h, d, ink)
        slanted(c, x + w - d / 2, 0, x + foot2, h, d, ink)
        return w
    if char == "Z":
        w = h * 0.7
        box(c, x, 0, w, bar, ink)
        box(c, x, h - bar, w, bar, ink)
        d = slant_width(s, w, h - 2 * bar)
        c.polygon([(x + w - d, bar - 0.2), (x + w, bar - 0.2), (x + d, h - bar + 0.2), (x, h - bar + 0.2)], ink)
        return w
    if char == "F":
        w = h * 0.6
        box(c, x, 0, s, h, ink)
        box(c, x, 0, w, bar, ink)
        box(c, x, h * 0.46 - bar / 2, w * 0.86, bar, ink)
        return w
    if char == "T":
        w = h * 0.66
        box(c, x, 0, w, bar, ink)
        box(c, x + (w - s) / 2, 0, s, h, ink)
        return w
    if char == "A":
        w = h * 0.8
        d = slant_width(s, w / 2, h)
        slanted(c, x + w / 2, 0, x + d / 2, h, d, ink)
        slanted(c, x + w / 2, 0, x + w - d / 2, h, d, ink)
        box(c, x + w * 0.24, h * 0.64, w * 0.52, bar, ink)
        return w
    if char == "V":
        w = h * 0.76
        d = slant_width(s, w / 2, h)
        slanted(c, x + d / 2, 0, x + w / 2, h, d, ink)
        slanted(c, x + w - d / 2, 0, x + w / 2, h, d, ink)
        return w
    if char == "R":
        w = h * 0.68
        box(c, x, 0, s, h, ink)
        # The bowl: a C open towards the stem, round on the right.
        bowl = h * 0.56
        r = bowl / 2
        cx, cy = x + w - r, r
        inner = r - bar
        path = [(x + s - 0.2, 0), (cx, 0)]
        path += [(cx + r * math.sin(math.pi * i / 24), cy - r * math.cos(math.pi * i / 24)) for i in range(1, 24)]
        path += [(cx, bowl), (x + s - 0.2, bowl), (x + s - 0.2, bowl - bar), (cx, bowl - bar)]
        path += [(cx + inner * math.sin(math.pi * i / 24), cy + inner * math.cos(math.pi * i / 24)) for i in range(1, 24)]
        path += [(cx, bar), (x + s - 0.2, bar)]
        c.polygon(path, ink)
        d = slant_width(s, w * 0.45, h - bowl)
        slanted(c, x + w * 0.5, bowl - bar / 2, x + w - d / 2, h, d, ink)
        return w
    if char == "I":
        box(c, x, 0, s, h, ink)
        return s
    if char == "L":
        w = h * 0.56
        box(c, x, 0, s, h, ink)
        box(c, x, h - bar, w, bar, ink)
        return w
    raise ValueError("no drawing for the letter %r" % char)


def wordmark(text, h, stroke, gap, ink):
    """The product name in geometric capitals on a canvas of its own, cut
    level at its top and foot."""
    width = 0
    probe = Canvas(1, 1)
    for char in text:
        width += letter(probe, char, 0, h, stroke, ink) + gap
    c = Canvas(int(math.ceil(width - gap)) + 1, h)
    x = 0
    for char in text:
        x += letter(c, char, x, h, stroke, ink) + gap
    return c


def logo(size, body, ink):
    """The program's speech bubble (the window icon's shape) in body with
    dots of ink, on a canvas of size x size units."""
    c = Canvas(size, size)
    s = size / 32.0
    c.round_rect(int(1 * s), int(1 * s), int(30 * s), int(24 * s), int(7 * s), body)
    c.polygon([(7 * s, 22 * s), (16 * s, 22 * s), (6 * s, 31 * s)], body)
    for i in range(3):
        c.disc((10 + 6 * i) * s, 13 * s, 2.2 * s, ink)
    return c


def shadow_of(c, alpha):
    """c's shape in translucent black."""
    out = blank_like(c)
    for src, dst in zip(c.pixels, out.pixels):
        if src[3]:
            dst[:] = [10, 40, 70, src[3] * alpha // 255]
    return out


def about_banner(scale=1):
    w, h = ABOUT_BANNER
    c = Canvas(w, h)
    # A deep blue to the skin's blue, lighter to the right, and two wide
    # soft circles for depth.
    deep, bright = rgb("#15497a"), rgb("#3b93d4")
    for y in range(c.height):
        for x in range(c.width):
            t = min(1.0, max(0.0, 0.75 * x / c.width + 0.25 * (1 - y / c.height)))
            c.pixels[y * c.width + x] = [int(round(deep[i] + (bright[i] - deep[i]) * t)) for i in range(3)] + [255]
    c.disc(w - 30, -20, 95, rgb("#ffffff", 22))
    c.disc(w - 10, h + 30, 70, rgb("#ffffff", 16))
    c.disc(60, h + 120, 150, rgb("#000000", 18))
    icon = logo(62, WHITE, BLUE)
    c.blit(shadow_of(icon, 70), 27, 30)
    c.blit(icon, 26, 28)
    mark = wordmark(ABOUT_NAME, 34, 7.2, 5, WHITE)
    c.blit(shadow_of(mark, 60), 111, 29)
    c.blit(mark, 110, 27)
    # The line under the name, its characters a little apart.
    glyph, step, left, top = 14 * scale, 17 * scale, 111 * scale, 73 * scale
    for i, char in enumerate(ABOUT_LINE):
        coverage = glyph_alpha(glyph, char)
        for y in range(glyph):
            for x in range(glyph):
                a = coverage[y * glyph + x]
                if a:
                    c.put(left + i * step + x, top + y, rgb("#e3f1fc"), a / 255.0)
    return c


def write_named_pictures(save):
    """Pictures named by resource path in style sheets and code, at the
    current drawing scale."""
    scale = current_scale()
    save("setting_bg", border_image(100, 100, 37, 45))
    save("consult_info_bg", border_image(60, 60, 34, 1))
    # The remind box's title bar is 37 high: its message row starts on white.
    save("rm_win_bg", border_image(80, 100, 40, 32, band_height=37))
    # The page list's top slice is 24 high: on the body's white it reads as
    # the list's top margin, not as an empty band.
    tabs = Canvas(40, 40, WHITE)
    tabs.frame(0, 0, 40, 40, LIGHT)
    save("settingtab_bg", tabs)
    # The band is the title bar (49 high): the pages lie on the white body.
    save("login_bg", border_image(305, 396, 49, 40))
    plain = Canvas(20, 20, WHITE)
    plain.frame(0, 0, 20, 20, LIGHT)
    save("chat_title_bg", plain)
    save("minicard_bkg", border_image(40, 40, 2, 2, band=LIGHT))
    for name, edge in [("LineEdit_Normal", rgb("#81a1b6")), ("LineEdit_Hover", rgb("#569de5")),
                       ("LineEdit_Disabled", rgb("#cccccc"))]:
        c = Canvas(20, 20, WHITE if name != "LineEdit_Disabled" else rgb("#f2f2f2"))
        c.frame(0, 0, 20, 20, edge, 1)
        save(name, c)
    for name, back in [("tab_left_normal", BLUE), ("tab_left_over", rgb("#4596d6")),
                       ("tab_right_normal", BLUE), ("tab_right_over", rgb("#4596d6")),
                       ("tab_center_normal", BLUE), ("tab_center_over", rgb("#4596d6")),
                       ("tab_center_select", WHITE)]:
        c = Canvas(20, 22, back)
        c.frame(0, 0, 20, 22, DARK)
        save(name, c)
    bubble = Canvas(80, 50)
    bubble.round_rect(0, 0, 80, 38, 5, rgb("#fffbe6"))
    bubble.polygon([(12, 37), (26, 37), (10, 49)], rgb("#fffbe6"))
    bubble.frame(0, 0, 80, 1, ORANGE)
    save("bubble_tip", bubble)
    close = Canvas(11, 11)
    cross(close, 11, 11, None, 0.15, GREY, 1.5)
    save("item_close", close)
    for prefix, size in [("checkbox", 15), ("checkbox2", 15)]:
        for state, edge, fill in [("normal", rgb("#81a1b6"), WHITE), ("over", BLUE, PALE),
                                  ("check", BLUE, WHITE)]:
            c = Canvas(size, size)
            c.round_rect(0, 0, size, size, 2, edge)
            c.round_rect(1, 1, size - 2, size - 2, 1, fill)
            if state == "check":
                c.line(3.5, 7.5, 6.5, 10.5, BLUE, 2)
                c.line(6.5, 10.5, 11.5, 4, BLUE, 2)
            save("%s_%s" % (prefix, state), c)
    for state, edge in [("normal", rgb("#81a1b6")), ("over", BLUE), ("check", BLUE)]:
        c = Canvas(15, 15)
        c.disc(7.5, 7.5, 6.5, edge)
        c.disc(7.5, 7.5, 5.5, WHITE)
        if state == "check":
            c.disc(7.5, 7.5, 3, BLUE)
        save("radiobutton_" + state, c)
    for prefix in ["combox_right", "account_list_button"]:
        for state, ink in [("normal", GREY), ("over", BLUE), ("press", DARK)]:
            save("%s_%s" % (prefix, state), arrow(16, 16, "down", ink))
    # The account box's drop arrow: a chevron across most of its 12 x 8.
    drop = Canvas(12, 8)
    drop.line(1.6, 1.8, 6, 6.2, rgb("#5f7386"), 1.8)
    drop.line(6, 6.2, 10.4, 1.8, rgb("#5f7386"), 1.8)
    save("down_arrow", drop)
    for direction in ["up", "down", "left", "right"]:
        for state, back in [("normal", rgb("#f0f0f0")), ("hover", rgb("#dadada")), ("press", rgb("#a6a6a6"))]:
            c = Canvas(17, 17, back)
            c.blit(arrow(17, 17, direction, rgb("#606060")), 0, 0)
            save("%s_%s" % (direction, state), c)
    # The clerk's status: menu icons and the badge on the head picture (shown
    # at 10 x 10 there): the glyphs of the state dots, in a white rim that
    # keeps the badge apart from any picture.
    for name, colour, glyph in [("status_online", GREEN, check_glyph), ("status_busy", ORANGE, bar_glyph),
                                ("status_leave", rgb("#5bc0de"), clock_glyph)]:
        c = Canvas(16, 16)
        c.disc(8, 8, 7.5, WHITE)
        c.disc(8, 8, 6.2, colour)
        glyph(c, 8.0)
        save(name, c)
    menu = Canvas(140, 30, WHITE)
    menu.rect(0, 0, 28, 30, PALE)
    menu.frame(0, 0, 140, 30, LIGHT)
    save("menu_bg", menu)
    for name in ("receive_activevisitor", "receive_message", "receive_transfervisitor", "receive_file"):
        save(name, reminder_icon(name, scale))
    save("aboutzjkf", about_banner(scale))
    # The screenshot tool's cursor, hot spot at (0, 0): the corner a selection
    # starts from, and a small camera below it; white rims keep both visible
    # on the dimmed desktop, dark or light.
    shot = Canvas(32, 32)
    shot.rect(0, 0, 13, 4, WHITE)
    shot.rect(0, 0, 4, 13, WHITE)
    shot.rect(1, 1, 11, 2, DARK)
    shot.rect(1, 1, 2, 11, DARK)
    shot.round_rect(9, 13, 21, 15, 3, WHITE)
    shot.round_rect(10, 14, 19, 13, 2, DARK)
    shot.rect(13, 11, 7, 4, WHITE)
    shot.rect(14, 12, 5, 3, DARK)
    shot.disc(19.5, 20.5, 4.6, WHITE)
    shot.disc(19.5, 20.5, 3.4, LIGHT)
    shot.disc(19.5, 20.5, 1.6, DARK)
    save("screenshot", shot)
    for name, colour in [("login_btn_normal", BLUE), ("login_btn_hover", rgb("#4596d6")),
                         ("login_btn_pressed", DARK)]:
        save(name, tile(250, 52, colour, 6))
    # Cancelling a sign-in is the secondary action: a slate face under the
    # same white text, full in colour so that it reads as enabled.
    for name, top, bottom in [("cancel_normal", rgb("#6f8ba5"), rgb("#587590")),
                              ("cancel_hover", rgb("#7d99b3"), rgb("#66839e")),
                              ("cancel_pressed", rgb("#4f6a83"), rgb("#5a7690"))]:
        save(name, secondary_face(250, 52, top, bottom))
    user = person(GREY, 16)
    save("user_icon", user)
    key = Canvas(16, 16)
    key.ring(5, 8, 3, 1.5, GREY)
    key.rect(8, 7, 7, 2, GREY)
    key.rect(12, 9, 2, 3, GREY)
    save("pwd_icon", key)
    save("send_frequent_file", send_file_icon(scale))
    save("download_frequent_file", download_file_icon(scale))


def write_animations(skins):
    # Animations: the typing preview's pen and the 32 x 32 busy wheels of the
    # loading overlay (uploading) and the login panel, each with its twin at
    # twice the pixels.
    save_gif(os.path.join(skins, "inputting.gif"), writing_pen_frames())
    # The pen at twice the pixels for screens of device pixel ratio 2.
    with drawing_scale(2):
        save_gif(os.path.join(skins, "inputting@2x.gif"), writing_pen_frames())
    # The busy wheels: eight dots going round in one colour, the leading one
    # largest and the others smaller behind it (a GIF's few colours would
    # band a fade). Edges are blended onto the ground they are shown on, as
    # a GIF has no partial transparency. The loading overlay's wheel is
    # white on the dimmed window.
    for name, size, lead, ground in [("uploading", 32, WHITE, rgb("#4a4a4a")),
                                     ("login_log", 32, BLUE, rgb("#ffffff"))]:
        for scale, suffix in [(1, ""), (2, "@2x")]:
            with drawing_scale(scale):
                save_gif(os.path.join(skins, name + suffix + ".gif"), busy_wheel_frames(size, lead, ground))


def busy_wheel_frames(size, lead, ground):
    frames = []
    for step in range(8):
        c = Canvas(size, size)
        for i in range(8):
            angle = (i / 8.0) * 2 * math.pi
            # 0 for the dot just passed, 1 for the leading one.
            t = ((i - step) % 8) / 7.0
            c.disc(size / 2 + math.cos(angle) * size * 0.34, size / 2 + math.sin(angle) * size * 0.34,
                   size * (0.04 + 0.07 * t), lead)
        for px in c.pixels:
            if 0 < px[3] < 255:
                a = px[3] / 255.0
                if a < 0.35:
                    px[:] = [0, 0, 0, 0]
                else:
                    px[:] = [int(round(px[k] * a + ground[k] * (1 - a))) for k in range(3)] + [255]
        frames.append(c)
    return frames
