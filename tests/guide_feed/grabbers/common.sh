# Read by the stand-in grabbers: their arguments, as XMLTV grabbers take
# them, each one kept a line in "$0.args" for the tests to look at.
output=""
days=""
: > "$0.args"
while [ $# -gt 0 ]; do
    printf '%s\n' "$1" >> "$0.args"
    case "$1" in
        --output) output="$2"; printf '%s\n' "$2" >> "$0.args"; shift ;;
        --days) days="$2"; printf '%s\n' "$2" >> "$0.args"; shift ;;
        --config-file) printf '%s\n' "$2" >> "$0.args"; shift ;;
    esac
    shift
done
