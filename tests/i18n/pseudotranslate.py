#!/usr/bin/python3
"""Writes a pseudo-translation of a .ts file: every text accented and about
40% longer, so that a window shown under it reveals texts that are cut or
overlap, and English that never went through the translation system.

Usage: pseudotranslate.py SOURCE.ts OUTPUT.ts
Placeholders (%1, %n, %L1), mnemonics (&) and line breaks stay as they are;
the layout direction keeps left to right."""
import re
import sys
import xml.etree.ElementTree as ET

ACCENTS = str.maketrans(
    "AaCcEeIiNnOoSsUuYyZz",
    "ÅåÇçÉéÎîÑñÖöŠšÜüÝýŽž")
# %1, %L1, %n, %Ln and a mnemonic's "&" with its letter are never changed
TOKEN = re.compile(r"(%L?\d+|%L?n|&&|&.)")


def pseudo(text):
    if text == "QT_LAYOUT_DIRECTION":
        return "LTR"
    lines = []
    for line in text.split("\n"):
        parts = TOKEN.split(line)
        accented = "".join(p if TOKEN.fullmatch(p) else p.translate(ACCENTS) for p in parts)
        # The padding grows with the text: ~40% longer, at least two marks.
        pad = max(2, round(len(line) * 0.4))
        lines.append("[" + accented + " " + "·" * (pad - 3 if pad > 3 else 0) + "]" if line else line)
    return "\n".join(lines)


def main(source, output):
    tree = ET.parse(source)
    root = tree.getroot()
    root.set("language", "en_US")
    for message in root.iter("message"):
        src = message.find("source").text or ""
        translation = message.find("translation")
        translation.attrib.pop("type", None)
        forms = translation.findall("numerusform")
        if message.get("numerus") == "yes":
            for form in forms:
                translation.remove(form)
            # English plural rules: one form for 1, one for the rest
            for _ in range(2):
                ET.SubElement(translation, "numerusform").text = pseudo(src)
        else:
            translation.text = pseudo(src)
    tree.write(output, encoding="utf-8", xml_declaration=True)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
