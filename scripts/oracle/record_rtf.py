#!/usr/bin/python3
"""Records unrtf's reading of real RTF files as fixtures for the RTF reader.

The RTF files are written by LibreOffice (headless) from the HTML sources in
tests/data/rtf/sources/, so that nobody here wrote them; each one is then read
by `unrtf --html` and what it keeps is stored beside it as <case>.json:

  words       the text, word by word, in order
  paragraphs  the text of each paragraph (table cells and list items too)
  bold        the words set in bold, in order
  italic      the words set in italic, in order
  cells       the text of each non-empty table cell, in order
  markers     list markers unrtf writes as text ("1.", a bullet)

tests/editor/qzrtf/oracle_test.cpp reads the same features from our HTML and
compares.

tests/data/rtf/wordpad/ holds RTF as WordPad writes it: lists.rtf, written
by hand as WordPad writes paragraph numbering ("pn" groups),
and pictures.rtf, made here from LibreOffice's metafiles and bitmap of
tests/data/metafiles/ (one picture each: EMF, WMF, device-independent
bitmap, PNG with a WMF fallback). Each is read by unrtf as above, with the
markers it writes ("a)", "II." too), and by LibreOffice (RTF to HTML):

  images      width and height of each picture LibreOffice writes, in order

Run from the repository (developers only; CI reads the fixtures):

    apt-get install -y unrtf libreoffice-writer-nogui
    scripts/oracle/record_rtf.py            # sources -> .rtf -> .json
    scripts/oracle/record_rtf.py --keep-rtf # only re-read the committed .rtf
"""

import html
import html.parser
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SOURCES = os.path.join(ROOT, "tests", "data", "rtf", "sources")
CASES = os.path.join(ROOT, "tests", "data", "rtf", "cases")
WORDPAD = os.path.join(ROOT, "tests", "data", "rtf", "wordpad")
METAFILES = os.path.join(ROOT, "tests", "data", "metafiles")

MARKER = re.compile(r"^\s*(\u2022|\d+\.|[a-z]\.|[ivx]+\.)[\s\u00a0]+")
# WordPad's markers end in "." or ")", in either case.
WORDPAD_MARKER = re.compile(r"^\s*(\u2022|\d+[.)]|[a-zA-Z][.)]|[ivxIVX]+[.)])[\s\u00a0]+")


def words(text):
    return text.replace("\u00a0", " ").split()


class UnrtfReader(html.parser.HTMLParser):
    """Collects the features from unrtf's HTML."""

    BREAKS = {"br", "p", "div", "center", "table", "tr", "td", "h1", "h2", "h3", "h4", "h5", "h6", "li", "ul", "ol"}

    def __init__(self, marker=MARKER):
        super().__init__(convert_charrefs=True)
        self.marker = marker
        self.in_body = False
        self.bold = 0
        self.italic = 0
        self.cell = None
        self.para = []
        self.out = {"words": [], "paragraphs": [], "bold": [], "italic": [], "cells": [], "markers": []}

    def flush(self):
        text = " ".join(words("".join(self.para)))
        self.para = []
        if not text:
            return
        m = self.marker.match(text)
        if m:
            self.out["markers"].append(m.group(1))
            text = text[m.end():]
        self.out["paragraphs"].append(text)
        self.out["words"].extend(words(text))

    def handle_starttag(self, tag, attrs):
        if tag == "body":
            self.in_body = True
        if tag in self.BREAKS:
            self.flush()
        if tag == "td":
            self.cell = []
        if tag in ("b", "strong"):
            self.bold += 1
        if tag in ("i", "em"):
            self.italic += 1

    def handle_endtag(self, tag):
        if tag in self.BREAKS:
            self.flush()
        if tag == "td" and self.cell is not None:
            text = " ".join(words("".join(self.cell)))
            if text:
                self.out["cells"].append(text)
            self.cell = None
        if tag in ("b", "strong"):
            self.bold -= 1
        if tag in ("i", "em"):
            self.italic -= 1

    def handle_data(self, data):
        if not self.in_body:
            return
        self.para.append(data)
        if self.cell is not None:
            self.cell.append(data)
        w = words(data)
        if self.bold > 0:
            self.out["bold"].extend(w)
        if self.italic > 0:
            self.out["italic"].extend(w)


def to_rtf(sources, out_dir):
    profile = tempfile.mkdtemp(prefix="lo-profile-")
    try:
        subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://" + profile,
                        "--infilter=HTML (StarWriter)", "--convert-to", "rtf", "--outdir", out_dir] + sources,
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def hex_lines(data):
    h = data.hex()
    return "\r\n".join(h[i:i + 128] for i in range(0, len(h), 128))


def make_pictures_rtf():
    with open(os.path.join(METAFILES, "shapes.emf"), "rb") as f:
        emf = f.read()
    with open(os.path.join(METAFILES, "shapes.wmf"), "rb") as f:
        wmf = f.read()[22:]  # RTF carries the metafile without its placeable header
    with open(os.path.join(METAFILES, "shapes.bmp"), "rb") as f:
        dib = f.read()[14:]  # and the bitmap without its file header
    with open(os.path.join(METAFILES, "shapes.png"), "rb") as f:
        png = f.read()
    size = r"\picwgoal3000\pichgoal1800 "
    lines = [
        r"{\rtf1\ansi\ansicpg1252\deff0\nouicompat\deflang1033{\fonttbl{\f0\fnil\fcharset0 Calibri;}}",
        r"\viewkind4\uc1\pard\sa200\sl276\slmult1\f0\fs22\lang9 An enhanced metafile:\par",
        r"{\pict\emfblip\picw5292\pich3175" + size + hex_lines(emf) + r"}\par",
        r"A Windows metafile:\par",
        r"{\pict\wmetafile8\picw5292\pich3175" + size + hex_lines(wmf) + r"}\par",
        r"A bitmap:\par",
        r"{\pict\dibitmap0\picw201\pich121\picwgoal3015\pichgoal1815 " + hex_lines(dib) + r"}\par",
        r"A PNG with its metafile fallback:\par",
        r"{\*\shppict{\pict\pngblip\picw200\pich120" + size + hex_lines(png) + r"}}"
        + r"{\nonshppict{\pict\wmetafile8\picw5292\pich3175" + size + hex_lines(wmf) + r"}}\par",
        r"The end.\par",
        "}",
    ]
    with open(os.path.join(WORDPAD, "pictures.rtf"), "w", newline="") as f:
        f.write("\r\n".join(lines) + "\r\n")


def libreoffice_images(path):
    """Width and height of each picture in LibreOffice's HTML of the file."""
    out = tempfile.mkdtemp(prefix="lo-html-")
    profile = tempfile.mkdtemp(prefix="lo-profile-")
    try:
        subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://" + profile,
                        "--convert-to", "html:HTML (StarWriter)", "--outdir", out, path],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
        name = os.path.splitext(os.path.basename(path))[0] + ".html"
        with open(os.path.join(out, name), encoding="utf-8", errors="replace") as f:
            text = f.read()
    finally:
        shutil.rmtree(out, ignore_errors=True)
        shutil.rmtree(profile, ignore_errors=True)
    images = []
    for tag in re.findall(r"<img[^>]*>", text):
        w = re.search(r'width="(\d+)"', tag)
        h = re.search(r'height="(\d+)"', tag)
        images.append(f"{w.group(1) if w else 0}x{h.group(1) if h else 0}")
    return images


def record_wordpad():
    make_pictures_rtf()
    for name in sorted(f for f in os.listdir(WORDPAD) if f.endswith(".rtf")):
        path = os.path.join(WORDPAD, name)
        # unrtf writes the pictures it meets into the current folder.
        scratch = tempfile.mkdtemp(prefix="unrtf-")
        try:
            result = subprocess.run(["unrtf", "--html", path], check=True, capture_output=True, cwd=scratch)
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
        reader = UnrtfReader(WORDPAD_MARKER)
        reader.feed(result.stdout.decode("utf-8", "replace"))
        reader.flush()
        fixture = dict(reader.out)
        fixture["images"] = libreoffice_images(path)
        with open(path[:-4] + ".json", "w", encoding="utf-8") as f:
            json.dump(fixture, f, ensure_ascii=False, indent=1)
            f.write("\n")
        print(name, len(fixture["words"]), "words", len(fixture["images"]), "images")


def main():
    os.makedirs(CASES, exist_ok=True)
    if "--keep-rtf" not in sys.argv:
        sources = sorted(os.path.join(SOURCES, f) for f in os.listdir(SOURCES) if f.endswith(".html"))
        to_rtf(sources, CASES)
    for name in sorted(f for f in os.listdir(CASES) if f.endswith(".rtf")):
        path = os.path.join(CASES, name)
        result = subprocess.run(["unrtf", "--html", path], check=True, capture_output=True)
        reader = UnrtfReader()
        reader.feed(result.stdout.decode("utf-8", "replace"))
        reader.flush()
        fixture = dict(reader.out)
        fixture["unrtf"] = subprocess.run(["unrtf", "--version"], capture_output=True, text=True).stderr.strip().split("\n")[0] \
            or "unrtf"
        with open(path[:-4] + ".json", "w", encoding="utf-8") as f:
            json.dump(fixture, f, ensure_ascii=False, indent=1)
            f.write("\n")
        print(name, len(fixture["words"]), "words")
    record_wordpad()


if __name__ == "__main__":
    main()
