#!/bin/sh
# Records fontconfig's own answer to which characters two faces have glyphs
# for: the box font and the DejaVu Sans face that fontconfig picks, one line
# each, "family<TAB>font version<TAB>character set" (runs of hexadecimal code
# points as fc-query prints them). The font service's coverage tests read it.
#
#     scripts/oracle/record_font_coverage.sh > tests/data/fonts/coverage.tsv
set -eu
here=$(dirname "$0")
box="$here/../../tests/data/fonts/QzBox.ttf"
dejavu=$(fc-match -f '%{file}' 'DejaVu Sans')
for face in "$box" "$dejavu"; do
    fc-query --index=0 --format='%{family[0]}\t%{fontversion}\t%{charset}\n' "$face"
done
