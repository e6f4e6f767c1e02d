#!/bin/sh
# Installs the Debian packages the build, tests and benchmarks need.  As
# root it installs what is missing; otherwise it prints the command to run.
PKGS="cmake make g++ pkg-config python3 libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev liblzma-dev libpugixml-dev libexpat1-dev clang libclang-rt-14-dev locales"
# The HTML benchmark's peer only; bench/ builds without it.
PKGS="$PKGS libgumbo-dev"
missing=""
for p in $PKGS; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
# The datatype tests also run under a German locale (decimal comma), to
# show that number conversion ignores LC_NUMERIC; generated when root.
need_locale() {
    [ "$(id -u)" = 0 ] && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'
}
gen_locale() {
    if need_locale && command -v localedef >/dev/null 2>&1; then
        localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "could not generate de_DE.UTF-8"
    fi
}
if [ -z "$missing" ]; then
    gen_locale
    exit 0
fi
if [ "$(id -u)" = 0 ]; then
    echo "installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q && apt-get install -y -q --no-install-recommends $missing
    status=$?
    gen_locale
    exit $status
else
    echo "missing packages:$missing"
    echo "install them with: sudo apt-get install -y$missing"
    exit 1
fi
