#!/usr/bin/env python3
"""Writes seed inputs for the wire fuzz targets from the simulated service's
own encoders, so that fuzzing starts from well-formed items, packages and
commands. Usage: scripts/make_fuzz_seeds.py [fuzz/corpus]"""

import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests"))

from service import wire, world  # noqa: E402


def write(folder: str, name: str, data: bytes) -> None:
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main() -> None:
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "fuzz", "corpus")
    items = [
        wire.Param.of_int(-7),
        wire.Param.of_int64(1 << 40),
        wire.Param.of_text("访客 visitor"),
        wire.Param(wire.ParamType.BOOL, b"\x01"),
        wire.ContactKey(1, 4711).to_param(),
    ]
    items.append(wire.Param.of_list(items[:3]))
    for i, item in enumerate(items):
        write(os.path.join(out, "fuzz_tlv"), f"item{i}", item.encode())
    package = wire.Package(type=8, sequence=5, params=list(items))
    write(os.path.join(out, "fuzz_package"), "package", package.encode())
    write(os.path.join(out, "fuzz_package"), "empty", wire.Package(type=1).encode())
    for cls in wire.all_command_classes():
        command = cls()
        write(os.path.join(out, "fuzz_command"), cls.TAG.lower(), command.encode())
    line = world.chat_message_xml("你好 <b>&\"'")
    record = ('<?xml version="1.0" encoding="utf-8" ?>\n<messagelist>\n'
              '    <message from="70002" fromtype="1" fromname="访客" to="5001" totype="0" toname="Bob" '
              'sendtime="1700000001" messagetype="1">\n        ' + line + '\n    </message>\n'
              '    <message from="5001" fromtype="0" fromname="Bob" to="70002" totype="1" toname="访客" '
              'sendtime="1700000002" messagetype="3">\n        <m type="0" t="  ok" f="Tahoma" w="400" h="9" '
              'c="ff8000" cs="1" b="1"><f p="0" c="/wx" b="1" /><f p="1" c="pic.png" /></m>\n    </message>\n'
              '</messagelist>\n')
    write(os.path.join(out, "fuzz_chat_record"), "record", b"\x00" + record.encode())
    write(os.path.join(out, "fuzz_chat_record"), "line", b"\x01" + line.encode())
    write(os.path.join(out, "fuzz_chat_record"), "file_notice",
          b"\x01" + b'<savefile type="2" path="C:\\a.txt" size="12"/>')
    write(os.path.join(out, "fuzz_text"), "cipher", b"3FsQ1oVqkZr0bNhb8xg")
    write(os.path.join(out, "fuzz_text"), "base64", b"5L2g5aW9IHdvcmxk")


if __name__ == "__main__":
    main()
