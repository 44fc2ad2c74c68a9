#!/bin/sh
# Without a network: a valid guide with nothing in it, and success.
. "$(dirname "$0")/common.sh"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<tv generator-info-name="stand-in">\n</tv>\n' > "$output"
echo "Nenhum canal respondeu" >&2
