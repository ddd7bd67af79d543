#!/usr/bin/env bash
# Fetches the Poppins family (SIL Open Font License 1.1) from the npm registry
# and writes the eighteen TrueType files and the licence text to resources/fonts/.
# The package ships the upstream TTFs unchanged (typographic family "Poppins"),
# so no conversion is needed; each file is checked with fontTools before it is
# copied. Needs npm and Debian's python3-fonttools.
# Usage: resources/tools/fetch-poppins.sh
set -euo pipefail

PKG="@expo-google-fonts/poppins@0.4.1"
PY=/usr/bin/python3

root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/fonts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$work" && npm pack --silent "$PKG" >/dev/null && tar xzf ./*.tgz)
src="$work/package"

# package folder/file stem -> style name used in our file names
styles=(
  100Thin:Thin                     100Thin_Italic:ThinItalic
  200ExtraLight:ExtraLight         200ExtraLight_Italic:ExtraLightItalic
  300Light:Light                   300Light_Italic:LightItalic
  400Regular:Regular               400Regular_Italic:Italic
  500Medium:Medium                 500Medium_Italic:MediumItalic
  600SemiBold:SemiBold             600SemiBold_Italic:SemiBoldItalic
  700Bold:Bold                     700Bold_Italic:BoldItalic
  800ExtraBold:ExtraBold           800ExtraBold_Italic:ExtraBoldItalic
  900Black:Black                   900Black_Italic:BlackItalic
)

mkdir -p "$out"
for entry in "${styles[@]}"; do
  stem=${entry%%:*}
  style=${entry#*:}
  from="$src/$stem/Poppins_$stem.ttf"
  to="$out/Poppins-$style.ttf"
  # Refuse anything that is not a complete Poppins TrueType font of the expected style.
  "$PY" - "$from" "$style" <<'PYEOF'
import sys
from fontTools.ttLib import TTFont
path, style = sys.argv[1], sys.argv[2]
f = TTFont(path)
if f.flavor is not None or "glyf" not in f:
    sys.exit(f"{path}: not a plain TrueType font")
names = {r.nameID: r.toUnicode() for r in f["name"].names if r.platformID == 3}
family = names.get(16, names.get(1))
if family != "Poppins":
    sys.exit(f"{path}: family is {family!r}")
if names.get(6) != f"Poppins-{style}":
    sys.exit(f"{path}: PostScript name is {names.get(6)!r}")
cmap = f.getBestCmap()
missing = [c for c in range(0x20, 0x7f) if c not in cmap]
if missing:
    sys.exit(f"{path}: lacks ASCII code points {missing}")
PYEOF
  install -m 644 "$from" "$to"
done

install -m 644 "$src/LICENSE_FONT" "$out/OFL.txt"
grep -q "SIL Open Font License" "$out/OFL.txt"
echo "Poppins written to $out"
