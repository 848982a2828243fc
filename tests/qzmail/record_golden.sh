#!/bin/sh
# Records what Python's email package reads from the golden message: run
# after the message itself changed (the test writes the message it built as
# golden.actual.eml in its build folder when it differs from golden.eml).
#   tests/qzmail/record_golden.sh [new golden.eml]
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
data="$here/../data/mail"
if [ $# -gt 0 ]; then cp "$1" "$data/golden.eml"; fi
python="$(dpkg-query -L python3-minimal | grep '/bin/python3$')" # Debian's own
"$python" "$here/read_mime.py" "$data/golden.eml" > "$data/golden.json"
