"""Small drawing kit for the client's artwork: an RGBA canvas with simple
shapes, written as PNG or (animated) GIF with the Python standard library
only. Deterministic: the same script writes the same bytes."""

import contextlib
import math
import struct
import zlib


def rgb(text, alpha=255):
    """'#rrggbb' -> (r, g, b, a)."""
    text = text.lstrip("#")
    return (int(text[0:2], 16), int(text[2:4], 16), int(text[4:6], 16), alpha)


TRANSPARENT = (0, 0, 0, 0)

# Pixels per unit of a new canvas. Drawings give their coordinates in units
# (the picture's size at 1x); a canvas made within drawing_scale(2) has twice
# the pixels and draws every shape, line and edge at that resolution, so a
# picture at 2x is drawn, not resampled.
_scale = [1]


@contextlib.contextmanager
def drawing_scale(scale):
    saved = _scale[0]
    _scale[0] = scale
    try:
        yield
    finally:
        _scale[0] = saved


def current_scale():
    return _scale[0]


class Canvas:
    """An RGBA picture of width x height units; `width`, `height` and
    `pixels` are in device pixels (units times `scale`). `put` works on
    pixels, every other method on units."""

    def __init__(self, width, height, fill=TRANSPARENT, scale=None):
        self.scale = scale or _scale[0]
        self.width = width * self.scale
        self.height = height * self.scale
        self.pixels = [list(fill) for _ in range(self.width * self.height)]

    def put(self, x, y, colour, coverage=1.0):
        if not (0 <= x < self.width and 0 <= y < self.height) or coverage <= 0:
            return
        px = self.pixels[y * self.width + x]
        a = colour[3] / 255.0 * min(coverage, 1.0)
        if a >= 1.0:
            px[:] = colour
            return
        # "over" compositing, straight alpha
        out_a = a + px[3] / 255.0 * (1 - a)
        if out_a <= 0:
            return
        for i in range(3):
            px[i] = int(round((colour[i] * a + px[i] * px[3] / 255.0 * (1 - a)) / out_a))
        px[3] = int(round(out_a * 255))

    def rect(self, x, y, w, h, colour):
        k = self.scale
        self._rect(x * k, y * k, w * k, h * k, colour)

    def _rect(self, x, y, w, h, colour):
        for yy in range(max(0, y), min(self.height, y + h)):
            for xx in range(max(0, x), min(self.width, x + w)):
                self.put(xx, yy, colour)

    def frame(self, x, y, w, h, colour, width=1):
        k = self.scale
        x, y, w, h, width = x * k, y * k, w * k, h * k, width * k
        self._rect(x, y, w, width, colour)
        self._rect(x, y + h - width, w, width, colour)
        self._rect(x, y, width, h, colour)
        self._rect(x + w - width, y, width, h, colour)

    def gradient(self, x, y, w, h, top, bottom):
        k = self.scale
        x, y, w, h = x * k, y * k, w * k, h * k
        for row in range(h):
            t = row / max(1, h - 1)
            c = tuple(int(round(top[i] + (bottom[i] - top[i]) * t)) for i in range(4))
            self._rect(x, y + row, w, 1, c)

    def round_rect(self, x, y, w, h, r, colour):
        """Filled rectangle with corners of radius r, edges anti-aliased."""
        k = self.scale
        x, y, w, h, r = x * k, y * k, w * k, h * k, r * k
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                cx = min(max(xx + 0.5, x + r), x + w - r)
                cy = min(max(yy + 0.5, y + r), y + h - r)
                d = math.hypot(xx + 0.5 - cx, yy + 0.5 - cy)
                self.put(xx, yy, colour, r + 0.5 - d if r > 0 else 1.0)

    def disc(self, cx, cy, r, colour):
        k = self.scale
        cx, cy, r = cx * k, cy * k, r * k
        for yy in range(int(cy - r - 1), int(cy + r + 2)):
            for xx in range(int(cx - r - 1), int(cx + r + 2)):
                d = math.hypot(xx + 0.5 - cx, yy + 0.5 - cy)
                self.put(xx, yy, colour, r + 0.5 - d)

    def ring(self, cx, cy, r, width, colour):
        k = self.scale
        cx, cy, r, width = cx * k, cy * k, r * k, width * k
        for yy in range(int(cy - r - 1), int(cy + r + 2)):
            for xx in range(int(cx - r - 1), int(cx + r + 2)):
                d = abs(math.hypot(xx + 0.5 - cx, yy + 0.5 - cy) - r)
                self.put(xx, yy, colour, width / 2.0 + 0.5 - d)

    def line(self, x0, y0, x1, y1, colour, width=1.0):
        """Anti-aliased thick segment (distance to the segment)."""
        k = self.scale
        x0, y0, x1, y1, width = x0 * k, y0 * k, x1 * k, y1 * k, width * k
        minx, maxx = int(min(x0, x1) - width - 1), int(max(x0, x1) + width + 2)
        miny, maxy = int(min(y0, y1) - width - 1), int(max(y0, y1) + width + 2)
        dx, dy = x1 - x0, y1 - y0
        length2 = dx * dx + dy * dy or 1e-9
        for yy in range(miny, maxy):
            for xx in range(minx, maxx):
                px, py = xx + 0.5, yy + 0.5
                t = max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / length2))
                d = math.hypot(px - (x0 + t * dx), py - (y0 + t * dy))
                self.put(xx, yy, colour, width / 2.0 + 0.5 - d)

    def polygon(self, points, colour):
        """Filled polygon (even-odd), 4x4 supersampled."""
        k = self.scale
        points = [(px * k, py * k) for px, py in points]
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        for yy in range(int(min(ys)), int(math.ceil(max(ys))) + 1):
            for xx in range(int(min(xs)), int(math.ceil(max(xs))) + 1):
                hits = 0
                for sy in range(4):
                    for sx in range(4):
                        if _inside(points, xx + (sx + 0.5) / 4, yy + (sy + 0.5) / 4):
                            hits += 1
                self.put(xx, yy, colour, hits / 16.0)

    def blit(self, other, x, y):
        if other.scale != self.scale:
            raise ValueError("blit of a canvas at scale %s onto one at %s" % (other.scale, self.scale))
        x, y = x * self.scale, y * self.scale
        for yy in range(other.height):
            for xx in range(other.width):
                c = other.pixels[yy * other.width + xx]
                if c[3]:
                    self.put(x + xx, y + yy, tuple(c))

    def png(self):
        return png_bytes(self.width, self.height,
                         [b"".join(bytes(px) for px in self.pixels[y * self.width:(y + 1) * self.width])
                          for y in range(self.height)])

    def save(self, path):
        with open(path, "wb") as f:
            f.write(self.png())


def _inside(points, x, y):
    inside = False
    n = len(points)
    for i in range(n):
        x0, y0 = points[i]
        x1, y1 = points[(i + 1) % n]
        if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
            inside = not inside
    return inside


def stack(canvases):
    """Canvases of one width stacked top to bottom (a state strip)."""
    scale = canvases[0].scale
    out = Canvas(max(c.width for c in canvases) // scale, sum(c.height for c in canvases) // scale, scale=scale)
    y = 0
    for c in canvases:
        out.blit(c, 0, y)
        y += c.height // scale
    return out


def png_bytes(width, height, rows):
    """PNG of 8-bit RGBA rows (bytes of 4 * width each)."""
    raw = b"".join(b"\x00" + row for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def gif_bytes(width, height, palette, frames, delays, transparent):
    """Looping animated GIF: a global palette of 256 (r, g, b), frames as
    lists of palette indices, delays in hundredths of a second."""
    out = bytearray(b"GIF89a" + struct.pack("<HHBBB", width, height, 0xF7, transparent, 0))
    for colour in palette:
        out += bytes(colour)
    out += b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    for indices, delay in zip(frames, delays):
        # Disposal "restore to background", so a transparent pixel never shows the last frame.
        out += b"\x21\xf9\x04" + struct.pack("<BHB", (2 << 2) | 1, delay, transparent) + b"\x00"
        out += b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0)
        out += lzw(indices)
    out += b"\x3b"
    return bytes(out)


def lzw(indices, min_size=8):
    """GIF's variable-length LZW of palette indices, with its data blocks."""
    clear, end = 1 << min_size, (1 << min_size) + 1
    bits = bytearray()
    acc = nacc = 0

    def emit(code, size):
        nonlocal acc, nacc
        acc |= code << nacc
        nacc += size
        while nacc >= 8:
            bits.append(acc & 0xFF)
            acc >>= 8
            nacc -= 8

    table = {}
    size = min_size + 1
    next_code = end + 1
    emit(clear, size)
    current = ()
    for i in indices:
        candidate = current + (i,)
        if not current or candidate in table:
            current = candidate
            continue
        emit(table[current] if len(current) > 1 else current[0], size)
        if next_code < 4096:
            table[candidate] = next_code
            if next_code == (1 << size) and size < 12:
                size += 1
            next_code += 1
        else:
            emit(clear, size)
            table = {}
            size = min_size + 1
            next_code = end + 1
        current = (i,)
    if current:
        emit(table[current] if len(current) > 1 else current[0], size)
    emit(end, size)
    if nacc:
        bits.append(acc & 0xFF)
    blocks = bytearray([min_size])
    for k in range(0, len(bits), 255):
        part = bits[k:k + 255]
        blocks.append(len(part))
        blocks += part
    blocks.append(0)
    return bytes(blocks)


def save_gif(path, frames, delay_cs=10):
    """Animated GIF of same-sized canvases; fully transparent pixels stay
    transparent, the rest is reduced to a 6x6x6 colour cube."""
    def index(px):
        if px[3] < 128:
            return 216
        return (px[0] * 6 // 256) * 36 + (px[1] * 6 // 256) * 6 + px[2] * 6 // 256

    palette = [(i // 36 * 51, i // 6 % 6 * 51, i % 6 * 51) if i < 216 else (0, 0, 0) for i in range(256)]
    with open(path, "wb") as f:
        f.write(gif_bytes(frames[0].width, frames[0].height, palette,
                          [[index(px) for px in frame.pixels] for frame in frames], [delay_cs] * len(frames), 216))
