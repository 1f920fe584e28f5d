#!/usr/bin/env python3
"""Fails when an #include crosses the layers the wrong way.

engine/ includes only engine/; a shell subsystem includes the engine, itself and lower-numbered
subsystems, and a higher one only where CROSSINGS names the file and its target; testing/
includes anything below app/; bench/ anything but app/; nothing outside app/ includes app/.
Tests (*_test.cpp, *_fuzz.cpp) follow the rule of their folder and may include testing/ too.

Usage: check_layering.py ROOT   (prints each wrong include and exits 1 when there is one)
"""

import pathlib
import re
import sys

SUBSYSTEMS = {
    "foundation": 1,
    "content": 2,
    "luahost": 3,
    "platform": 4,
    "launcher": 5,
    "battle": 6,
    "presentation": 7,
}

# The upward includes the design allows, as (including file, included file) pairs. It allows
# only these kinds: the scene helpers (1) reading the Lua host's state and null test (3) and the
# localised label (5); the HTTP client (2) reading the device facade (4); the Java message
# receiver (4) resuming the launcher (5). A lower side normally offers a hook instead, so the
# list holds only the includes that really exist.
CROSSINGS = set()

FOLDERS = ("engine", "shell", "testing", "app", "bench")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def layer(path):
    """The layer of a root-relative path: ("engine",), ("shell", n), ("testing",), ... or None."""
    parts = pathlib.PurePosixPath(path).parts
    if not parts or parts[0] not in FOLDERS:
        return None
    if parts[0] == "shell":
        if len(parts) < 3:
            return ("shell", None)
        return ("shell", SUBSYSTEMS.get(parts[1]))
    return (parts[0],)


def is_test(path):
    return path.endswith("_test.cpp") or path.endswith("_fuzz.cpp")


def allowed(source, target):
    """Whether the file `source` may include `target` (both root-relative)."""
    if (source, target) in CROSSINGS:
        return True
    mine, theirs = layer(source), layer(target)
    if theirs is None:
        return True
    if theirs == ("testing",) and is_test(source):
        return True
    kind = mine[0]
    if kind == "app":
        return True
    if kind == "bench":
        return theirs != ("app",)
    if kind == "testing":
        return theirs[0] in ("engine", "shell", "testing")
    if kind == "engine":
        return theirs == ("engine",)
    if kind == "shell":
        if theirs == ("engine",):
            return True
        return theirs[0] == "shell" and theirs[1] is not None and theirs[1] <= mine[1]
    return False


def sources(root):
    for folder in FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix in (".h", ".cpp", ".hpp", ".cc") and path.is_file():
                yield path.relative_to(root).as_posix()


def problems(root):
    found = []
    used = set()
    for source in sources(root):
        mine = layer(source)
        if mine[0] == "shell" and mine[1] is None:
            found.append(f"{source}: shell/{pathlib.PurePosixPath(source).parts[1]} is not a "
                         "numbered subsystem (add it to SUBSYSTEMS in scripts/check_layering.py)")
            continue
        text = (root / source).read_text(encoding="utf-8", errors="replace")
        for target in INCLUDE.findall(text):
            if (source, target) in CROSSINGS:
                used.add((source, target))
            if not allowed(source, target):
                found.append(f"{source}: includes {target}")
    for source, target in sorted(CROSSINGS - used):
        found.append(f"{source}: the crossing to {target} is listed but no longer included")
    return found


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    found = problems(pathlib.Path(argv[1]))
    for problem in found:
        print(problem)
    if found:
        print(f"{len(found)} include(s) break the layering", file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
