#!/bin/sh
# Installs the build into a scratch prefix and uses it as an outside
# project would: the installed tool runs, and a small C program builds
# against the installed tree through pkg-config and through CMake's
# find_package.
#
# usage: check_install.sh BUILD_DIR SOURCE_DIR [extra compiler flags...]
set -eu
build=$1; src=$2; shift 2
flags="$*"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 \
    || { cat "$work/install.log"; echo "install failed"; exit 1; }

# The tool finds its library through its own run path, not the build tree.
env -u LD_LIBRARY_PATH "$prefix/bin/ostrel" --version | grep -q '^ostrel ' \
    || { echo "installed ostrel does not run"; exit 1; }
[ -f "$prefix/share/man/man1/ostrel.1" ] || { echo "man page not installed"; exit 1; }

cat >"$work/prog.c" <<'PROG'
#include <ostrel/ostrel.h>
#include <stdio.h>
int main(void) {
    xmlDocPtr doc = xmlReadMemory("<r><a/><a/></r>", 15, "mem.xml", NULL, 0);
    if (doc == NULL) return 1;
    xmlNodePtr root = xmlDocGetRootElement(doc);
    printf("%s %lu\n", (const char *) root->name, xmlChildElementCount(root));
    xmlFreeDoc(doc);
    return 0;
}
PROG

pcdir=$(dirname "$(find "$prefix" -name ostrel-2.0.pc | head -n 1)")
[ -n "$pcdir" ] || { echo "ostrel-2.0.pc not installed"; exit 1; }
libdir=$(PKG_CONFIG_PATH="$pcdir" pkg-config --variable=libdir ostrel-2.0)
[ -d "$libdir" ] || { echo "pkg-config libdir $libdir does not exist"; exit 1; }
# shellcheck disable=SC2046,SC2086
cc $flags -o "$work/prog" "$work/prog.c" $(PKG_CONFIG_PATH="$pcdir" pkg-config --cflags --libs ostrel-2.0) \
    -Wl,-rpath,"$libdir"
out=$("$work/prog")
[ "$out" = "r 2" ] || { echo "pkg-config program printed '$out'"; exit 1; }

mkdir -p "$work/cm"
cp "$work/prog.c" "$work/cm/prog.c"
cat >"$work/cm/CMakeLists.txt" <<'CM'
cmake_minimum_required(VERSION 3.20)
project(outside C)
find_package(Ostrel2 REQUIRED)
add_executable(prog prog.c)
target_link_libraries(prog PRIVATE Ostrel2::ostrel2)
CM
cmake -S "$work/cm" -B "$work/cm/build" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >"$work/cm.log" 2>&1 \
    && cmake --build "$work/cm/build" >>"$work/cm.log" 2>&1 \
    || { cat "$work/cm.log"; echo "find_package build failed"; exit 1; }
out=$("$work/cm/build/prog")
[ "$out" = "r 2" ] || { echo "find_package program printed '$out'"; exit 1; }
echo "install check passed"
