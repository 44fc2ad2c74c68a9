#!/usr/bin/env bash
# Makes a print queue that writes PDF files the system's default printer, so
# that the end-to-end print test has a real printer to print on:
#   - starts the CUPS scheduler when it is not running (containers have no
#     service manager to start it);
#   - makes cups-pdf write every document into one known directory;
#   - adds the queue Rolmena-PDF on the cups-pdf backend and makes it the default.
# Running it again changes nothing. On standard output it prints one line for
# the shell to evaluate,
#   export ROLMENA_CUPS_PDF_DIR=<where the PDF files appear>
# so use it as:  eval "$(scripts/start-print-queue.sh)"
# When it cannot (not root and no passwordless sudo, or CUPS missing) it says
# so on standard error and exits 0: the print-queue test then skips itself.
set -euo pipefail

readonly queue=Rolmena-PDF
readonly out_dir=/var/spool/cups-pdf/out
readonly pdf_conf=/etc/cups/cups-pdf.conf

skip() {
  echo "start-print-queue: $1; the print-queue test will be SKIPPED" >&2
  exit 0
}
trap 'skip "the command on line $LINENO failed"' ERR

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  sudo=(sudo -n)
else
  skip "not root and no passwordless sudo"
fi

for tool in /usr/sbin/cupsd /usr/sbin/lpadmin /usr/sbin/lpinfo /usr/bin/lpstat; do
  [ -x "$tool" ] || skip "$tool is missing"
done
[ -f "$pdf_conf" ] || skip "$pdf_conf is missing (printer-driver-cups-pdf)"

# Sets "key value" in cups-pdf.conf: replaces the key's line, commented out or
# not, or adds one when the file has none.
set_pdf_option() {
  local key=$1 value=$2
  if grep -Eq "^[[:space:]]*${key}[[:space:]]+${value}[[:space:]]*$" "$pdf_conf"; then
    return
  fi
  if grep -Eq "^#?[[:space:]]*${key}[[:space:]]" "$pdf_conf"; then
    # Only the first such line: the file's comments may name the key again.
    "${sudo[@]}" sed -i -E "0,/^#?[[:space:]]*${key}[[:space:]].*/s||${key} ${value}|" "$pdf_conf"
  else
    echo "${key} ${value}" | "${sudo[@]}" tee -a "$pdf_conf" >/dev/null
  fi
}

# Everyone's documents land in one directory, whoever prints (root included,
# and users cups-pdf does not know, which it calls anonymous). Sticky and
# writable by all like /tmp; cups-pdf hands each file to the user who printed.
"${sudo[@]}" mkdir -p "$out_dir"
"${sudo[@]}" chmod 1777 "$out_dir"
set_pdf_option Out "$out_dir"
set_pdf_option AnonDirName "$out_dir"

scheduler_running() {
  lpstat -r 2>/dev/null | grep -q "scheduler is running"
}

if ! scheduler_running; then
  # cupsd goes into the background by itself once it is listening.
  "${sudo[@]}" /usr/sbin/cupsd || skip "cupsd did not start"
  for _ in $(seq 1 60); do
    scheduler_running && break
    sleep 0.5
  done
  scheduler_running || skip "the CUPS scheduler did not come up"
fi

model=$("${sudo[@]}" /usr/sbin/lpinfo -m 2>/dev/null | awk '$1 ~ /cups-pdf\/CUPS-PDF/ { print $1 }' | sort | tail -n 1)
[ -n "$model" ] || skip "CUPS knows no cups-pdf printer model"

# lpadmin warns that printer drivers are deprecated; say only why it failed.
if ! messages=$("${sudo[@]}" /usr/sbin/lpadmin -p "$queue" -E -v cups-pdf:/ -m "$model" 2>&1); then
  skip "lpadmin could not add $queue: $messages"
fi
# cups-pdf takes PostScript. Made by ghostscript (the default), the PostScript
# carries the printed fonts as Type 3 fonts that lose which letter each glyph
# is, so the text of the PDF could not be read back or searched; pdftocairo
# keeps them TrueType fonts.
"${sudo[@]}" /usr/sbin/lpadmin -p "$queue" -o pdftops-renderer-default=pdftocairo \
  -o printer-is-shared=false
"${sudo[@]}" /usr/sbin/lpadmin -d "$queue"

echo "start-print-queue: $queue is the default printer; its PDF files go to $out_dir" >&2
echo "export ROLMENA_CUPS_PDF_DIR=$out_dir"
