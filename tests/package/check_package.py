#!/usr/bin/env python3
"""Installs the built library into a fresh prefix, moves the prefix (an
installed package must not depend on where it was put), checks what was
installed, then builds the consumer program outside the source tree twice,
through the CMake package and through pkg-config, and checks the PNG and SVG
each build writes.

Fails on a missing header or link dependency (the consumer does not build),
on a path into the source or build folder or the first prefix in an
installed file, and on output that is empty or not well formed."""

import argparse
import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib

def run(cmd, **kw):
    print("+", " ".join(shlex.quote(str(c)) for c in cmd), flush=True)
    done = subprocess.run([str(c) for c in cmd], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kw)
    if done.returncode != 0:
        sys.stdout.write(done.stdout)
        raise SystemExit(f"failed ({done.returncode}): {cmd[0]}")
    return done.stdout


def archive_members(data):
    """The members of a Unix ar archive, as byte strings."""
    if not data.startswith(b"!<arch>\n"):
        return []
    members, pos = [], 8
    while pos + 60 <= len(data):
        size = int(data[pos + 48 : pos + 58].decode().strip())
        members.append(data[pos + 60 : pos + 60 + size])
        pos += 60 + size + (size & 1)
    return members


def elf_debug_sections(obj):
    """The bytes of the .debug_* sections of one ELF file; nothing for
    anything but 64-bit little-endian ELF."""
    if not obj.startswith(b"\x7fELF") or obj[4] != 2 or obj[5] != 1:
        return []
    found = []
    shoff, = struct.unpack_from("<Q", obj, 0x28)
    shentsize, shnum, shstrndx = struct.unpack_from("<HHH", obj, 0x3A)
    headers = [struct.unpack_from("<IIQQQQ", obj, shoff + i * shentsize) for i in range(shnum)]
    names_at = headers[shstrndx][4]
    for name, kind, _, _, offset, size in headers:
        end = obj.index(b"\0", names_at + name)
        if obj[names_at + name : end].startswith(b".debug") and kind != 8:  # 8: no bits in the file
            found.append(obj[offset : offset + size])
    return found


def debug_sections(data):
    """The debug information of an archive's objects, or of a program."""
    if data.startswith(b"\x7fELF"):
        return b"\n".join(elf_debug_sections(data))
    return b"\n".join(b"\n".join(elf_debug_sections(obj)) for obj in archive_members(data))


def check_installed(prefix, forbidden, sanitized):
    """Every installed file: nothing of the tests, benchmarks or fuzzers, and
    no path into the folders the library was built from, archives included.
    A sanitizer build's archives are read through their debug information
    only: GCC writes the sanitizers' report locations with the path the
    compiler was given, which no prefix map changes, and such a build is for
    testing, never shipped."""
    problems = []
    files = []
    for root, dirs, names in os.walk(prefix):
        for d in dirs:
            if d in ("tests", "bench", "fuzz"):
                problems.append(f"installed folder {os.path.join(root, d)}")
        for n in names:
            files.append(os.path.join(root, n))
            if re.search(r"(_tests?\b|^bench_|^fuzz_)", n):
                problems.append(f"installed test or benchmark file {n}")
    for path in files:
        with open(path, "rb") as f:
            data = f.read()
        if sanitized and (path.endswith(".a") or data.startswith(b"\x7fELF")):
            data = debug_sections(data)
        for needle in forbidden:
            at = data.find(needle.encode())
            if at >= 0:
                end = min(i for i in (data.find(b"\n", at), data.find(b"\0", at), len(data)) if i >= 0)
                problems.append(f"{os.path.relpath(path, prefix)} names {data[at:end].decode(errors='replace')}")
    if not any(p.endswith(".h") for p in files):
        problems.append("no header was installed")
    return problems


# The programs the install puts into the prefix's program folder.
TOOLS = ("qzrender", "qzview", "qzedit", "rtf2html", "qzreport")


def check_tools(prefix):
    """Each installed tool answers --help with its usage and no error."""
    problems = []
    for tool in TOOLS:
        program = os.path.join(prefix, "bin", tool)
        if not os.access(program, os.X_OK):
            problems.append(f"{tool} was not installed")
            continue
        done = subprocess.run([program, "--help"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if done.returncode != 0 or not done.stdout.startswith("usage: " + tool):
            problems.append(f"{tool} --help exited {done.returncode} with {done.stdout[:80]!r}")
    return problems


def png_problems(path, width, height):
    """A PNG of the given size whose chunks and pixels decode, and whose
    pixels are not all of one colour."""
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(b"\x89PNG\r\n\x1a\n"):
        return ["not a PNG"]
    pos, idat, header, ended = 8, b"", None, False
    while pos < len(data):
        if pos + 8 > len(data):
            return ["a chunk is cut short"]
        (length,) = struct.unpack(">I", data[pos : pos + 4])
        kind = data[pos + 4 : pos + 8]
        body = data[pos + 8 : pos + 8 + length]
        crc = data[pos + 8 + length : pos + 12 + length]
        if len(body) != length or len(crc) != 4 or zlib.crc32(kind + body) != struct.unpack(">I", crc)[0]:
            return [f"chunk {kind!r} is damaged"]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            ended = True
        pos += 12 + length
    if header is None or not ended:
        return ["no IHDR or IEND chunk"]
    w, h, depth, colour, _, _, interlace = header
    if (w, h) != (width, height):
        return [f"size {w}x{h}, {width}x{height} expected"]
    channels = {0: 1, 2: 3, 4: 2, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace != 0:
        return [f"unexpected format (depth {depth}, colour type {colour}, interlace {interlace})"]
    raw = zlib.decompress(idat)
    stride = w * channels
    if len(raw) != h * (stride + 1):
        return ["the pixel data has the wrong length"]
    rows, prev = [], bytearray(stride)
    for y in range(h):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1 : (y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = prev[x]
            c = prev[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
            elif kind != 0:
                return [f"unknown filter {kind}"]
        rows.append(bytes(line))
        prev = line
    colours = {row[x : x + channels] for row in rows for x in range(0, stride, channels)}
    if len(colours) < 3:
        return ["the picture is blank"]
    return []


def svg_problems(path):
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError as e:
        return [f"not well formed: {e}"]
    if not root.tag.endswith("svg"):
        return [f"the root is {root.tag}, not svg"]
    texts = [t for t in root.iter() if t.tag.endswith("text") and "".join(t.itertext()).strip()]
    if not texts:
        return ["no text was written"]
    return []


def run_consumer(program, html, out_dir, width, height, env):
    png, svg = os.path.join(out_dir, "page.png"), os.path.join(out_dir, "page.svg")
    run([program, html, png, svg, width, height], env=env)
    problems = [f"{png}: {p}" for p in png_problems(png, width, height)]
    problems += [f"{svg}: {p}" for p in svg_problems(svg)]
    return problems


def in_scratch(prefix, keep, body):
    """Runs body(work, problems) in a new scratch folder, prints each problem
    it found and removes the folder (unless asked to keep it); the exit
    status."""
    work = tempfile.mkdtemp(prefix=prefix)
    problems = []
    try:
        body(work, problems)
    finally:
        for p in problems:
            print("FAIL:", p)
        if keep:
            print("kept:", work)
        else:
            shutil.rmtree(work, ignore_errors=True)
    return 1 if problems else 0


def configure_with_cmake(cmake, source, build, cxx, launcher, *options):
    """Configures a CMake project with the library's compiler (and launcher)."""
    configure = [cmake, "-S", source, "-B", build, "-G", "Ninja", f"-DCMAKE_CXX_COMPILER={cxx}", *options]
    if launcher:
        configure.append(f"-DCMAKE_CXX_COMPILER_LAUNCHER={launcher}")
    run(configure)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True, help="the library's build folder")
    ap.add_argument("--source", required=True, help="the library's source folder")
    ap.add_argument("--cmake", required=True)
    ap.add_argument("--pkg-config", required=True)
    ap.add_argument("--cxx", required=True)
    ap.add_argument("--libdir", default="lib", help="the install's library folder, relative to the prefix")
    ap.add_argument("--launcher", default="", help="compiler launcher of the library's build, if any")
    ap.add_argument("--sanitized", action="store_true", help="the library was built with a sanitizer")
    ap.add_argument("--keep", action="store_true", help="keep the temporary folder (to look into a failure)")
    args = ap.parse_args()
    here = os.path.dirname(os.path.abspath(__file__))
    source = os.path.realpath(args.source)
    build = os.path.realpath(args.build)

    def check(work, problems):
        staged = os.path.join(work, "staged")
        run([args.cmake, "--install", build, "--prefix", staged])
        prefix = os.path.join(work, "prefix")
        os.rename(staged, prefix)

        problems += check_installed(prefix, [source, build, staged], args.sanitized)
        problems += check_tools(prefix)

        # The consumer's sources are copied out, so that nothing can reach
        # into the source tree by a relative path.
        consumer = os.path.join(work, "consumer")
        shutil.copytree(os.path.join(here, "consumer"), consumer)
        html = os.path.join(consumer, "page.html")
        env = dict(os.environ)
        # fontconfig loses a few bytes parsing its configuration, whatever
        # the program does.
        supp = os.path.join(work, "lsan.supp")
        with open(supp, "w") as f:
            f.write("leak:libfontconfig.so\n")
        env["LSAN_OPTIONS"] = f"suppressions={supp}"
        env["ASAN_OPTIONS"] = "detect_leaks=1"

        # Through the CMake package.
        cmake_build = os.path.join(work, "cmake-build")
        configure_with_cmake(args.cmake, consumer, cmake_build, args.cxx, args.launcher, f"-DCMAKE_PREFIX_PATH={prefix}")
        run([args.cmake, "--build", cmake_build])
        out = os.path.join(work, "out-cmake")
        os.mkdir(out)
        problems += run_consumer(os.path.join(cmake_build, "qzconsumer"), html, out, 640, 480, env)

        # Through pkg-config, as a build without CMake does it.
        pc_env = dict(os.environ, PKG_CONFIG_PATH=os.path.join(prefix, args.libdir, "pkgconfig"))
        flags = shlex.split(run([args.pkg_config, "--cflags", "--libs", "qzhtml"], env=pc_env))
        program = os.path.join(work, "qzconsumer-pc")
        compile_cmd = ([args.launcher] if args.launcher else []) + [args.cxx, "-std=c++20"]
        run(compile_cmd + [os.path.join(consumer, "consumer.cpp"), "-o", program] + flags)
        out = os.path.join(work, "out-pkgconfig")
        os.mkdir(out)
        problems += run_consumer(program, html, out, 640, 480, env)

    return in_scratch("qz-package-", args.keep, check)


if __name__ == "__main__":
    sys.exit(main())
