#!/bin/sh
# Deaf to SIGTERM, it starts a child that outlives it unless its whole group
# is killed, writes half a guide, and waits for ever.
. "$(dirname "$0")/common.sh"
trap '' TERM
sleep 100000 &
echo $! > "$0.child"
printf '<?xml version="1.0"?>\n<tv>\n<programme channel="a" start="20261213200000 +0000">' > "$output"
echo "Baixando canal 1 de 80" >&2
while :; do
    sleep 100000
done
