#!/bin/sh
# An on-call and on-ring program for ZADOVAZI: an HTTP push with curl, for a phone
# push service or a chat webhook that takes a JSON body.
#
# Use:   PUSH_URL=https://push.example.org/my-topic zadovazi --on-call /path/to/push-http.sh
#   and/or --on-ring /path/to/push-http.sh, which pushes "MOM IS CALLING" while the
#   call still rings, before the answering machine picks up (MOM being the name the
#   DIALER list gives the caller's number; else the caller ID's name or number).
#   As a service: PUSH_URL=... and ZADOVAZI_ON_CALL=/path/to/push-http.sh or
#   ZADOVAZI_ON_RING=/path/to/push-http.sh in /etc/default/zadovazi. PUSH_TOKEN,
#   when set, is sent as a bearer token.
# Needs curl and jq (to build the JSON body safely). ZADOVAZI kills the program
# after 60 seconds, so curl is given 30. What it prints goes to the journal under
# the service, so the push service's reply is thrown away and a failure is told
# in one short line (curl's own reason, cut to 200 characters).
#
# The name and number come from the phone line, the listed name from a file: jq
# puts them into the body as JSON strings, so no quote or byte in them can change
# the request.
set -eu

: "${PUSH_URL:?set PUSH_URL to the address to post to}"

body=$(jq -n \
    --arg event "${ZADOVAZI_EVENT:-call}" \
    --arg date "${ZADOVAZI_DATE:-}" --arg time "${ZADOVAZI_TIME:-}" \
    --arg rings "${ZADOVAZI_RINGS:-0}" --arg number "${ZADOVAZI_NUMBER:-}" \
    --arg name "${ZADOVAZI_NAME:-}" --arg listed "${ZADOVAZI_LISTED_NAME:-}" \
    --arg call "${ZADOVAZI_CALL_NUMBER:-0}" \
    '($listed | if . != "" then . else $name end) as $who
     | (if $who != "" then $who elif $number != "" then $number else "SOMEBODY" end) as $caller
     | {text: (if $event == "ring" then ($caller | ascii_upcase) + " IS CALLING"
               else "Call received " + $date + " " + $time + ", " + $rings + " rings"
                    + (if $number != "" then ", from " + $number else "" end)
                    + (if $who != "" then " (" + $who + ")" else "" end) end),
        event: $event, date: $date, time: $time, rings: ($rings | tonumber), number: $number,
        name: $name, listed_name: $listed, call: ($call | tonumber)}')

set -- --silent --show-error --fail --max-time 30 \
    --header "Content-Type: application/json" --data-binary @-
[ -n "${PUSH_TOKEN:-}" ] && set -- "$@" --header "Authorization: Bearer $PUSH_TOKEN"
set -- "$@" --output /dev/null --url "$PUSH_URL"
if ! failure=$(printf '%s' "$body" | curl "$@" 2>&1); then
    printf 'push-http.sh: the push to %.80s failed: %.200s\n' "$PUSH_URL" \
        "$(printf '%s' "$failure" | tr -s '\r\n\t' '   ')" >&2
    exit 1
fi
