#!/bin/sh
# A guide without end (a tenth of a gigabyte at most, should it not be
# stopped).
. "$(dirname "$0")/common.sh"
{
    printf '<?xml version="1.0"?>\n<tv>\n'
    yes '<programme channel="a" start="20261213200000 +0000"><title>Jornal</title></programme>'
} | head -c 100000000 > "$output"
