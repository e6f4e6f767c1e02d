#!/bin/sh
# Installs the Debian packages the build, tests and benchmarks need.  As
# root it installs what is missing; otherwise it prints the command to run.
PKGS="cmake make g++ pkg-config python3 libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev liblzma-dev libpugixml-dev libexpat1-dev clang libclang-rt-14-dev"
# The HTML benchmark's peer only; bench/ builds without it.
PKGS="$PKGS libgumbo-dev"
missing=""
for p in $PKGS; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then
    echo "installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q && apt-get install -y -q --no-install-recommends $missing
else
    echo "missing packages:$missing"
    echo "install them with: sudo apt-get install -y$missing"
    exit 1
fi
