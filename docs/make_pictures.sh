#!/usr/bin/env bash
# Renders the README's pictures: trains on the example corpus from a fixed
# starting state, runs symprop-analyse's test, cluster, curve and projection
# jobs; then five seeded runs of the study split with snapshots, their
# held-out curves, category scores and projection paths; and takes a PNG of
# each SVG with headless Chromium, or with rsvg-convert where there is no
# Chromium. Needs chromium or librsvg2-bin (Debian).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp examples/rollen.pat examples/rollen.cat "$work/"
mkdir "$work/studie"
cp examples/rollen-train.pat examples/rollen-test.pat examples/rollen.cat "$work/studie/"
cd "$work"
# 25027: the state a run started at 2026-01-01 12:00:03 UTC took from the
# clock, which the pictures were first drawn from.
"$root/build/symprop" -p rollen.pat -m 3000 -q 0.02 -s 25 -S 25027 > run.txt
"$root/build/symprop-analyse" -t -p rollen.pat -w rolle000.wt -l rolle000.vec > test.txt
"$root/build/symprop-analyse" -c -l rolle000.vec -g clusters.svg > clusters.txt
"$root/build/symprop-analyse" -k -i run.txt -g curve.svg -L -o curve
"$root/build/symprop-analyse" -j -l rolle000.vec -K rollen.cat -g projectie.svg > projectie.txt

# How the representations develop: the README's commands, the runs one
# after another so that rolle00N is always seed N+1.
(
    cd studie
    for seed in 1 2 3 4 5; do "$root/build/symprop" -p rollen-train.pat -m 1000 -q 0 -S $seed -u 50 -z; done
    runs=(-u rolle000 -u rolle001 -u rolle002 -u rolle003 -u rolle004)
    "$root/build/symprop-analyse" -t -p rollen-test.pat -K rollen.cat "${runs[@]}" -g ontwikkeling.svg -o ontwikkeling > ontwikkeling.txt
    "$root/build/symprop-analyse" -c -K rollen.cat "${runs[@]}" -g scores.svg -o scores > scores.txt
    "$root/build/symprop-analyse" -j -K rollen.cat -u rolle000 -g paden.svg > paden.txt
)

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
shot projectie.svg projectie.png 800 660
shot studie/ontwikkeling.svg ontwikkeling.png 620 930
shot studie/scores.svg scores.png 620 1214
shot studie/paden.svg paden.png 800 660
