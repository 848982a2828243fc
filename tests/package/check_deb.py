#!/usr/bin/env python3
"""Makes the Debian packages of the built library with cpack, checks that
every package they depend on is a Debian package, unpacks them into a
scratch root, builds the consumer program against that root through the
CMake package and runs it, and asks each unpacked tool for its usage."""

import argparse
import os
import re
import shutil
import subprocess
import sys

import check_package as cp


def depends_of(deb):
    """The package names of a .deb's Depends field (alternatives and version
    constraints taken apart)."""
    field = cp.run(["dpkg-deb", "-f", deb, "Depends"]).strip()
    names = []
    for item in re.split(r"[,|]", field):
        item = re.sub(r"\(.*?\)|\[.*?\]", "", item).strip()
        if item:
            names.append(item.split(":")[0])
    return names


def is_debian_package(name):
    for cmd in (["dpkg-query", "-W", "-f=${Status}", name], ["apt-cache", "show", name]):
        done = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        if done.returncode == 0 and done.stdout.strip():
            return True
    return False


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True, help="the library's build folder")
    ap.add_argument("--cpack", required=True)
    ap.add_argument("--cmake", required=True)
    ap.add_argument("--cxx", required=True)
    ap.add_argument("--launcher", default="")
    ap.add_argument("--keep", action="store_true")
    args = ap.parse_args()
    here = os.path.dirname(os.path.abspath(__file__))
    def check(work, problems):
        out = os.path.join(work, "debs")
        # gzip at its fastest: the archives of a test build are large, and
        # what is checked is what the packages hold.
        cp.run([args.cpack, "-G", "DEB", "-B", out, "--config", os.path.join(args.build, "CPackConfig.cmake"),
                "-D", "CPACK_DEBIAN_COMPRESSION_TYPE=gzip", "-D", "CPACK_THREADS=0"])
        debs = sorted(os.path.join(out, f) for f in os.listdir(out) if f.endswith(".deb"))
        names = {cp.run(["dpkg-deb", "-f", d, "Package"]).strip(): d for d in debs}
        for wanted in ("libqzhtml-dev", "qzhtml-tools"):
            if wanted not in names:
                problems.append(f"no package {wanted} was made (made: {sorted(names)})")
        root = os.path.join(work, "root")
        for name, deb in names.items():
            deps = depends_of(deb)
            if not deps:
                problems.append(f"{name} depends on nothing")
            for dep in deps:
                if not is_debian_package(dep):
                    problems.append(f"{name} depends on {dep}, which is no Debian package")
            cp.run(["dpkg-deb", "-x", deb, root])
        prefix = os.path.join(root, "usr")
        problems += cp.check_tools(prefix)

        consumer = os.path.join(work, "consumer")
        shutil.copytree(os.path.join(here, "consumer"), consumer)
        build = os.path.join(work, "consumer-build")
        cp.configure_with_cmake(args.cmake, consumer, build, args.cxx, args.launcher, f"-DCMAKE_PREFIX_PATH={prefix}")
        cp.run([args.cmake, "--build", build])
        env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
        shot = os.path.join(work, "out")
        os.mkdir(shot)
        problems += cp.run_consumer(os.path.join(build, "qzconsumer"), os.path.join(consumer, "page.html"),
                                    shot, 640, 480, env)

    return cp.in_scratch("qz-deb-", args.keep, check)

if __name__ == "__main__":
    sys.exit(main())
