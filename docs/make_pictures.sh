#!/usr/bin/env bash
# Renders the README's pictures: trains on the example corpus from a fixed
# starting state, runs symprop-analyse's test, cluster and curve jobs, and
# takes a PNG of each SVG with headless Chromium, or with rsvg-convert where
# there is no Chromium. Needs chromium or librsvg2-bin (Debian).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp examples/rollen.pat "$work/"
cd "$work"
# 25027: the state a run started at 2026-01-01 12:00:03 UTC took from the
# clock, which the pictures were first drawn from.
"$root/build/symprop" -p rollen.pat -m 3000 -q 0.02 -s 25 -S 25027 > run.txt
"$root/build/symprop-analyse" -t -p rollen.pat -w rolle000.wt -l rolle000.vec > test.txt
"$root/build/symprop-analyse" -c -l rolle000.vec -g clusters.svg > clusters.txt
"$root/build/symprop-analyse" -k -i run.txt -g curve.svg -L -o curve

browser=(chromium --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
         --disable-component-update --disable-sync --hide-scrollbars --user-data-dir="$work/profile")
# Chromium will not start as root without it; users' runs keep the sandbox.
[ "$(id -u)" -eq 0 ] && browser+=(--no-sandbox)
shot() {  # svg, png, width, height
    if command -v chromium >/dev/null; then
        "${browser[@]}" --window-size="$3,$4" --screenshot="$root/docs/$2" "file://$work/$1" 2>/dev/null
    else
        rsvg-convert --background-color=white "$work/$1" -o "$root/docs/$2"
    fi
}
shot clusters.svg clusters.png 640 600
shot curve.svg curve.png 640 580
