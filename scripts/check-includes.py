#!/usr/bin/env python3
"""Layer rules for every #include "..." of src/, tests/, tools/, fuzz/ and bench/.

The engine's libraries share the include root src/, so the compiler alone would
let a lower layer include a higher one's header. Each file belongs to a layer
and may include only its own layer and the layers below it:

  Platform < LibApp < Format < LibDx, LibGaf < LibGame < LibFilter, LibCompile < Game

Format is the format library: the files listed in src/FormatFiles.cmake, which
stay in their folders. A test suite tests/<Folder>/ has the rights of its
folder; the tools have the rights of the format library (the desktop smoke
program those of Game) and may not use tests/support/; the fuzz targets, the
seed writer and the benchmarks may use everything. Helpers without a layer of
their own (tests/support/, local headers) are followed to what they include.

Usage: check-includes.py [ROOT]   (exit status 1 on a violation)
"""
import os
import re
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))

BELOW = {
    "Platform": set(),
    "LibApp": {"Platform"},
    "Format": {"LibApp", "Platform"},
    "LibDx": {"Format", "LibApp", "Platform"},
    "LibGaf": {"Format", "LibApp", "Platform"},
    "LibGame": {"LibDx", "LibGaf", "Format", "LibApp", "Platform"},
    "LibFilter": {"LibGame", "LibDx", "LibGaf", "Format", "LibApp", "Platform"},
    "LibCompile": {"LibGame", "LibDx", "LibGaf", "Format", "LibApp", "Platform"},
    "Game": {"LibFilter", "LibCompile", "LibGame", "LibDx", "LibGaf", "Format", "LibApp", "Platform"},
}
ALL = set(BELOW)

# The fixture libraries of tests/support/CMakeLists.txt and the layer each links.
SUPPORT_LAYER = {
    "TaskTestKit": "Game",
    "WidgetTestKit": "Game",
    "Gaf4Writer": "Format",
    "ScenarioWriter": "Format",
    "DtfaWriter": "Format",
    "SurfacePixel": "LibDx",
    "PlatformTestContext": "Platform",
    "FormatTestContext": "Format",
    "LibDxTestContext": "LibDx",
    "LibFilterTestContext": "LibFilter",
    "LibCompileTestContext": "LibCompile",
    "LibGameTestContext": "LibGame",
    "GameTestContext": "Game",
    "FakeSoundOutput": "LibDx",
}
SUPPORT_BASE = {"TempDir", "Process", "MessageBoxLog", "TestMain", "TestContext", "TraceCapture"}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCE = (".h", ".cpp", ".inc")


def format_files():
    text = open(os.path.join(ROOT, "src", "FormatFiles.cmake"), encoding="utf-8").read()
    body = re.search(r"set\(KELMAR_FORMAT_FILES(.*?)\)", text, re.S).group(1)
    body = re.sub(r"#.*", "", body)
    return {os.path.join(ROOT, "src", f) for f in body.split()}


FORMAT = format_files()


def rel(path):
    return os.path.relpath(path, ROOT)


def layer_of_src(path):
    if path in FORMAT:
        return "Format"
    return rel(path).split(os.sep)[1]


def rights(path):
    """(allowed layers, may use tests/support) of a file that has a layer, else None."""
    parts = rel(path).split(os.sep)
    top = parts[0]
    if top == "src":
        layer = layer_of_src(path)
        return {layer} | BELOW[layer], False
    if top == "tests":
        if parts[1] == "support":
            stem = os.path.splitext(parts[-1])[0]
            if stem in SUPPORT_BASE:
                return {"Platform"}, True
            layer = SUPPORT_LAYER.get(stem, "LibApp")
            return {layer} | BELOW[layer], True
        if parts[1] in BELOW:
            return {parts[1]} | BELOW[parts[1]], True
        return {"Platform"}, True  # a suite that only starts programs
    if top == "tools":
        if parts[1] == "desktop_smoke":
            return ALL, False
        if parts[1] == "demodata":
            # The demo's data builder draws with the fixture writers, as fuzzseeds does.
            return ALL, True
        return {"Format"} | BELOW["Format"], False
    if top in ("fuzz", "bench"):
        return ALL, True
    return None


def resolve(name, including):
    for base in (os.path.dirname(including), os.path.join(ROOT, "src"), os.path.join(ROOT, "tests"),
                 os.path.join(ROOT, "fuzz")):
        candidate = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(candidate):
            return candidate
    return None


_includes = {}


def includes(path):
    if path not in _includes:
        with open(path, encoding="utf-8", errors="replace") as f:
            _includes[path] = INCLUDE.findall(f.read())
    return _includes[path]


def check(path, allowed, support_ok, errors):
    seen = set()
    stack = [path]
    while stack:
        current = stack.pop()
        for name in includes(current):
            target = resolve(name, current)
            where = f"{rel(current)}: #include \"{name}\""
            if target is None:
                errors.append(f"{where}: not found")
                continue
            parts = rel(target).split(os.sep)
            if parts[0] == "src":
                layer = layer_of_src(target)
                if layer not in allowed:
                    via = "" if current == path else f" (reached from {rel(path)})"
                    errors.append(f"{where}: {layer} is above this layer{via}")
                continue  # src files are checked on their own
            if parts[:2] == ["tests", "support"] and not support_ok:
                errors.append(f"{where}: a tool may not use the test fixtures")
                continue
            if target not in seen:
                seen.add(target)
                stack.append(target)


def main():
    errors = []
    for top in ("src", "tests", "tools", "fuzz", "bench"):
        for folder, dirs, files in os.walk(os.path.join(ROOT, top)):
            dirs[:] = sorted(d for d in dirs if d not in ("corpus",))
            for name in sorted(files):
                if not name.endswith(SOURCE):
                    continue
                path = os.path.join(folder, name)
                r = rights(path)
                if r is not None:
                    check(path, r[0], r[1], errors)
    for e in sorted(set(errors)):
        print(e)
    if errors:
        print(f"check-includes: {len(set(errors))} include(s) break the layer rules", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
