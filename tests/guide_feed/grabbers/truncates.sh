#!/bin/sh
# Empties the file it is given, then finds it has no configuration.
. "$(dirname "$0")/common.sh"
: > "$output"
echo "using config filename $HOME/.xmltv/tv_grab_pt_vodafone.conf" >&2
echo "Config file does not exist, run with --configure first" >&2
exit 1
