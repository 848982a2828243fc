#!/usr/bin/python3
"""Records what engines nobody here wrote make of the report symbols.

zint (Debian `zint`) encodes each barcode case; its `--dump` rows become
rows of modules ("1" dark, trailing light modules dropped) and its SVG's
text line the human-readable text: tests/data/reports/symbols/zint_barcodes.txt.
qrencode (Debian `qrencode`) encodes each QR case at a fixed version and
level (it picks the mask itself, which the tests read from the format
bits); its ASCII output becomes rows of "1" (dark) and "0":
tests/data/reports/symbols/qrencode.txt.

Both files hold one case a line, fields separated by tabs (a tab or a
backslash inside a text written as \\t and \\\\), rows separated by ",";
lines starting with "#" are comments. Run from the repository as
scripts/oracle/record_symbols.py; the tests read the files and need neither
tool.
"""
import os
import re
import subprocess

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "tests", "data", "reports", "symbols")

# kind, code as our generator takes it, checksum, bar ratio, zint arguments
BARCODES = [
    ("bkCode25interleaved", "1234567890", "none", 3, ["-b", "3", "-d", "1234567890"]),
    ("bkCode25interleaved", "123", "none", 3, ["-b", "3", "-d", "123"]),
    ("bkCode25industrial", "13579", "none", 3, ["-b", "7", "-d", "13579"]),
    ("bkCode25matrix", "24680", "none", 3, ["-b", "2", "-d", "24680"]),
    ("bkCode39", "CODE-39 $/+%.", "none", 2, ["-b", "8", "-d", "CODE-39 $/+%."]),
    ("bkCode39", "ABC123", "mod10", 2, ["-b", "8", "--vers=1", "-d", "ABC123"]),
    ("bkCode39Extended", "Hello, World!", "none", 2, ["-b", "9", "-d", "Hello, World!"]),
    ("bkCode39Extended", "a@b~", "mod10", 2, ["-b", "9", "--vers=1", "-d", "a@b~"]),
    ("bkCode128A", "HELLO\tWORLD", "mod10", 1.5, ["-b", "20", "--esc", "-d", "HELLO\\tWORLD"]),
    ("bkCode128B", "Hello world", "mod10", 1.5, ["-b", "20", "-d", "Hello world"]),
    ("bkCode128B", "a1b2c3", "mod10", 1.5, ["-b", "20", "-d", "a1b2c3"]),
    ("bkCode128C", "12345678", "mod10", 1.5, ["-b", "20", "-d", "12345678"]),
    ("bkCodeEAN128C", "0112345678901231", "none", 1.5,
     ["-b", "16", "--gs1nocheck", "-d", "[01]12345678901231"]),
    ("bkCode93", "CODE 93-X", "mod10", 1.5, ["-b", "25", "-d", "CODE 93-X"]),
    ("bkCode93Extended", "Code 93 ext!", "mod10", 1.5, ["-b", "25", "-d", "Code 93 ext!"]),
    ("bkCodeMSI", "1234567", "mod10", 1.5, ["-b", "47", "--vers=1", "-d", "1234567"]),
    ("bkCodeMSI", "80523", "mod10", 1.5, ["-b", "47", "--vers=1", "-d", "80523"]),
    ("bkCodeMSI", "123456", "mod10", 1.5, ["-b", "47", "--vers=1", "-d", "123456"]),
    ("bkCodePostNet", "123455", "none", 1.5, ["-b", "40", "-d", "12345"]),
    ("bkCodeCodabar", "A40156B", "none", 2, ["-b", "18", "-d", "A40156B"]),
    ("bkCodeCodabar", "C-$:/.+D", "none", 2, ["-b", "18", "-d", "C-$:/.+D"]),
    ("bkCodeEAN8", "5512345", "mod10", 2, ["-b", "13", "-d", "5512345"]),
    ("bkCodeEAN13", "400638133393", "mod10", 2, ["-b", "13", "-d", "400638133393"]),
    ("bkCodeEAN13", "9780201379624", "none", 2, ["-b", "14", "-d", "9780201379624"]),
    ("bkCodeUPC_A", "03600029145", "mod10", 2, ["-b", "34", "-d", "03600029145"]),
    ("bkCodeUPC_E0", "123456", "mod10", 2, ["-b", "37", "-d", "0123456"]),
    ("bkCodeUPC_E0", "654321", "mod10", 2, ["-b", "37", "-d", "0654321"]),
    ("bkCodeUPC_E1", "123453", "mod10", 2, ["-b", "37", "-d", "1123453"]),
    ("bkCodeUPC_Supp2", "12", "mod10", 2, ["-b", "13", "-d", "12"]),
    ("bkCodeUPC_Supp2", "07", "mod10", 2, ["-b", "13", "-d", "07"]),
    ("bkCodeUPC_Supp5", "52495", "mod10", 2, ["-b", "13", "-d", "52495"]),
    ("bkCodeUPC_Supp5", "90000", "mod10", 2, ["-b", "13", "-d", "90000"]),
]

# text, version, level, whether qrencode must keep to 8-bit mode. Each
# text is of one character class, the way our generator makes one segment
# per text; qrencode has no mask option, so the tests read the mask it chose
# from its format bits and encode ours with that mask.
QRCODES = [
    ("01234567", 1, "M", False),
    ("HELLO WORLD", 1, "Q", False),
    ("Hello, world!", 2, "L", True),
    ("https://example.org/a?b=c", 4, "H", True),
    ("1234567890" * 30, 10, "M", False),
    ("THE QUICK BROWN FOX $%*+-./: " * 20, 20, "Q", False),
    ("x" * 1200, 27, "L", True),
    ("y" * 2900, 40, "L", True),
    ("0" * 3000, 40, "H", False),
    ("Grüße aus Köln", 2, "M", True),
]


def runs(bits):
    out = []
    prev, n = None, 0
    for c in bits:
        if c == prev:
            n += 1
        else:
            if prev is not None:
                out.append(n)
            prev, n = c, 1
    out.append(n)
    return out


def zint_case(kind, code, check, ratio, args):
    dump = subprocess.run(["zint", "--dump"] + args, check=True, capture_output=True, text=True).stdout
    rows = []
    for line in dump.strip().split("\n"):
        bits = "".join(format(int(c, 16), "04b") for c in line.replace(" ", ""))
        rows.append(bits.rstrip("0"))
    svg = subprocess.run(["zint", "--direct", "--filetype=svg"] + args, check=True, capture_output=True,
                         text=True).stdout
    texts = [t.strip() for t in re.findall(r"<text[^>]*>(.*?)</text>", svg, re.S)]
    return {"kind": kind, "code": code, "check": check, "ratio": ratio, "zint": " ".join(args),
            "rows": [runs(r) for r in rows], "rowbits": rows, "text": " ".join(texts)}


def qrencode_case(text, version, level, eightbit):
    args = ["qrencode", "-t", "ASCII", "-m", "0", "-v", str(version), "-l", level] + (["-8"] if eightbit else [])
    out = subprocess.run(args + [text], check=True, capture_output=True, text=True).stdout
    rows = ["".join("1" if line[i] == "#" else "0" for i in range(0, len(line), 2))
            for line in out.rstrip("\n").split("\n")]
    assert len(rows) == 4 * version + 17, (text[:20], len(rows))
    return {"text": text, "version": version, "level": level, "rows": rows}


def esc(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t")


def main():
    os.makedirs(OUT, exist_ok=True)
    zint = subprocess.run(["zint", "--version"], capture_output=True, text=True).stdout.strip()
    with open(os.path.join(OUT, "zint_barcodes.txt"), "w") as f:
        f.write(f"# {zint}: kind, checksum, bar ratio, code, zint's text line, zint's rows of modules, zint's arguments\n")
        for c in map(lambda c: zint_case(*c), BARCODES):
            f.write("\t".join([c["kind"], c["check"], str(c["ratio"]), esc(c["code"]), esc(c["text"]),
                               ",".join(c["rowbits"]), c["zint"]]) + "\n")
    version = subprocess.run(["qrencode", "--version"], capture_output=True, text=True)
    engine = (version.stdout + version.stderr).split("\n")[0]
    with open(os.path.join(OUT, "qrencode.txt"), "w") as f:
        f.write(f"# {engine}: version, level, text, rows of modules (1 dark)\n")
        for c in map(lambda c: qrencode_case(*c), QRCODES):
            f.write("\t".join([str(c["version"]), c["level"], esc(c["text"]), ",".join(c["rows"])]) + "\n")


if __name__ == "__main__":
    main()
