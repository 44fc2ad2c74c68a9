#!/bin/sh
# Hangs on every question, with a child of its own.
echo "$(basename "$0") $*" >> "$(dirname "$0")/../asked.log"
sleep 100000 &
echo $! > "$0.child"
sleep 100000
