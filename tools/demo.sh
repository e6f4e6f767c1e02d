#!/bin/sh
# Runs the command-line tool on the bundled samples.
set -e
OSTREL=${1:-build/ostrel}
echo "\$ ostrel --version"
"$OSTREL" --version
