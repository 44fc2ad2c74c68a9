#!/bin/sh
# Answers what a grabber is asked of itself: its description and its
# capabilities ("$0.description" and "$0.capabilities" when there are), and
# notes each question in asked.log, in the folder above its own.
echo "$(basename "$0") $*" >> "$(dirname "$0")/../asked.log"
# Some need a server even to describe themselves, and fail without one.
if [ -f "$0.fails" ]; then
    echo "Failed to fetch http://supplement.example.org/channel_ids" >&2
    exit 1
fi
case "$1" in
    --description)
        if [ -f "$0.description" ]; then cat "$0.description"; else echo "Stand-in"; fi ;;
    --capabilities)
        if [ -f "$0.capabilities" ]; then cat "$0.capabilities"; else printf 'baseline\nmanualconfig\n'; fi ;;
    *) exit 1 ;;
esac
