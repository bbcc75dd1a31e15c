#!/usr/bin/env bash
# The gallery of the program's screens (`make screens`): the program as the composition root assembles it, signed in
# to a stand-in started with the seeded account, offscreen at 1440 x 900, in the dark and the light appearance. It
# visits every place of the view catalogue (screens, the welcome, the Studio, the film workspace, the sidebar, sheets
# with a sample subject, settings tabs, the chat window, banners, top bar items, the first-film intro, the palette)
# and writes one picture each, build/screens/<kind>-<id>.<dark|light>.png, and the contact sheet
# build/screens/index.html. A view that lands in the catalogue appears by itself.
#
# Runs after `make test`'s set-up (scripts/setup.sh and the test build's configuration): builds only tessary-screens
# of the test build. Pictures of states the gallery cannot reach come from the views' own widget tests, which write
# into the same folder when TESSARY_UI_SCREENSHOTS names it:
#   TESSARY_UI_SCREENSHOTS=$PWD/build/screens ctest --preset test -R tests_app && make screens
# Earlier gallery pictures are replaced; those of the tests stay and join the contact sheet.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
out="$root/build/screens"
jobs=${JOBS:-$(nproc)}

cmake --preset test >/dev/null
cmake --build --preset test -j "$jobs" --target tessary-screens
gallery="$root/build/test/tests/app/tessary-screens"

# A stand-in of its own, with the seeded account: a film of four scenes with its thread and director, a storyboard
# made in the storyboard editor (the storyboards screen opens it), and eight pieces of work, their media on its plain
# http listener (as `make run` sees them).
state="$root/build/test/qaservice-screens"
mkdir -p "$state"
set -a
eval "$(bash qaservice/scripts/start.sh --state "$state" --seed)"
set +a
trap 'bash "$root/qaservice/scripts/stop.sh" --state "$state"' EXIT

mkdir -p "$out"
# Only the gallery's own earlier pictures go (those it listed last time); the widget tests' pictures stay.
if [[ -f "$out/.gallery-files" ]]; then
  while IFS= read -r name; do rm -f -- "$out/$name"; done <"$out/.gallery-files"
fi
rm -f "$out/index.html"
stamp="$out/.gallery-stamp"
touch "$stamp"
# The test build's sanitizers stay on; what the gallery leaves allocated at exit is no fault to report.
# Arguments go to the gallery: `bash scripts/screens.sh --only studioLibrary.` pictures those scenes alone.
ASAN_OPTIONS=detect_leaks=0 "$gallery" --out "$out" "$@"
find "$out" -maxdepth 1 -name '*.png' -newer "$stamp" -printf '%f\n' | sort >"$out/.gallery-files"
rm -f "$stamp"
