#!/usr/bin/env python3
"""Holds src/ to the layer table of docs/architecture.md.

Every quoted include in a library's folder must name either a header beside the including
file or a header by its library's path ("platform/engine/engine.h"), and that library must be
one the table lets the folder use. The table itself must have no cycle.

    check_layers.py MAP SOURCES    prints each crossing and exits 1 when there is one
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
CODE_SUFFIXES = (".h", ".cpp")


def read_table(map_path):
    """{folder: set of folders it may include}, from the map's table of layers."""
    table = {}
    in_table = False
    with open(map_path, encoding="utf-8") as text:
        for line in text:
            cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
            if line.startswith("| Folder"):
                in_table = True
                continue
            if not in_table:
                continue
            if not line.startswith("|"):
                break
            if set(cells[0]) <= set("-: "):
                continue
            folder = cells[0].strip("`").removeprefix("src/")
            uses = set(re.findall(r"`src/([^`]+)`", cells[-1]))
            table[folder] = uses
    if not table:
        sys.exit(f"{map_path}: no table of layers (a header row starting with '| Folder')")
    return table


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


def crossings(table, sources):
    folders = set(table)
    for top, _, names in sorted(os.walk(sources)):
        for name in sorted(names):
            if not name.endswith(CODE_SUFFIXES):
                continue
            file = os.path.join(top, name)
            relative = os.path.relpath(file, sources).replace(os.sep, "/")
            own = library_of(os.path.dirname(relative), folders)
            if own is None:
                yield f"{relative}: in no folder of the table"
                continue
            with open(file, encoding="utf-8") as text:
                for number, line in enumerate(text, 1):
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
    table = read_table(map_path)
    problems = []
    unknown = sorted({used for uses in table.values() for used in uses} - set(table))
    problems += [f"{map_path}: src/{folder} is used but has no row" for folder in unknown]
    cycle = cycle_in(table)
    if cycle:
        problems.append(f"{map_path}: the layers form a cycle: " + " -> ".join(cycle))
    problems += list(crossings(table, sources))
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print(f"layers: {len(table)} folders, every include within the table")
    return 0


if __name__ == "__main__":
    sys.exit(main())
