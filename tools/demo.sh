#!/bin/sh
# Runs the command-line tool on the bundled samples: checks that pass and
# fail, a re-serialization, a few queries and a canonical form.  `make demo` shows this.
OSTREL=${1:-build/ostrel}
cd "$(dirname "$0")/.." || exit 1
case $OSTREL in /*) ;; *) OSTREL=$PWD/$OSTREL ;; esac
cd samples || exit 1

# Shows a command as typed, runs it, and shows a status other than 0.
run() {
    echo
    echo "\$ ostrel $*"
    "$OSTREL" "$@"
    status=$?
    [ $status = 0 ] || echo "[exit status $status]"
    return 0
}

run --version
run check --load-dtd catalog.xml note.xml
run check broken.xml
run check --valid note.xml invalid.xml
run format --indent 4 catalog.xml
run format --compact --load-dtd --noent --dtdattr --encoding ISO-8859-1 note.xml
run query '//book[@lang="en"]/price' catalog.xml
run query --value 'count(//book)' catalog.xml
run query --ns dc=http://purl.org/dc/elements/1.1/ --value '//dc:title' catalog.xml
run c14n --exc --select '(//book[1]//. | //book[1]//@* | //book[1]//namespace::*)' catalog.xml
run check --debug-check catalog.xml
echo
echo "\$ cat catalog.xml | ostrel query --value 'sum(//price)' -"
"$OSTREL" query --value 'sum(//price)' - < catalog.xml
exit 0
