#!/usr/bin/env python3
"""The package helper on a small tree of its own, laid out as the library's
is: units declared the usual way, one of them linking an outside library
checked in its own folder without GLOBAL, and a platform library that links
a windowing toolkit. Nothing names them to the helper; the test checks that
all are installed and exported, that the toolkit's library stays out of the
umbrella target and of qzhtml.pc and gets a pkg-config file of its own, and
that a program finds the package and links both targets.

The outside modules are pkg-config files written by the test, so no toolkit
needs to be installed."""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

FILES = {
    "CMakeLists.txt": """cmake_minimum_required(VERSION 3.25)
project(QzHtml VERSION 0.1.0 LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 20)
include(@CMAKE_DIR@/QzUnits.cmake)
include(@CMAKE_DIR@/QzPackage.cmake)
find_package(PkgConfig REQUIRED)
add_subdirectory(platform)
qz_add_unit_dirs(${CMAKE_CURRENT_SOURCE_DIR}/Source)
qz_install_package()
""",
    "platform/CMakeLists.txt": """add_library(plat STATIC platform/core/core.cpp)
target_include_directories(plat PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
pkg_check_modules(GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
add_library(plathostgtk STATIC platform/host/gtkhost.cpp)
target_link_libraries(plathostgtk PUBLIC plat PRIVATE PkgConfig::GTK)
""",
    "platform/platform/core/core.h": "#pragma once\nint PlatCore();\n",
    "platform/platform/core/core.cpp": '#include "platform/core/core.h"\nint PlatCore() { return 1; }\n',
    "platform/platform/host/gtkhost.h": "#pragma once\nint GtkHost();\n",
    "platform/platform/host/gtkhost.cpp": '#include "platform/host/gtkhost.h"\nint GtkHost() { return 2; }\n',
    "Source/alpha/CMakeLists.txt": "qz_unit(alpha DEPS plat)\n",
    "Source/alpha/alpha.h": "#pragma once\nint Alpha();\n",
    "Source/alpha/alpha.cpp": '#include "alpha/alpha.h"\n#include "platform/core/core.h"\nint Alpha() { return PlatCore() + 10; }\n',
    "Source/beta/CMakeLists.txt": "pkg_check_modules(FAKEDEP REQUIRED IMPORTED_TARGET qzfake-dep)\nqz_unit(beta DEPS alpha PkgConfig::FAKEDEP)\n",
    "Source/beta/beta.h": "#pragma once\nint Beta();\n",
    "Source/beta/topic/inner.h": "#pragma once\ninline int Inner() { return 5; }\n",
    "Source/beta/beta.cpp": '#include "beta/beta.h"\n#include "alpha/alpha.h"\nint Beta() { return Alpha() + 100; }\n',
    "modules/gtk+-3.0.pc": "Name: gtk\nDescription: stand-in\nVersion: 3.24\nLibs:\nCflags:\n",
    "modules/qzfake-dep.pc": "Name: dep\nDescription: stand-in\nVersion: 1.0\nLibs:\nCflags:\n",
    "app/CMakeLists.txt": """cmake_minimum_required(VERSION 3.16)
project(App LANGUAGES CXX)
find_package(QzHtml 0.1 CONFIG REQUIRED)
add_executable(app app.cpp)
target_link_libraries(app PRIVATE QzHtml::QzHtml QzHtml::plathostgtk)
""",
    "app/app.cpp": """#include <beta/beta.h>
#include <beta/topic/inner.h>
#include <platform/host/gtkhost.h>
int main() { return Beta() + Inner() + GtkHost() == 118 ? 0 : 1; }
""",
}


def run(cmd, env):
    done = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env)
    if done.returncode != 0:
        sys.stdout.write(done.stdout)
        raise SystemExit(f"failed: {' '.join(cmd)}")
    return done.stdout


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cmake", required=True)
    ap.add_argument("--cmake-dir", required=True, help="the folder of the library's CMake helpers")
    ap.add_argument("--cxx", required=True)
    args = ap.parse_args()
    work = tempfile.mkdtemp(prefix="qz-helper-")
    problems = []
    try:
        tree = os.path.join(work, "tree")
        for name, text in FILES.items():
            path = os.path.join(tree, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text.replace("@CMAKE_DIR@", args.cmake_dir))
        env = dict(os.environ, PKG_CONFIG_PATH=os.path.join(tree, "modules"))
        build, prefix = os.path.join(work, "build"), os.path.join(work, "prefix")
        compiler = f"-DCMAKE_CXX_COMPILER={args.cxx}"
        run([args.cmake, "-S", tree, "-B", build, "-G", "Ninja", compiler, "-DCMAKE_INSTALL_LIBDIR=lib"], env)
        run([args.cmake, "--build", build], env)
        run([args.cmake, "--install", build, "--prefix", prefix], env)

        def read(rel):
            path = os.path.join(prefix, rel)
            if not os.path.exists(path):
                problems.append(f"{rel} was not installed")
                return ""
            with open(path, errors="replace") as f:
                return f.read()

        for rel in ("include/qzhtml/alpha/alpha.h", "include/qzhtml/beta/topic/inner.h",
                    "include/qzhtml/platform/host/gtkhost.h", "lib/qzhtml/libbeta.a", "lib/qzhtml/libplathostgtk.a"):
            read(rel)
        pc = read("lib/pkgconfig/qzhtml.pc")
        libs = re.search(r"^Libs:(.*)$", pc, re.M)
        if not libs or libs.group(1).split()[1:4] != ["-lbeta", "-lalpha", "-lplat"]:
            problems.append(f"qzhtml.pc does not link beta, alpha, plat in that order: {libs and libs.group(1)}")
        if "gtk" in pc:
            problems.append("qzhtml.pc names the toolkit")
        gtk_pc = read("lib/pkgconfig/qzhtml-plathostgtk.pc")
        if not re.search(r"^Requires: qzhtml gtk\+-3\.0$", gtk_pc, re.M):
            problems.append("qzhtml-plathostgtk.pc does not require qzhtml and the toolkit")
        config = read("lib/cmake/QzHtml/QzHtmlConfig.cmake")
        if "_qz_find_modules(FAKEDEP qzfake-dep)" not in config:
            problems.append("the config does not find the unit's outside module again")
        targets = read("lib/cmake/QzHtml/QzHtmlTargets.cmake")
        umbrella = re.search(r'set_target_properties\(QzHtml::QzHtml PROPERTIES[^)]*INTERFACE_LINK_LIBRARIES "([^"]*)"', targets)
        if not umbrella or "plathostgtk" in umbrella.group(1) or "QzHtml::beta" not in umbrella.group(1):
            problems.append(f"the umbrella target links {umbrella and umbrella.group(1)}")

        app_build = os.path.join(work, "app-build")
        run([args.cmake, "-S", os.path.join(tree, "app"), "-B", app_build, "-G", "Ninja", compiler,
             f"-DCMAKE_PREFIX_PATH={prefix}"], env)
        run([args.cmake, "--build", app_build], env)
        if subprocess.run([os.path.join(app_build, "app")]).returncode != 0:
            problems.append("the program did not get the units' results")
    finally:
        for p in problems:
            print("FAIL:", p)
        shutil.rmtree(work, ignore_errors=True)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
