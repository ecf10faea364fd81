#!/usr/bin/env python3
"""Writes the client's own artwork, sounds and desktop files.

    make_resources.py --out DIR

DIR/qrc/      compiled into the client (":/..."), listed in DIR/qrc/kwzkf_resources.qrc
DIR/program/  files of the program folder (Skins/, Sound/, Emotions/ ...)
DIR/share/    the desktop entry and the icons (XDG layout)

Every module in generators/ with a function write(ctx) is run, in name
order; see README.md for how to add one."""

import argparse
import importlib
import os
import shutil
import sys
from types import SimpleNamespace

HERE = os.path.dirname(os.path.abspath(__file__))


def write_qrc(qrc_root):
    files = []
    for folder, _, names in os.walk(qrc_root):
        for name in names:
            path = os.path.relpath(os.path.join(folder, name), qrc_root)
            if path != "kwzkf_resources.qrc":
                files.append(path.replace(os.sep, "/"))
    lines = ['<!DOCTYPE RCC><RCC version="1.0">', "<qresource>"]
    lines += ["    <file>%s</file>" % path for path in sorted(files)]
    lines += ["</qresource>", "</RCC>", ""]
    with open(os.path.join(qrc_root, "kwzkf_resources.qrc"), "w") as f:
        f.write("\n".join(lines))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    out = os.path.abspath(args.out)
    work = out + ".part"
    shutil.rmtree(work, ignore_errors=True)
    ctx = SimpleNamespace(qrc_root=os.path.join(work, "qrc"), program_root=os.path.join(work, "program"),
                          share_root=os.path.join(work, "share"))
    for root in (ctx.qrc_root, ctx.program_root, ctx.share_root):
        os.makedirs(root)
    sys.path.insert(0, HERE)
    names = sorted(n[:-3] for n in os.listdir(os.path.join(HERE, "generators"))
                   if n.endswith(".py") and not n.startswith("_"))
    for name in names:
        module = importlib.import_module("generators." + name)
        if hasattr(module, "write"):
            module.write(ctx)
    write_qrc(ctx.qrc_root)
    # Replaced whole, so a build never sees half a tree.
    shutil.rmtree(out, ignore_errors=True)
    os.rename(work, out)


if __name__ == "__main__":
    main()
