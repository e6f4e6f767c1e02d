#!/usr/bin/env python3
"""Compares the dynamic symbols a shared library defines with the names its
version script lists: no C++ or internal symbol may leak, none may be
missing, and each must carry a version node."""
import re
import subprocess
import sys

lib, syms = sys.argv[1], sys.argv[2]
arch = sys.argv[3] if len(sys.argv) > 3 else None
text = open(syms).read()
text = re.sub(r"#[^\n]*", "", text)
glob = re.search(r"global:(.*?)local:", text, re.S).group(1)
wanted = {s.strip() for s in glob.split(";") if s.strip()}
nodes = set(re.findall(r"^(OSTREL2_[0-9.]+)\s*\{", text, re.M))

out = subprocess.run(["nm", "-D", "--defined-only", lib], capture_output=True, text=True, check=True).stdout
have, unversioned, defined_nodes = set(), [], set()
for line in out.splitlines():
    parts = line.split()
    if len(parts) < 3:
        continue
    kind, name = parts[1], parts[2]
    base, _, ver = name.partition("@")
    ver = ver.lstrip("@")
    if kind == "A":
        defined_nodes.add(base)
        continue
    have.add(base)
    if not ver.startswith("OSTREL2_"):
        unversioned.append(name)

ok = True
extra = sorted(have - wanted)
missing = sorted(wanted - have)
if extra:
    ok = False
    print("exported but not in the version script:", *extra[:50], sep="\n  ")
if missing:
    ok = False
    print("in the version script but not defined:", *missing[:50], sep="\n  ")
if unversioned:
    ok = False
    print("without a version node:", *unversioned[:50], sep="\n  ")
if len(nodes) != 43 or not nodes <= defined_nodes:
    ok = False
    print("version nodes: script has %d, library defines %d" % (len(nodes), len(defined_nodes & nodes)))
# Imports from the C++ runtime: only the ones the architecture notes list.
if arch:
    notes = open(arch).read()
    listed = re.search(r"<!-- libstdc\+\+ imports -->(.*?)<!-- end -->", notes, re.S)
    allowed = set(re.findall(r"`([^`(]+)`", listed.group(1))) if listed else set()
    out = subprocess.run(["nm", "-D", "--undefined-only", lib], capture_output=True, text=True, check=True).stdout
    runtime = []
    for line in out.splitlines():
        name = line.split()[-1]
        base, _, ver = name.partition("@")
        if ver.lstrip("@").startswith(("GLIBCXX", "CXXABI")) and base not in allowed:
            runtime.append(name)
    if runtime:
        ok = False
        print("imports from the C++ runtime not listed in docs/architecture.md:", *runtime, sep="\n  ")
print("%d symbols exported, %d version nodes" % (len(have), len(defined_nodes)))
sys.exit(0 if ok else 1)
