#!/usr/bin/env python3
"""Holds src/ to the layer table of docs/architecture.md.

Every quoted include in a library's folder must name either a header beside the including
file or a header by its library's path ("platform/engine/engine.h"), and that library must be
one the table lets the folder use. A header of an outside library (below) may be included only
where the table names that library. Every folder that holds sources has a row of its own,
and the table must have no cycle.

    check_layers.py MAP SOURCES    prints each crossing and exits 1 when there is one
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SYSTEM_INCLUDE = re.compile(r"^\s*#\s*include\s*<([^>]+)>")
CODE_SUFFIXES = (".h", ".cpp")

# The outside libraries the table may name, by the headers they are reached through. Any other
# <header> is the standard library's or the system's, open to every layer.
OUTSIDE_HEADERS = {
    "libsodium": ("sodium.h", "sodium/"),
    "SQLite": ("sqlite3.h",),
    "libpq": ("libpq-fe.h",),
    "nlohmann-json": ("nlohmann/",),
    "Boost": ("boost/",),
    "CLI11": ("CLI/",),
    "SDL2": ("SDL.h", "SDL_main.h", "SDL_syswm.h"),
    "SDL2_ttf": ("SDL_ttf.h",),
    "libpng": ("png.h",),
    "emscripten": ("emscripten.h", "emscripten/"),
    "cpp-httplib": ("httplib.h",),
}


def outside_library_of(header):
    for library, starts in OUTSIDE_HEADERS.items():
        if any(header == start or (start.endswith("/") and header.startswith(start)) for start in starts):
            return library
    return None


def read_table(map_path):
    """{folder: set of folders it may include} and {folder: set of outside libraries it may
    use}, from the map's table of layers."""
    table, outside = {}, {}
    columns = None
    with open(map_path, encoding="utf-8") as text:
        for line in text:
            cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
            if line.startswith("| Folder"):
                columns = cells
                continue
            if columns is None:
                continue
            if not line.startswith("|"):
                break
            if set(cells[0]) <= set("-: "):
                continue
            row = dict(zip(columns, cells))
            folder = cells[0].strip("`").removeprefix("src/")
            table[folder] = set(re.findall(r"`src/([^`]+)`", row.get("May include", "")))
            outside[folder] = {name.strip() for name in row.get("Outside libraries", "").split(",") if name.strip()}
    if not table:
        sys.exit(f"{map_path}: no table of layers (a header row starting with '| Folder')")
    return table, outside


def cycle_in(table):
    """A folder path that leads back to its start, or None."""
    state = {}

    def visit(folder, path):
        state[folder] = "open"
        for used in sorted(table.get(folder, ())):
            if state.get(used) == "open":
                return path + [used]
            if used not in state:
                found = visit(used, path + [used])
                if found:
                    return found
        state[folder] = "done"
        return None

    for folder in sorted(table):
        if folder not in state:
            found = visit(folder, [folder])
            if found:
                return found
    return None


def library_of(path, folders):
    """The table's folder that holds `path` (relative to src/): the longest that contains it."""
    best = None
    for folder in folders:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def crossings(table, outside, sources):
    folders = set(table)
    for top, _, names in sorted(os.walk(sources)):
        for name in sorted(names):
            if not name.endswith(CODE_SUFFIXES):
                continue
            file = os.path.join(top, name)
            relative = os.path.relpath(file, sources).replace(os.sep, "/")
            # A folder of its own is a library of its own, so it needs its own row.
            own = os.path.dirname(relative)
            if own not in table:
                yield f"{relative}: in no folder of the table"
                continue
            with open(file, encoding="utf-8") as text:
                for number, line in enumerate(text, 1):
                    system = SYSTEM_INCLUDE.match(line)
                    if system:
                        library = outside_library_of(system.group(1))
                        if library and library not in outside[own]:
                            yield f"{relative}:{number}: <{system.group(1)}>: src/{own} may not use {library}"
                        continue
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    header = match.group(1)
                    where = f"{relative}:{number}: \"{header}\""
                    if "/" not in header:
                        if not os.path.exists(os.path.join(top, header)):
                            yield f"{where} is not beside it: a header of another library is included by its library's path"
                        continue
                    used = library_of(os.path.dirname(header), folders)
                    if used is None:
                        yield f"{where} names no library's folder"
                    elif used != own and used not in table[own]:
                        yield f"{where}: src/{own} may not use src/{used}"


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    map_path, sources = sys.argv[1:]
    table, outside = read_table(map_path)
    problems = []
    unknown = sorted({used for uses in table.values() for used in uses} - set(table))
    problems += [f"{map_path}: src/{folder} is used but has no row" for folder in unknown]
    for folder, libraries in sorted(outside.items()):
        problems += [f"{map_path}: src/{folder} names {name}, which is no outside library the check knows"
                     for name in sorted(libraries - set(OUTSIDE_HEADERS))]
    cycle = cycle_in(table)
    if cycle:
        problems.append(f"{map_path}: the layers form a cycle: " + " -> ".join(cycle))
    problems += list(crossings(table, outside, sources))
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print(f"layers: {len(table)} folders, every include within the table")
    return 0


if __name__ == "__main__":
    sys.exit(main())
