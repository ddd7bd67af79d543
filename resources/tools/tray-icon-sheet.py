#!/usr/bin/python3
"""Lays the tray icons of each state side by side on a dark and a light panel
(16, 22, 24, 32 px, then 2x: 32, 44, 48, 64 px) for docs/screenshots/tray-icons.png.

Usage: /usr/bin/python3 resources/tools/tray-icon-sheet.py resources/images OUT.png [ZOOM]
"""
import sys, os
from PIL import Image, ImageDraw
root = sys.argv[1]; out = sys.argv[2]; zoom = int(sys.argv[3]) if len(sys.argv) > 3 else 1
looks = ("signed-out", "signed-in", "connecting", "attention")
cols = [(16, 1), (22, 1), (24, 1), (32, 1), (32, 2), (44, 2), (48, 2), (64, 2)]
cell = 72
W = cell * len(cols); H = cell * len(looks) * 2
img = Image.new("RGBA", (W, H), (0, 0, 0, 255))
d = ImageDraw.Draw(img)
for bgi, bg in enumerate(((32, 34, 37, 255), (236, 236, 236, 255))):
    for li, look in enumerate(looks):
        y = (bgi * len(looks) + li) * cell
        d.rectangle([0, y, W, y + cell], fill=bg)
        for ci, (size, _) in enumerate(cols):
            ic = Image.open(os.path.join(root, "tray", "%s-%d.png" % (look, size)))
            img.alpha_composite(ic, (ci * cell + (cell - size) // 2, y + (cell - size) // 2))
if zoom > 1:
    img = img.resize((W * zoom, H * zoom), Image.NEAREST)
img.save(out)
