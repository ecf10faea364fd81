#!/usr/bin/env python3
"""The client's emoticon set in the program folder's Emotions/: Emotion.xml,
one animated GIF per emoticon (the picture the picker, the input box and the
chat log show) and a still PNG of its first frame (the "fix" picture).
make_resources.py calls write(ctx); alone it writes one folder:

    python3 generators/emotions.py OUT_DIR

The pictures are drawn here from circles, arcs and strokes at four times the
size and averaged down, so the edges are smooth against the white chat log.
Everything is deterministic: the same script writes the same bytes.

Symbols: each emoticon travels in chat-message XML as its symbol ("e01" to
"e40", letters and digits only, so it is safe as an image name in the input
box and never looks like a picture's file name "<counter>_<seconds>.<ext>").
The text symbol is the name in square brackets ("[微笑]"), the form a visitor
who cannot see pictures reads. New emoticons take the next free number; a
symbol once shipped keeps its meaning, since old chat records carry it.
Python 3 standard library only.
"""

import math
import os
import sys
from xml.sax.saxutils import quoteattr

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from artwork import gif_bytes, png_bytes  # noqa: E402

SIZE = 24
SS = 4  # samples per pixel in each direction

YELLOW = (255, 210, 63)
YELLOW_EDGE = (201, 138, 0)
DARK = (74, 46, 10)
RED = (224, 48, 48)
PINK = (255, 128, 150)
BLUE = (70, 150, 230)
WHITE = (255, 255, 255)
GREEN = (60, 170, 70)
BROWN = (130, 80, 40)
GREY = (110, 110, 120)
ORANGE = (255, 150, 30)
PURPLE = (150, 90, 200)
BLACK = (30, 30, 30)


# --- shapes: predicates over (x, y) in pixel units, y downwards ----------------------------
def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def ring(cx, cy, r, w):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) <= w / 2


def arc(cx, cy, r, w, a0, a1):
    """Ring between angles a0..a1 in degrees (0 = right, 90 = down)."""
    def inside(x, y):
        if abs(math.hypot(x - cx, y - cy) - r) > w / 2:
            return False
        a = math.degrees(math.atan2(y - cy, x - cx)) % 360
        return (a0 <= a <= a1) if a0 <= a1 else (a >= a0 or a <= a1)
    return inside


def seg(x1, y1, x2, y2, w):
    def inside(x, y):
        dx, dy = x2 - x1, y2 - y1
        t = max(0.0, min(1.0, ((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy or 1)))
        return math.hypot(x - (x1 + t * dx), y - (y1 + t * dy)) <= w / 2
    return inside


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def poly(points):
    def inside(x, y):
        hit = False
        j = len(points) - 1
        for i, (xi, yi) in enumerate(points):
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit
    return inside


def heart(cx, cy, s):
    def inside(x, y):
        u, v = (x - cx) / s, -(y - cy) / s
        return (u * u + v * v - 1) ** 3 - u * u * v ** 3 <= 0
    return inside


def star(cx, cy, r_out, r_in, turn=0.0):
    pts = []
    for k in range(10):
        r = r_out if k % 2 == 0 else r_in
        a = math.radians(-90 + 36 * k + turn)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return poly(pts)


def half_disc_down(cx, cy, r):
    return lambda x, y: y >= cy and (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def both(a, b):
    return lambda x, y: a(x, y) and b(x, y)


def minus(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


# --- the face and its parts ----------------------------------------------------------------
def face(colour=YELLOW):
    return [(disc(12, 12, 10.6), colour), (ring(12, 12, 10.6, 1.1), YELLOW_EDGE)]


def dot_eyes(dy=0.0, r=1.5):
    return [(ellipse(8.5, 9.5 + dy, r, r * 1.3), DARK), (ellipse(15.5, 9.5 + dy, r, r * 1.3), DARK)]


def closed_eyes(up=False):
    a0, a1 = (200, 340) if up else (20, 160)
    return [(arc(8.5, 9.5 if up else 8, 2, 1.1, a0, a1), DARK),
            (arc(15.5, 9.5 if up else 8, 2, 1.1, a0, a1), DARK)]


def smile(w=1.2, r=5.5):
    return [(arc(12, 12, r, w, 25, 155), DARK)]


def grin(open_=True):
    if not open_:
        return smile(1.4, 5.5)
    return [(half_disc_down(12, 13, 5.8), DARK), (both(half_disc_down(12, 13, 5.8), ellipse(12, 18, 3.3, 1.6)), RED)]


def frown():
    return [(arc(12, 21, 5, 1.2, 215, 325), DARK)]


def o_mouth(r):
    return [(ellipse(12, 16.5, r * 0.8, r), DARK)]


def flat_mouth():
    return [(seg(8.5, 16.5, 15.5, 16.5, 1.2), DARK)]


def blush(alpha_colour=PINK):
    return [(ellipse(6.5, 13.5, 1.8, 1.1), alpha_colour), (ellipse(17.5, 13.5, 1.8, 1.1), alpha_colour)]


def tear(y):
    return [(disc(7.5, y + 1.2, 1.4), BLUE),
            (poly([(6.2, y + 0.9), (8.8, y + 0.9), (7.5, y - 1.6)]), BLUE)]


def sweat(y):
    return [(disc(19, y + 1.2, 1.6), BLUE), (poly([(17.5, y + 0.8), (20.5, y + 0.8), (19, y - 2)]), BLUE)]


def x_eye(cx, cy):
    return [(seg(cx - 1.6, cy - 1.6, cx + 1.6, cy + 1.6, 1.1), DARK), (seg(cx - 1.6, cy + 1.6, cx + 1.6, cy - 1.6, 1.1), DARK)]


def letter_z(x, y, s):
    w = 0.9
    return [(seg(x, y, x + s, y, w), BLUE), (seg(x + s, y, x, y + s, w), BLUE), (seg(x, y + s, x + s, y + s, w), BLUE)]


def question(dy):
    return [(arc(18.5, 4.5 + dy, 2.2, 1.3, 180, 90), PURPLE), (seg(18.5, 6.7 + dy, 18.5, 8.2 + dy, 1.3), PURPLE),
            (disc(18.5, 10.2 + dy, 0.8), PURPLE)]


def shifted(layers, dx, dy):
    """The layers moved by (dx, dy)."""
    return [((lambda f: (lambda x, y: f(x - dx, y - dy)))(f), c) for f, c in layers]


def frames(*parts):
    return list(parts)


# --- the set: (symbol number, name, frames (lists of layers), frame delay in 1/100 s) ------
def emoticons():
    base = face()
    e = []
    e.append(("微笑", frames(base + dot_eyes() + smile(), base + closed_eyes() + smile()), [180, 15]))
    e.append(("大笑", frames(base + closed_eyes(True) + grin(True), base + closed_eyes(True) + grin(False)), [30, 30]))
    e.append(("害羞", frames(base + closed_eyes() + smile(1.1, 4) + blush(),
                             base + closed_eyes() + smile(1.1, 4) + blush((255, 90, 120))), [50, 50]))
    e.append(("眨眼", frames(base + dot_eyes() + smile(), base + [(ellipse(8.5, 9.5, 1.5, 1.95), DARK),
                                                                  (seg(13.5, 9.5, 17.5, 9.5, 1.1), DARK)] + smile()),
              [100, 40]))
    e.append(("惊讶", frames(base + dot_eyes(r=1.7) + o_mouth(1.8), base + dot_eyes(r=1.7) + o_mouth(2.8)), [40, 60]))
    e.append(("难过", frames(base + dot_eyes(1) + frown() + tear(12), base + dot_eyes(1) + frown() + tear(15),
                             base + dot_eyes(1) + frown() + tear(18)), [40, 40, 40]))
    e.append(("大哭", frames(base + closed_eyes(True) + o_mouth(2.2) + [(rect(6.5, 11, 8.5, 20), BLUE), (rect(15.5, 11, 17.5, 20), BLUE)],
                             base + closed_eyes(True) + o_mouth(2.6) + [(rect(6.5, 11, 8.5, 16), BLUE), (rect(15.5, 11, 17.5, 16), BLUE)]),
              [25, 25]))
    angry = [(seg(6, 6.5, 10.5, 8.5, 1.2), DARK), (seg(18, 6.5, 13.5, 8.5, 1.2), DARK)]
    e.append(("生气", frames(face() + angry + dot_eyes(1) + frown(), face((250, 120, 70)) + angry + dot_eyes(1) + frown()),
              [40, 40]))
    e.append(("疑问", frames(base + dot_eyes() + flat_mouth() + question(0), base + dot_eyes() + flat_mouth() + question(1.5)),
              [40, 40]))
    e.append(("汗", frames(base + dot_eyes() + flat_mouth() + sweat(6), base + dot_eyes() + flat_mouth() + sweat(9)), [50, 50]))
    e.append(("睡觉", frames(base + closed_eyes() + o_mouth(1.2) + letter_z(16, 1.5, 3),
                             base + closed_eyes() + o_mouth(1.2) + letter_z(16, 1.5, 3) + letter_z(19.5, -1.5, 2.2)),
              [60, 60]))
    shades = [(rect(4.5, 7.5, 11, 11.5), BLACK), (rect(13, 7.5, 19.5, 11.5), BLACK), (seg(10, 8.5, 14, 8.5, 1.2), BLACK)]
    glint = [(seg(5.5, 10.5, 7.5, 8.5, 0.8), WHITE)]
    e.append(("酷", frames(base + shades + smile(), base + shades + glint + smile()), [120, 20]))
    e.append(("色", frames(base + [(heart(8.5, 9.5, 2.2), RED), (heart(15.5, 9.5, 2.2), RED)] + grin(True),
                           base + [(heart(8.5, 9.5, 2.8), RED), (heart(15.5, 9.5, 2.8), RED)] + grin(True)), [35, 35]))
    tongue = [(ellipse(14, 18, 2, 2.6), RED)]
    e.append(("调皮", frames(base + dot_eyes() + smile() + tongue, base + closed_eyes() + smile() + tongue), [100, 30]))
    e.append(("尴尬", frames(base + dot_eyes() + [(seg(8, 17, 16, 16, 1.2), DARK)] + blush() + sweat(5),
                             base + dot_eyes() + [(seg(8, 16, 16, 17, 1.2), DARK)] + blush() + sweat(6)), [50, 50]))
    e.append(("晕", frames(base + x_eye(8.5, 9.5) + x_eye(15.5, 9.5) + o_mouth(1.6),
                           base + [(ring(8.5, 9.5, 1.6, 0.9), DARK), (ring(15.5, 9.5, 1.6, 0.9), DARK)] + o_mouth(1.6)),
              [40, 40]))
    kiss = [(ellipse(12, 16.5, 1.5, 1.2), RED)]
    e.append(("亲亲", frames(base + closed_eyes() + kiss, base + closed_eyes() + kiss + [(heart(19, 5, 2), RED)]), [50, 50]))
    e.append(("再见", frames(base + dot_eyes() + smile() + [(disc(20.5, 16, 2.6), YELLOW), (ring(20.5, 16, 2.6, 0.9), YELLOW_EDGE)],
                             base + dot_eyes() + smile() + [(disc(20.5, 12, 2.6), YELLOW), (ring(20.5, 12, 2.6, 0.9), YELLOW_EDGE)]),
              [30, 30]))
    e.append(("偷笑", frames(base + closed_eyes(True) + smile(1.2, 4) + [(ellipse(9, 17, 3.5, 2.2), YELLOW_EDGE)],
                             base + closed_eyes(True) + smile(1.2, 4) + [(ellipse(9, 16, 3.5, 2.2), YELLOW_EDGE)]), [30, 30]))
    e.append(("发呆", frames(base + dot_eyes(r=1.1) + flat_mouth(), base + dot_eyes(r=1.1, dy=0.8) + flat_mouth()), [90, 90]))
    e.append(("得意", frames(base + closed_eyes(True) + smile(1.3, 6) + [(seg(5.5, 6, 10, 6.5, 1), DARK), (seg(14, 6.5, 18.5, 6, 1), DARK)],
                             base + closed_eyes(True) + smile(1.3, 6) + [(seg(5.5, 5, 10, 6, 1), DARK), (seg(14, 6, 18.5, 5, 1), DARK)]),
              [50, 50]))
    e.append(("委屈", frames(base + dot_eyes(1, 1.7) + frown() + [(disc(8.5, 13, 1), BLUE)],
                             base + dot_eyes(1, 1.7) + frown() + [(disc(8.5, 14.5, 1.1), BLUE)]), [45, 45]))
    e.append(("抓狂", frames(face((250, 120, 70)) + x_eye(8.5, 9.5) + x_eye(15.5, 9.5) + grin(True),
                             face((240, 80, 60)) + x_eye(8.5, 9.5) + x_eye(15.5, 9.5) + grin(True)), [20, 20]))
    e.append(("可爱", frames(base + dot_eyes(r=2) + [(disc(9, 8.8, 0.6), WHITE), (disc(16, 8.8, 0.6), WHITE)] + smile(1.1, 3.5) + blush(),
                             base + dot_eyes(r=2) + [(disc(9, 8.8, 0.6), WHITE), (disc(16, 8.8, 0.6), WHITE)] + smile(1.1, 4.5) + blush()),
              [60, 60]))
    # things
    e.append(("爱心", frames([(heart(12, 12.5, 9.3), RED)], [(heart(12, 12.5, 10.3), RED)]), [40, 25]))
    zig = [(seg(12, 4, 10, 9, 1.2), WHITE), (seg(10, 9, 14, 13, 1.2), WHITE), (seg(14, 13, 11, 20, 1.2), WHITE)]
    e.append(("心碎", frames([(heart(12, 12.5, 8.5), RED)] + zig,
                             [(heart(11, 12.5, 8.5), RED)] + zig + [(seg(13, 4, 11, 20, 1.6), WHITE)]), [60, 60]))
    e.append(("星星", frames([(star(12, 13, 11.8, 5), (255, 200, 0))], [(star(12, 13, 10.5, 4.4), (255, 230, 80))]), [40, 40]))
    sun0 = [(disc(12, 12, 5.5), ORANGE)] + [(seg(12 + 7 * math.cos(math.radians(a)), 12 + 7 * math.sin(math.radians(a)),
                                                 12 + 10.5 * math.cos(math.radians(a)), 12 + 10.5 * math.sin(math.radians(a)), 1.4),
                                             ORANGE) for a in range(0, 360, 45)]
    sun1 = [(disc(12, 12, 5.5), ORANGE)] + [(seg(12 + 7 * math.cos(math.radians(a)), 12 + 7 * math.sin(math.radians(a)),
                                                 12 + 10.5 * math.cos(math.radians(a)), 12 + 10.5 * math.sin(math.radians(a)), 1.4),
                                             ORANGE) for a in range(22, 360, 45)]
    e.append(("太阳", frames(sun0, sun1), [40, 40]))
    moon = [(minus(disc(11.5, 12, 10.5), disc(17, 8.5, 9)), (240, 200, 60))]
    e.append(("月亮", frames(moon, moon + [(star(19, 6, 2.5, 1), (255, 220, 80))]), [60, 60]))
    rose = [(seg(12, 12, 12, 22.5, 1.4), GREEN), (ellipse(15.5, 17, 3, 1.5), GREEN)]
    e.append(("玫瑰", frames(rose + [(disc(12, 8, 5.5), RED), (arc(12, 8, 2.5, 1, 200, 340), (150, 20, 30))],
                             rose + [(disc(12, 8, 6), RED), (arc(12, 8, 3, 1, 200, 340), (150, 20, 30))]), [60, 60]))
    gift = [(rect(3.5, 9.5, 20.5, 21), (230, 60, 90)), (rect(10.5, 9.5, 13.5, 21), (255, 220, 80)),
            (rect(2.5, 7, 21.5, 10), (240, 80, 110)), (rect(10.5, 7, 13.5, 10), (255, 220, 80))]
    e.append(("礼物", frames(gift + [(ellipse(9, 5, 3, 2), (255, 220, 80)), (ellipse(15, 5, 3, 2), (255, 220, 80))],
                             gift + [(ellipse(9, 4, 3.2, 2.4), (255, 220, 80)), (ellipse(15, 4, 3.2, 2.4), (255, 220, 80))]),
              [50, 50]))
    cup = [(rect(2.5, 9, 16.5, 20.5), BROWN), (ring(18, 14, 3.3, 1.6), BROWN), (ellipse(10, 21.8, 9.5, 1.4), BROWN),
           (ellipse(9.5, 9.6, 6.6, 1.4), (90, 50, 20))]
    e.append(("咖啡", frames(cup + [(arc(7, 4.5, 2.2, 1.1, 90, 270), GREY), (arc(11.5, 4.5, 2.2, 1.1, 270, 90), GREY)],
                             cup + [(arc(7, 3.5, 2.2, 1.1, 270, 90), GREY), (arc(11.5, 3.5, 2.2, 1.1, 90, 270), GREY)]),
              [40, 40]))
    # The things fill the same box as the faces: about 21 pixels of 24.
    plate = [(ellipse(12, 21.6, 10.5, 1.6), (200, 205, 215))]
    cake = plate + [(rect(2.5, 14.5, 21.5, 21.5), (240, 190, 130)), (rect(2.5, 14.5, 21.5, 16.5), PINK),
                    (rect(5.5, 9.5, 18.5, 14.5), (250, 215, 165)), (rect(5.5, 9.5, 18.5, 11.3), PINK),
                    (disc(7, 16.6, 1), PINK), (disc(11, 16.8, 1.1), PINK), (disc(15, 16.6, 1), PINK),
                    (disc(19, 16.8, 1.1), PINK), (rect(8.3, 4.5, 9.7, 9.5), BLUE), (rect(11.3, 4, 12.7, 9.5), PURPLE),
                    (rect(14.3, 4.5, 15.7, 9.5), GREEN)]
    flames = [(ellipse(9, 2.6, 0.9, 1.5), ORANGE), (ellipse(12, 2.1, 0.9, 1.5), ORANGE), (ellipse(15, 2.6, 0.9, 1.5), ORANGE)]
    flicker = [(ellipse(9, 2.3, 0.8, 1.8), (255, 200, 0)), (ellipse(12, 1.8, 0.8, 1.8), (255, 200, 0)),
               (ellipse(15, 2.3, 0.8, 1.8), (255, 200, 0))]
    e.append(("蛋糕", frames(cake + flames, cake + flicker), [20, 20]))
    glass = [(disc(12, 9.5, 8.2), (215, 170, 20)), (disc(12, 9.5, 7.2), (250, 230, 120)),
             (poly([(7.5, 14.5), (16.5, 14.5), (15, 17.5), (9, 17.5)]), (250, 230, 120)),
             (arc(12, 9.5, 4.5, 1.2, 190, 260), WHITE)]
    screw = [(rect(8.5, 17, 15.5, 21), (150, 150, 160)), (seg(8.5, 18.4, 15.5, 18.4, 0.8), (210, 210, 215)),
             (seg(8.5, 19.9, 15.5, 19.9, 0.8), (210, 210, 215)), (ellipse(12, 21.8, 2.2, 1.2), (90, 90, 100))]
    lit = [(disc(12, 9.5, 8.2), (235, 180, 0)), (disc(12, 9.5, 7.2), (255, 236, 60)),
           (poly([(7.5, 14.5), (16.5, 14.5), (15, 17.5), (9, 17.5)]), (255, 236, 60)),
           (arc(12, 9.5, 4.5, 1.2, 190, 260), WHITE)]
    rays = [(seg(1, 9.5, 2.6, 9.5, 1.1), ORANGE), (seg(21.4, 9.5, 23, 9.5, 1.1), ORANGE),
            (seg(3.2, 2.5, 4.4, 3.7, 1.1), ORANGE), (seg(20.8, 2.5, 19.6, 3.7, 1.1), ORANGE)]
    e.append(("灯泡", frames(screw + glass, screw + lit + rays), [50, 50]))
    e.append(("对", frames([(seg(3, 12.5, 9.5, 19.5, 3), GREEN), (seg(9.5, 19.5, 21.5, 4, 3), GREEN)],
                           [(seg(3, 12.5, 9.5, 19.5, 3.6), GREEN), (seg(9.5, 19.5, 21.5, 4, 3.6), GREEN)]), [60, 30]))
    e.append(("错", frames([(seg(4, 4, 20, 20, 3), RED), (seg(4, 20, 20, 4, 3), RED)],
                           [(seg(4, 4, 20, 20, 3.6), RED), (seg(4, 20, 20, 4, 3.6), RED)]), [60, 30]))
    # An exclamation mark on a disc the size of a face.
    mark = [(seg(12, 5.5, 12, 13.5, 3), WHITE), (disc(12, 17.6, 1.8), WHITE)]
    e.append(("叹号", frames([(disc(12, 12, 10.6), ORANGE), (ring(12, 12, 10.6, 1.1), (215, 110, 0))] + mark,
                             [(disc(12, 12, 10.6), (255, 110, 40)), (ring(12, 12, 10.6, 1.1), (205, 80, 20))] + mark),
              [25, 25]))
    note = [(ellipse(7, 18.5, 3, 2.2), PURPLE), (ellipse(17, 16.5, 3, 2.2), PURPLE), (seg(9.5, 18, 9.5, 5, 1.2), PURPLE),
            (seg(19.5, 16, 19.5, 3, 1.2), PURPLE), (seg(9.5, 5.5, 19.5, 3.5, 2), PURPLE)]
    e.append(("音乐", frames(note, shifted(note, 0, -1.5)), [40, 40]))
    cloud = [(disc(8, 10, 4.5), (160, 170, 190)), (disc(14, 8, 5.5), (160, 170, 190)), (rect(4, 10, 19, 14.5), (160, 170, 190)),
             (disc(18, 11, 3.5), (160, 170, 190))]
    e.append(("下雨", frames(cloud + [(seg(7, 17, 6, 19.5, 1), BLUE), (seg(12, 17, 11, 19.5, 1), BLUE), (seg(17, 17, 16, 19.5, 1), BLUE)],
                             cloud + [(seg(7, 20, 6, 22.5, 1), BLUE), (seg(12, 20, 11, 22.5, 1), BLUE), (seg(17, 20, 16, 22.5, 1), BLUE)]),
              [30, 30]))
    bolt = poly([(13, 1.5), (5, 13.5), (11, 13.5), (9, 22.5), (19, 9.5), (13, 9.5), (16, 1.5)])
    e.append(("闪电", frames([(bolt, (255, 200, 0))], [(bolt, (255, 240, 140))]), [60, 15]))
    rind = half_disc_down(12, 8, 11)
    flesh = half_disc_down(12, 8, 9)
    seeds = [(ellipse(8, 12, 0.7, 1.1), BLACK), (ellipse(12, 14, 0.7, 1.1), BLACK), (ellipse(16, 12, 0.7, 1.1), BLACK)]
    e.append(("西瓜", frames([(rind, GREEN), (flesh, RED)] + seeds, [(rind, GREEN), (flesh, (240, 70, 70))] + seeds), [80, 80]))
    # A football: black patches on white, cut by the ball's edge, turning.
    def football(turn):
        inside = disc(12, 12, 10.4)
        parts = [(inside, WHITE)]

        def pentagon(cx, cy, r, start):
            return poly([(cx + r * math.cos(math.radians(start + 72 * k)),
                          cy + r * math.sin(math.radians(start + 72 * k))) for k in range(5)])
        parts.append((pentagon(12, 12, 4.2, -90 + turn), BLACK))
        for k in range(5):
            a = math.radians(-90 + turn + 72 * k)
            cx, cy = 12 + 10 * math.cos(a), 12 + 10 * math.sin(a)
            parts.append((both(inside, pentagon(cx, cy, 4, 90 + turn + 72 * k)), BLACK))
            parts.append((seg(12 + 4.2 * math.cos(a), 12 + 4.2 * math.sin(a), 12 + 6.4 * math.cos(a),
                              12 + 6.4 * math.sin(a), 0.9), (90, 90, 90)))
        parts.append((ring(12, 12, 10.4, 1.2), BLACK))
        return parts
    e.append(("足球", frames(football(0), football(36)), [25, 25]))
    env = [(rect(2.5, 6, 21.5, 19), WHITE), (seg(2.5, 6, 21.5, 6, 1), GREY), (seg(2.5, 19, 21.5, 19, 1), GREY),
           (seg(2.5, 6, 2.5, 19, 1), GREY), (seg(21.5, 6, 21.5, 19, 1), GREY)]
    e.append(("信封", frames(env + [(seg(2.5, 6, 12, 13, 1), GREY), (seg(21.5, 6, 12, 13, 1), GREY)],
                             env + [(seg(2.5, 6, 12, 13, 1), GREY), (seg(21.5, 6, 12, 13, 1), GREY), (heart(12, 14.5, 2.2), RED)]),
              [60, 60]))
    # An alarm clock at ten past ten, its second hand going round.
    def hand(a, length, width, colour):
        return (seg(12, 12.5, 12 + length * math.cos(math.radians(a)), 12.5 + length * math.sin(math.radians(a)), width),
                colour)
    dial = [(seg(5, 5.5, 2.5, 3, 2.6), (200, 60, 60)), (seg(19, 5.5, 21.5, 3, 2.6), (200, 60, 60)),
            (seg(6, 19.5, 4, 22.5, 1.6), GREY), (seg(18, 19.5, 20, 22.5, 1.6), GREY),
            (disc(12, 12.5, 9.6), (200, 60, 60)), (disc(12, 12.5, 8), WHITE)]
    ticks = [(seg(12 + 6.2 * math.cos(math.radians(a)), 12.5 + 6.2 * math.sin(math.radians(a)),
                  12 + 7.4 * math.cos(math.radians(a)), 12.5 + 7.4 * math.sin(math.radians(a)), 1), GREY)
             for a in range(0, 360, 90)]
    hands = [hand(-150, 4.2, 1.6, BLACK), hand(-30, 6, 1.2, BLACK)]
    e.append(("时钟", [dial + ticks + hands + [hand(a, 6.4, 0.7, RED), (disc(12, 12.5, 1.1), BLACK)]
                       for a in range(45, 405, 90)], [50, 50, 50, 50]))
    bomb = [(disc(11, 14, 8), BLACK), (rect(13, 4.5, 17, 7.5), GREY), (arc(19, 5, 2.5, 1, 180, 300), BROWN),
            (disc(8, 11, 1.5), (120, 120, 120))]
    e.append(("炸弹", frames(bomb + [(star(21, 2.5, 2.5, 1), ORANGE)], bomb + [(star(21, 2.5, 2.5, 1, 18), RED)]), [15, 15]))
    return e


# --- raster ----------------------------------------------------------------------------
def render(layers, scale=1):
    """RGBA pixels (list of rows of tuples) of one frame at `scale` pixels per
    unit, each averaged from samples that lie SS to a unit in each direction
    (so a twice-size picture is drawn as finely, not resampled)."""
    samples = max(1, SS // scale)
    n = samples * samples
    out = []
    for py in range(SIZE * scale):
        row = []
        for px in range(SIZE * scale):
            r = g = b = a = 0.0
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) / scale
                    y = (py + (sy + 0.5) / samples) / scale
                    colour = None
                    for shape, c in layers:
                        if shape(x, y):
                            colour = c
                    if colour is not None:
                        r += colour[0]
                        g += colour[1]
                        b += colour[2]
                        a += 1
            if a:
                row.append((round(r / a), round(g / a), round(b / a), round(255 * a / n)))
            else:
                row.append((0, 0, 0, 0))
        out.append(row)
    return out


# GIF: one palette for every picture, a 6x7x6 colour cube (252 colours) plus
# transparency. Partly covered edge pixels are blended onto white, the
# background every picture of the set is shown on; pixels under half covered
# are transparent.
TRANSPARENT = 255


def palette():
    cols = []
    for r in range(6):
        for g in range(7):
            for b in range(6):
                cols.append((r * 51, round(g * 42.5), b * 51))
    while len(cols) < 256:
        cols.append((0, 0, 0))
    return cols


def index_of(r, g, b):
    return round(r / 51) * 42 + round(g / 42.5) * 6 + round(b / 51)


def gif_indices(pixels):
    out = []
    for row in pixels:
        for r, g, b, a in row:
            if a < 128:
                out.append(TRANSPARENT)
                continue
            k = a / 255
            out.append(index_of(r * k + 255 * (1 - k), g * k + 255 * (1 - k), b * k + 255 * (1 - k)))
    return out


def write_folder(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<data>"]
    for number, (name, layer_frames, delays) in enumerate(emoticons(), start=1):
        symbol = "e%02d" % number
        rendered = [render(layers) for layers in layer_frames]
        with open(os.path.join(out_dir, symbol + ".gif"), "wb") as f:
            f.write(gif_bytes(SIZE, SIZE, palette(), [gif_indices(p) for p in rendered], delays, TRANSPARENT))
        # The twin at twice the pixels, for screens of device pixel ratio 2.
        twice = [render(layers, 2) for layers in layer_frames]
        with open(os.path.join(out_dir, symbol + "@2x.gif"), "wb") as f:
            f.write(gif_bytes(2 * SIZE, 2 * SIZE, palette(), [gif_indices(p) for p in twice], delays, TRANSPARENT))
        with open(os.path.join(out_dir, symbol + ".png"), "wb") as f:
            f.write(png_bytes(SIZE, SIZE, [bytes(c for p in row for c in p) for row in rendered[0]]))
        lines.append("  <item pic=%s fix=%s name=%s symbol=%s textsymbol=%s/>" % (
            quoteattr(symbol + ".gif"), quoteattr(symbol + ".png"), quoteattr(name), quoteattr(symbol),
            quoteattr("[" + name + "]")))
    lines.append("</data>")
    with open(os.path.join(out_dir, "Emotion.xml"), "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def write(ctx):
    write_folder(os.path.join(ctx.program_root, "Emotions"))


def main(argv):
    if len(argv) != 2:
        print("usage: emotions.py OUT_DIR", file=sys.stderr)
        return 2
    write_folder(argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
