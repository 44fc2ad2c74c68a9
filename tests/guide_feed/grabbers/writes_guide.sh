#!/bin/sh
# Writes the guide kept beside it ("$0.guide"), telling its progress on
# stderr as the real ones do; a guide given as days.max refuses more days.
. "$(dirname "$0")/common.sh"
echo "Baixando a programação" >&2
printf 'canal 1 de 2\r' >&2
printf 'canal 2 de 2\n' >&2
if [ -f "$0.maxdays" ] && [ "$days" -gt "$(cat "$0.maxdays")" ]; then
    exit 255
fi
cat "$0.guide" > "$output"
echo "Pronto: 2 canais" >&2
