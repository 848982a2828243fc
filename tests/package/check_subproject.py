#!/usr/bin/env python3
"""Builds a program of another project that takes the library's source tree
into its own build, first by add_subdirectory, then by FetchContent from the
local folder, and runs it on a page.

Fails when the tree does not configure as a subproject, when it defines its
tests or programs without being asked, when its compile options reach the
including project's own targets, or when the program does not build or run.

Both ways are configured in one build folder, one after the other: the
library's objects have the same commands both times, so the second build
links again without compiling the library twice."""

import argparse
import json
import os
import shutil
import sys

import check_package as cp


def own_compile_problems(build):
    """The including project's own source must be compiled with its own
    options only."""
    with open(os.path.join(build, "compile_commands.json")) as f:
        commands = json.load(f)
    mine = [c for c in commands if c["file"].endswith("subconsumer.cpp")]
    if not mine:
        return ["the consumer's source is not in compile_commands.json"]
    problems = []
    for leaked in ("-ffile-prefix-map", "-fsanitize", "-Wall"):
        if leaked in mine[0]["command"]:
            problems.append(f"the library's option {leaked} reaches the including project's target")
    return problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--source", required=True, help="the library's source folder")
    ap.add_argument("--cmake", required=True)
    ap.add_argument("--cxx", required=True)
    ap.add_argument("--cc", required=True)
    ap.add_argument("--launcher", default="", help="compiler launcher of the library's build, if any")
    ap.add_argument("--keep", action="store_true")
    args = ap.parse_args()
    here = os.path.dirname(os.path.abspath(__file__))
    source = os.path.realpath(args.source)
    def check(work, problems):
        consumer = os.path.join(work, "consumer")
        shutil.copytree(os.path.join(here, "subproject"), consumer)
        page = os.path.join(here, "consumer", "page.html")
        build = os.path.join(work, "build")
        for take in ("subdirectory", "fetchcontent"):
            options = [f"-DQZHTML_SOURCE={source}", f"-DQZ_TAKE={take}", f"-DCMAKE_C_COMPILER={args.cc}",
                       "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"]
            if args.launcher:
                options.append(f"-DCMAKE_C_COMPILER_LAUNCHER={args.launcher}")
            cp.configure_with_cmake(args.cmake, consumer, build, args.cxx, args.launcher, *options)
            cp.run([args.cmake, "--build", build, "--target", "qzsubconsumer"])
            problems += [f"{take}: {p}" for p in own_compile_problems(build)]
            text = cp.run([os.path.join(build, "qzsubconsumer"), page])
            for words in ("Order 1001", "Pencils"):
                if words not in text:
                    problems.append(f"{take}: the page's text lacks {words!r}: {text[:200]!r}")

    return cp.in_scratch("qz-subproject-", args.keep, check)

if __name__ == "__main__":
    sys.exit(main())
