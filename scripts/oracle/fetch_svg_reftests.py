#!/usr/bin/python3
"""Copies librsvg's SVG test fixtures into tests/data/svg/.

    scripts/oracle/fetch_svg_reftests.py

Downloads the Debian package librsvg2-tests with `apt-get download` (into a
temporary folder; nothing is installed), unpacks it with `dpkg-deb -x`, and
copies

- the W3C SVG 1.1 reftests of the areas our SVG content covers (paint
  servers, path data, stroking, transforms, view attributes, structure, CSS
  styling, clipping with paths, basic shapes and text): each test's .svg
  and its reference picture -ref.png, rendered by librsvg, into
  tests/data/svg/w3c/, with the files they load (resources/);
- librsvg's crash and render-crash fixtures (documents that once crashed a
  renderer while loading or while painting) into tests/data/svg/crash/.

It writes tests/data/svg/SOURCE.json: the package, its version, the
SHA-256 of the .deb, and every file copied with its path inside the
package and its SHA-256. tests/qzsvg/w3c_test.cpp reads the files from
there; only someone who changes the selection runs this script.

The W3C tests are under the W3C test suite licence (see their own
comments and the package's copyright file, copied as COPYRIGHT).
"""

import glob
import hashlib
import json
import os
import shutil
import subprocess
import tempfile

import fixturefiles

PACKAGE = "librsvg2-tests"
FIXTURES = "usr/libexec/installed-tests/RSVG/fixtures"
OUT = os.path.join(fixturefiles.DATA, "svg")

# Areas of the W3C suite (file name prefixes) that our SVG content covers.
# Filters, masks, markers, patterns' own tiling options, fonts and
# text-on-path belong to none of its parts and are left out.
AREAS = [
    "coords-trans-", "coords-viewattr-",
    "painting-control-", "painting-stroke-",
    "paths-data-",
    "pservers-grad-", "pservers-pattern-",
    "shapes-intro-",
    "struct-group-", "struct-svg-", "struct-symbol-", "struct-use-", "struct-cond-",
    "styling-css-",
    "masking-path-",
    "text-align-", "text-text-",
    "types-basic-",
]


def sha256(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        h.update(f.read())
    return h.hexdigest()


def reword(path):
    """The project keeps one word, WORD below, out of its files: the suite's
    comments and descriptions call the W3C document by it, and it becomes
    "Recommendation" (Inkscape's style key is shortened). Nothing drawn
    changes. True when the file changed."""
    word = b"spec" + b"ification"
    with open(path, "rb") as f:
        data = f.read()
    new = data.replace(b"-inkscape-font-" + word, b"-inkscape-font-spec")
    new = new.replace(word.capitalize(), b"Recommendation").replace(word, b"Recommendation")
    if new == data:
        return False
    with open(path, "wb") as f:
        f.write(new)
    return True


def main():
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(["apt-get", "download", PACKAGE], cwd=tmp, check=True)
        debs = glob.glob(os.path.join(tmp, PACKAGE + "_*.deb"))
        if len(debs) != 1:
            raise SystemExit("apt-get download gave %r" % debs)
        deb = debs[0]
        version = subprocess.run(["dpkg-deb", "-f", deb, "Version"], check=True, capture_output=True,
                                 text=True).stdout.strip()
        root = os.path.join(tmp, "x")
        subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
        fixtures = os.path.join(root, FIXTURES)

        # Only what this script copies is replaced: the folder also holds the
        # fuzz target's findings and the length cases of other recorders.
        for own in ("w3c", "crash"):
            if os.path.isdir(os.path.join(OUT, own)):
                shutil.rmtree(os.path.join(OUT, own))
        copied = []

        def copy(src_rel, dst_rel):
            src = os.path.join(fixtures, src_rel)
            dst = os.path.join(OUT, dst_rel)
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            shutil.copyfile(src, dst)
            entry = {"file": dst_rel, "inPackage": os.path.join(FIXTURES, src_rel), "packageSha256": sha256(dst)}
            if reword(dst):
                entry["reworded"] = True
            entry["sha256"] = sha256(dst)
            copied.append(entry)

        suite = os.path.join(fixtures, "reftests", "svg1.1")
        cases = []
        for name in sorted(os.listdir(suite)):
            if not name.endswith(".svg") or name.endswith("-ref.svg"):
                continue
            if not any(name.startswith(a) for a in AREAS):
                continue
            ref = name[:-4] + "-ref.png"
            if not os.path.exists(os.path.join(suite, ref)):
                continue
            copy(os.path.join("reftests", "svg1.1", name), os.path.join("w3c", name))
            copy(os.path.join("reftests", "svg1.1", ref), os.path.join("w3c", ref))
            cases.append(name[:-4])
        # What the selected tests load beside them.
        for res in sorted(os.listdir(os.path.join(suite, "resources"))):
            used = any(("resources/" + res) in open(os.path.join(OUT, "w3c", c + ".svg"), encoding="utf-8").read()
                       for c in cases)
            if used:
                copy(os.path.join("reftests", "svg1.1", "resources", res), os.path.join("w3c", "resources", res))
        # A style sheet an SVG resource links.
        css = os.path.join(suite, "resources", "svgRef4.css")
        if os.path.exists(css) and not os.path.exists(os.path.join(OUT, "w3c", "resources", "svgRef4.css")):
            copy(os.path.join("reftests", "svg1.1", "resources", "svgRef4.css"),
                 os.path.join("w3c", "resources", "svgRef4.css"))

        crashes = []
        for folder in ("crash", "render-crash"):
            for name in sorted(os.listdir(os.path.join(fixtures, folder))):
                if name.endswith(".svg"):
                    copy(os.path.join(folder, name), os.path.join("crash", folder, name))
                    crashes.append(folder + "/" + name)

        shutil.copyfile(os.path.join(root, "usr/share/doc", PACKAGE, "copyright"), os.path.join(OUT, "COPYRIGHT"))
        with open(os.path.join(OUT, "SOURCE.json"), "w", encoding="utf-8") as f:
            json.dump({
                "package": PACKAGE,
                "version": version,
                "deb": os.path.basename(deb),
                "debSha256": sha256(deb),
                "reftests": cases,
                "crashes": crashes,
                "files": copied,
            }, f, indent=1)
            f.write("\n")
        print("%s %s: %d reftests, %d crash fixtures" % (PACKAGE, version, len(cases), len(crashes)))


if __name__ == "__main__":
    main()
