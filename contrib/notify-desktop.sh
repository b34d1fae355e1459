#!/bin/sh
# An on-call and on-ring program for ZADOVAZI: a desktop notification, or an e-mail
# when no desktop is there.
#
# Use:   zadovazi --on-call /path/to/notify-desktop.sh
#   (or ZADOVAZI_ON_CALL=/path/to/notify-desktop.sh in /etc/default/zadovazi), and
#   --on-ring /path/to/notify-desktop.sh (ZADOVAZI_ON_RING) for "MOM IS CALLING"
#   while the call still rings (MOM being the name the DIALER list gives the
#   caller's number; else the caller ID's name or number).
# It shows a notification with notify-send when a desktop session is reachable
# (DISPLAY or WAYLAND_DISPLAY set, libnotify-bin installed); otherwise it mails
# the call to $NOTIFY_MAIL_TO with mail(1) (bsd-mailx or mailutils), if set.
#
# Under the service its output goes to the journal: a failure is told in one
# short line, never with the helper's whole complaint.
#
# ZADOVAZI passes the call in the environment, never as shell text. The name and
# number come from the phone line, the listed name from a file: they are only ever
# used quoted, as data.
set -eu

who="${ZADOVAZI_LISTED_NAME:-${ZADOVAZI_NAME:-${ZADOVAZI_NUMBER:-}}}"
if [ "${ZADOVAZI_EVENT:-call}" = ring ]; then
    title="$(printf '%s' "${who:-SOMEBODY}" | tr '[:lower:]' '[:upper:]') IS CALLING"
else
    title="Call received: ${ZADOVAZI_RINGS:-?} rings"
fi
body="${ZADOVAZI_DATE:-} ${ZADOVAZI_TIME:-}"
[ -n "${ZADOVAZI_NUMBER:-}" ] && body="$body
Number: $ZADOVAZI_NUMBER"
[ -n "${ZADOVAZI_NAME:-}" ] && body="$body
Name: $ZADOVAZI_NAME"
[ -n "${ZADOVAZI_LISTED_NAME:-}" ] && body="$body
Listed as: $ZADOVAZI_LISTED_NAME"

# One line of at most 200 characters on standard error, and the end.
fail() {
    printf 'notify-desktop.sh: %.200s\n' "$(printf '%s' "$*" | tr -s '\r\n\t' '   ')" >&2
    exit 1
}

if { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; } && command -v notify-send >/dev/null 2>&1; then
    failure=$(notify-send --app-name=zadovazi -- "$title" "$body" 2>&1 >/dev/null) ||
        fail "notify-send failed: $failure"
    exit 0
fi
if [ -n "${NOTIFY_MAIL_TO:-}" ] && command -v mail >/dev/null 2>&1; then
    case "$NOTIFY_MAIL_TO" in -*) fail "bad NOTIFY_MAIL_TO" ;; esac
    failure=$(printf '%s\n' "$body" | mail -s "$title" "$NOTIFY_MAIL_TO" 2>&1 >/dev/null) ||
        fail "mail to $NOTIFY_MAIL_TO failed: $failure"
    exit 0
fi
fail "no desktop and no NOTIFY_MAIL_TO: $title, $body"
