"""Default reminder sounds of the Sound folder: short tones, 16-bit mono WAV."""

import math
import os
import struct
import wave

RATE = 22050

# Each sound: notes (frequency Hz, milliseconds).
SOUNDS = {
    "message": [(880, 90), (1175, 120)],
    "dialogue": [(660, 110), (880, 110), (1320, 160)],
    "online": [(523, 120), (784, 160)],
    "receivedfile": [(988, 80), (740, 80), (988, 140)],
    "transfer": [(587, 120), (740, 120), (587, 160)],
}


def tone(notes):
    samples = []
    for frequency, ms in notes:
        count = RATE * ms // 1000
        for i in range(count):
            envelope = min(1.0, i / 200.0, (count - i) / 400.0)
            samples.append(int(12000 * envelope * math.sin(2 * math.pi * frequency * i / RATE)))
    return struct.pack("<%dh" % len(samples), *samples)


def write(ctx):
    folder = os.path.join(ctx.program_root, "Sound")
    os.makedirs(folder, exist_ok=True)
    for name, notes in sorted(SOUNDS.items()):
        with wave.open(os.path.join(folder, name + ".wav"), "wb") as out:
            out.setnchannels(1)
            out.setsampwidth(2)
            out.setframerate(RATE)
            out.writeframes(tone(notes))
