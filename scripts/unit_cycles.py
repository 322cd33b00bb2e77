#!/usr/bin/env python3
"""Lists the include cycles between the units of src/.

A unit is a header with its source file (Foo.h and Foo.cpp). Unit A depends on unit B when A's
header or source includes B's header. Every group of units that reach each other is printed, and the
exit status is 1 when there is one, so the check can guard a build.

Usage: scripts/unit_cycles.py [SOURCE_DIR]   (default: the src/ folder beside this script)
"""
import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def units_of(root: Path) -> dict[str, list[Path]]:
    units: dict[str, list[Path]] = {}
    for path in sorted(root.rglob("*")):
        if path.suffix in (".h", ".hpp", ".cpp", ".cc"):
            name = path.relative_to(root).with_suffix("").as_posix()
            units.setdefault(name, []).append(path)
    return units


def dependencies(root: Path, units: dict[str, list[Path]]) -> dict[str, set[str]]:
    edges: dict[str, set[str]] = {name: set() for name in units}
    for name, files in units.items():
        for path in files:
            for included in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
                # Includes are written from src/ ("documents/Foo.h") or beside the file ("Foo.h").
                for candidate in (Path(included), path.parent.relative_to(root) / included):
                    target = candidate.with_suffix("").as_posix()
                    if target in units and target != name:
                        edges[name].add(target)
                        break
    return edges


def strongly_connected(edges: dict[str, set[str]]) -> list[list[str]]:
    """Tarjan's algorithm, iterative so deep include chains cannot overflow the stack."""
    index: dict[str, int] = {}
    low: dict[str, int] = {}
    on_stack: set[str] = set()
    stack: list[str] = []
    groups: list[list[str]] = []
    counter = 0
    for start in sorted(edges):
        if start in index:
            continue
        work = [(start, iter(sorted(edges[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges[child]))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == node:
                        break
                if len(group) > 1:
                    groups.append(sorted(group))
    return groups


def main() -> int:
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "src"
    units = units_of(root)
    groups = strongly_connected(dependencies(root, units))
    for group in groups:
        print(f"cycle of {len(group)} units: " + ", ".join(group))
    if not groups:
        print(f"no include cycles among {len(units)} units")
    return 1 if groups else 0


if __name__ == "__main__":
    sys.exit(main())
