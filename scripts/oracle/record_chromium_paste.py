#!/usr/bin/python3
"""Records what a Chromium contenteditable page holds after it pastes what
qzedit copied: qzedit opens tests/data/clipboard/qzedit_copy.html, selects
all and copies (Ctrl+A, Ctrl+C) in a window on a virtual display; Chromium,
in a window on the same display, pastes into an empty editable block
(Ctrl+V sent through the DevTools protocol) and the block's HTML is read
back.

Run from the repository's top folder with the qzedit program to use:
    scripts/oracle/record_chromium_paste.py build/tools/qzedit/qzedit
needs chromium, xvfb-run, xdotool and xclip. Writes, in tests/data/clipboard/,
qzedit_offered.html (the text/html qzedit offered, which the window test
compares with what it offers now: when they differ, record again) and
chromium_pasted_qzedit.html (the editable block's HTML after the paste).
"""

import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chromium_pipe  # noqa: E402

OUT = "tests/data/clipboard"
EDITABLE = "<!DOCTYPE html><html><body><div id='ed' contenteditable style='min-height:100px'></div></body></html>"


def run(*args):
    return subprocess.run(args, check=True, capture_output=True).stdout


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: record_chromium_paste.py QZEDIT")
    qzedit = os.path.abspath(sys.argv[1])
    if "DISPLAY" not in os.environ:
        # The X clipboard needs a display; a headless Chromium has its own.
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", sys.executable] + sys.argv)
    work = tempfile.mkdtemp()
    page = os.path.join(work, "page.html")
    with open(os.path.join(OUT, "qzedit_copy.html"), "rb") as src, open(page, "wb") as dst:
        dst.write(src.read())
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0", GDK_BACKEND="x11", NO_AT_BRIDGE="1")
    editor = subprocess.Popen([qzedit, "-w", "500", "-h", "300", page], env=env)
    try:
        win = run("xdotool", "search", "--sync", "--name", "page.html - qzedit").split()[0].decode()
        time.sleep(1)
        run("xdotool", "windowfocus", "--sync", win, "key", "ctrl+a", "ctrl+c")
        time.sleep(1)
        offered = run("xclip", "-o", "-selection", "clipboard", "-t", "text/html")
        # Chromium shows its window on the display; the protocol still
        # goes over the pipe.
        chromium_pipe.FLAGS = [f for f in chromium_pipe.FLAGS if f != "--headless"]
        with open(os.path.join(work, "editable.html"), "w") as f:
            f.write(EDITABLE)
        with chromium_pipe.Browser() as browser:
            browser.load("file://" + os.path.join(work, "editable.html"), 800, 600)
            browser.page("Page.bringToFront")
            browser.evaluate("document.getElementById('ed').focus()")
            key = {"key": "v", "code": "KeyV", "windowsVirtualKeyCode": 86, "modifiers": 2}
            browser.page("Input.dispatchKeyEvent", dict(key, type="keyDown", commands=["paste"]))
            browser.page("Input.dispatchKeyEvent", dict(key, type="keyUp"))
            pasted = ""
            for _ in range(50):
                pasted = browser.evaluate("document.getElementById('ed').innerHTML")
                if pasted:
                    break
                time.sleep(0.2)
    finally:
        editor.kill()
        editor.wait()
    if not pasted:
        sys.exit("Chromium pasted nothing")
    with open(os.path.join(OUT, "qzedit_offered.html"), "wb") as f:
        f.write(offered)
    with open(os.path.join(OUT, "chromium_pasted_qzedit.html"), "w") as f:
        f.write(pasted + "\n")
    print("Chromium %s pasted %d characters" % (browser.version, len(pasted)))


if __name__ == "__main__":
    main()
