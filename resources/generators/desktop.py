"""The window icon and the desktop entry."""

import os

from generators.skins import app_icon

DESKTOP = """[Desktop Entry]
Type=Application
Name=KWZKF
Comment=Serve the visitors of your web sites in real time
Exec=KWZKF
Icon=kwzkf
Terminal=false
Categories=Network;Chat;InstantMessaging;
StartupWMClass=KWZKF
"""


def write(ctx):
    icons = os.path.join(ctx.share_root, "icons", "hicolor")
    for size in (32, 64, 128):
        folder = os.path.join(icons, "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        app_icon(size).save(os.path.join(folder, "kwzkf.png"))
    app_icon(64).save(os.path.join(ctx.qrc_root, "kwzkf.png"))
    apps = os.path.join(ctx.share_root, "applications")
    os.makedirs(apps, exist_ok=True)
    with open(os.path.join(apps, "kwzkf.desktop"), "w") as f:
        f.write(DESKTOP)
