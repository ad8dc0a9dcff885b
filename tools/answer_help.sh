#!/bin/sh
# Each program given answers --help with its usage (status 0, "usage: NAME" on stdout) and refuses
# an option it does not take (status 2), writing nothing either way: no picture, and no file named
# after the option.
set -u
fail=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
QT_QPA_PLATFORM=offscreen
export QT_QPA_PLATFORM
for program in "$@"; do
    name=$(basename "$program")
    folder="$work/$name"
    mkdir -p "$folder"
    answer=$(cd "$folder" && "$program" --help 2>/dev/null)
    status=$?
    [ "$status" -eq 0 ] || { echo "$name --help: exit status $status"; fail=1; }
    case "$answer" in
        "usage: $name"*) ;;
        *) echo "$name --help: no usage on stdout"; fail=1 ;;
    esac
    (cd "$folder" && "$program" --no-such-option out.png >/dev/null 2>&1)
    status=$?
    [ "$status" -eq 2 ] || { echo "$name --no-such-option: exit status $status, not 2"; fail=1; }
    left=$(ls -A "$folder")
    [ -z "$left" ] || { echo "$name wrote: $left"; fail=1; }
done
exit $fail
