"""Finding case files, reading their settings and writing fixtures; shared by
the geometry and paging recorders."""

import html.parser
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.normpath(os.path.join(HERE, "..", "..", "tests", "data"))


def find_cases(paths, default_root):
    """The case files (*.html) named or lying in the named folders; with no
    names, every case in every suite folder under default_root. Sorted, so
    runs and fixtures come out in one order."""
    if not paths:
        paths = [os.path.join(default_root, d) for d in sorted(os.listdir(default_root))
                 if os.path.isdir(os.path.join(default_root, d))]
    cases = []
    for path in paths:
        if os.path.isdir(path):
            cases += [os.path.join(path, f) for f in sorted(os.listdir(path)) if f.endswith(".html")]
        elif path.endswith(".html") and os.path.isfile(path):
            cases.append(path)
        else:
            raise SystemExit("not a case file or suite folder: %s" % path)
    return [os.path.abspath(c) for c in cases]


class _MetaReader(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.metas = {}

    def handle_starttag(self, tag, attrs):
        if tag == "meta":
            a = dict(attrs)
            name = (a.get("name") or "").lower()
            if name.startswith("qz-oracle-"):
                self.metas[name[len("qz-oracle-"):]] = a.get("content") or ""


def case_settings(case_file):
    """The case's own recorder settings: <meta name="qz-oracle-KEY"
    content="VALUE"> gives {KEY: VALUE}."""
    reader = _MetaReader()
    with open(case_file, encoding="utf-8") as f:
        reader.feed(f.read())
    return reader.metas


def parse_size(text, what):
    try:
        w, h = text.lower().split("x")
        size = int(w), int(h)
    except ValueError:
        raise SystemExit("%s: expected WIDTHxHEIGHT, found %r" % (what, text))
    if min(size) < 1:
        raise SystemExit("%s: sizes must be positive: %r" % (what, text))
    return size


def fixture_name(case_file, extension=".json"):
    return os.path.splitext(case_file)[0] + extension


def dumps(fixture):
    """JSON with one list entry a line, so that a changed number shows as
    one changed line in a diff."""
    def one(value):
        return json.dumps(value, ensure_ascii=False, separators=(", ", ": "))

    lines = ["{"]
    items = list(fixture.items())
    for k, (key, value) in enumerate(items):
        comma = "," if k + 1 < len(items) else ""
        if isinstance(value, list) and value:
            lines.append("  %s: [" % one(key))
            lines += ["    " + one(item) + ("," if i + 1 < len(value) else "") for i, item in enumerate(value)]
            lines.append("  ]" + comma)
        else:
            lines.append("  %s: %s%s" % (one(key), one(value), comma))
    lines.append("}")
    return "\n".join(lines) + "\n"


def write_or_check(path, text, check):
    """Writes the fixture, or with check compares it with the one on disk;
    False when they differ."""
    if not check:
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return True
    try:
        with open(path, encoding="utf-8") as f:
            old = f.read()
    except FileNotFoundError:
        print("missing: %s" % rel(path), file=sys.stderr)
        return False
    if _without_engine(old) != _without_engine(text):
        print("differs: %s" % rel(path), file=sys.stderr)
        return False
    return True


def _without_engine(text):
    # Another browser build that lays out alike is no difference.
    data = json.loads(text)
    data.pop("engine", None)
    return data


def rel(path):
    return os.path.relpath(path, os.path.join(DATA, "..", ".."))
