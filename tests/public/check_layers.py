#!/usr/bin/env python3
"""Checks the library's layering from its object files: every call from one
module to a function or variable defined in another goes to the same layer
or one below it.  The only calls that may go up are the registered seams
(functions in `ostrel::seam`, declared by the lower layer and defined by the
module above it: initialization and cleanup, the parser's input streams for
the entity loader, and hooks of modules that are not built yet).

A module's layer is decided by the first matching rule of LAYERS below
(prefix of its path under src/, without the extension).  The layer order
and the reasons for the placements are in docs/architecture.md; an object
file that no rule places fails the check, so a new folder gets a place on
purpose.

usage: check_layers.py OBJECT_DIR     (the objects of src/, mirrored)
"""
import collections
import os
import subprocess
import sys

# (layer number, name, module path prefixes).  Lower numbers are lower.
LAYERS = [
    (0, "frame", ["core/"]),
    (1, "text", ["text/", "misc/unicode", "io/uri_"]),
    (2, "regexp", ["valid/regexp_"]),
    (3, "tree", ["tree/", "parser/entities", "valid/valid_tables", "html/html_tables"]),
    (4, "io", ["io/"]),
    (5, "validation", ["valid/valid_"]),
    (6, "parser", ["parser/", "html/html_parser", "html/html_entry"]),
    (7, "services", ["save/", "xpath/", "html/", "misc/", "diag/debug_dump"]),
    (8, "schemas", ["valid/"]),
    (9, "documents", ["stream/", "process/"]),
    (10, "diagnostics", ["diag/"]),
]

SEAM_PREFIX = "ostrel::seam::"

# Upward references that are not calls: the frame's per-thread accessors
# hand out the addresses of the exported default event tables, which the
# SAX2 module defines already filled (so they are right before the library
# is initialized).
ALLOWED_UP = {
    ("core/globals", "xmlDefaultSAXHandler"),
    ("core/globals", "xmlDefaultSAXLocator"),
    ("core/globals", "htmlDefaultSAXHandler"),
}


def layer_of(module):
    for number, name, prefixes in LAYERS:
        for p in prefixes:
            if module.startswith(p):
                return number, name
    return None


def symbols(path, flags):
    out = subprocess.run(["nm", "-C"] + flags + [path], capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        parts = line.split(None, 2)
        yield parts


def main():
    root = sys.argv[1]
    defined = {}
    uses = collections.defaultdict(set)
    unplaced = []
    for dirpath, _, files in os.walk(root):
        for f in sorted(files):
            if not f.endswith(".o"):
                continue
            path = os.path.join(dirpath, f)
            module = os.path.relpath(path, root)
            module = module[: -len(".cpp.o")] if module.endswith(".cpp.o") else module[:-2]
            if layer_of(module) is None:
                unplaced.append(module)
                continue
            for parts in symbols(path, ["--defined-only"]):
                # Global definitions only (upper-case kinds); weak ones are
                # stand-ins that a strong definition elsewhere replaces.
                if len(parts) == 3 and parts[1] in "TDBRV":
                    defined.setdefault(parts[2], module)
            for parts in symbols(path, ["--undefined-only"]):
                if parts:
                    uses[module].add(parts[-1] if len(parts) == 2 else " ".join(parts[1:]))
    if not defined:
        print("no object files under", root)
        return 1
    bad = collections.defaultdict(list)
    for module, names in uses.items():
        here = layer_of(module)
        for name in names:
            target = defined.get(name)
            if target is None or name.startswith(SEAM_PREFIX) or (module, name) in ALLOWED_UP:
                continue
            there = layer_of(target)
            if there[0] > here[0]:
                bad[(module, target)].append(name)
    for module in unplaced:
        print("no layer for module", module, "(add it to LAYERS and docs/architecture.md)")
    for (module, target), names in sorted(bad.items()):
        print("%s (%s) calls up into %s (%s): %s" % (module, layer_of(module)[1], target, layer_of(target)[1],
                                                   ", ".join(sorted(names)[:5])))
    print("%d modules, %d upward calls" % (len(uses), sum(len(v) for v in bad.values())))
    return 1 if bad or unplaced else 0


if __name__ == "__main__":
    sys.exit(main())
