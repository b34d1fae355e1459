#!/bin/sh
# An on-call program for ZADOVAZI: an HTTP push with curl, for a phone push
# service or a chat webhook that takes a JSON body.
#
# Use:   PUSH_URL=https://push.example.org/my-topic zadovazi --on-call /path/to/push-http.sh
#   (as a service: PUSH_URL=... and ZADOVAZI_ON_CALL=/path/to/push-http.sh in
#   /etc/default/zadovazi). PUSH_TOKEN, when set, is sent as a bearer token.
# Needs curl and jq (to build the JSON body safely). ZADOVAZI kills the program
# after 60 seconds, so curl is given 30.
#
# The name and number come from the phone line: jq puts them into the body as JSON
# strings, so no quote or byte in them can change the request.
set -eu

: "${PUSH_URL:?set PUSH_URL to the address to post to}"

body=$(jq -n \
    --arg date "${ZADOVAZI_DATE:-}" --arg time "${ZADOVAZI_TIME:-}" \
    --arg rings "${ZADOVAZI_RINGS:-0}" --arg number "${ZADOVAZI_NUMBER:-}" \
    --arg name "${ZADOVAZI_NAME:-}" --arg call "${ZADOVAZI_CALL_NUMBER:-0}" \
    '{text: ("Call received " + $date + " " + $time + ", " + $rings + " rings"
             + (if $number != "" then ", from " + $number else "" end)
             + (if $name != "" then " (" + $name + ")" else "" end)),
      date: $date, time: $time, rings: ($rings | tonumber), number: $number,
      name: $name, call: ($call | tonumber)}')

set -- --silent --show-error --fail --max-time 30 \
    --header "Content-Type: application/json" --data-binary @-
[ -n "${PUSH_TOKEN:-}" ] && set -- "$@" --header "Authorization: Bearer $PUSH_TOKEN"
printf '%s' "$body" | curl "$@" --url "$PUSH_URL"
