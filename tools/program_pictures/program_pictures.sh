#!/usr/bin/env bash
# Pictures of the program as a user starts it, under Xvfb (run by hand, from anywhere):
#   tools/program_pictures/program_pictures.sh OUTPUT_FOLDER
# Each scene starts the program through scripts/run with its own settings folder and instance name,
# waits for the window it shows, writes the screen as a PNG (ImageMagick's import) and ends that
# program again:
#   untitled-document.png    first start with nothing to restore: one untitled document window
#   load-progress-N.png      restoring a 10,000-activity package: the load progress window (a few
#                            frames while it reads); load-finished.png its document window after
#   upgrade-window.png       a package of the older version given as argument: the upgrade window
#   fixture-list.png         a package of 40 activities in the list display: list, chart and map of the
#                            newest activity, selected at launch
# PROGRAM_PICTURES_SCALE=2 takes the same pictures at twice the scale (a screen twice the size,
# QT_SCALE_FACTOR=2), named with "-2x"; PROGRAM_PICTURES_ONLY="untitled fixture" takes only the named
# scenes (untitled, large, upgrade, fixture). The maps ask a closed loopback port for tiles, so
# nothing leaves the machine and the map shows its empty background.
# The documents are written by tools/make_sample_document into a scratch folder that is removed at the
# end. There is no window manager under Xvfb: windows sit at the top left of the screen without frames.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build}
[ $# -eq 1 ] || { echo "usage: $0 OUTPUT_FOLDER" >&2; exit 2; }
out=$(mkdir -p "$1" && cd "$1" && pwd)
scale=${PROGRAM_PICTURES_SCALE:-1}
only=${PROGRAM_PICTURES_ONLY:-untitled large upgrade fixture}
suffix=""
[ "$scale" = 1 ] || suffix="-${scale}x"

if [ -z "${PROGRAM_PICTURES_IN_XVFB:-}" ]; then
  # Builds (and installs what is missing) once before the X server starts, so that waiting for a
  # window never waits for a build.
  "$root/scripts/setup"
  "$root/scripts/build"
  PROGRAM_PICTURES_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 $((1280 * scale))x$((800 * scale))x24" "$0" "$out"
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/program-pictures-XXXXXX")
program=""
instance=""
finish() {
  stop
  rm -rf "$scratch"
}
trap finish EXIT

# Starts scripts/run with the given files, with the scene's own settings folder (kept between starts
# of one scene) and instance name; its pid goes to $program.
start() {
  local scene=$1
  shift
  mkdir -p "$scratch/$scene"
  BR_CONFIG_HOME="$scratch/$scene" BR_INSTANCE_NAME="program-pictures-$scene" QT_QPA_PLATFORM=xcb \
    QT_SCALE_FACTOR="$scale" BR_MAP_TILE_URL_TEMPLATE="http://127.0.0.1:9/{z}/{x}/{y}.png" \
    "$root/scripts/run" "$@" >>"$scratch/$scene.log" 2>&1 &
  program=$!
  instance="program-pictures-$scene"
}

# Ends the program (scripts/run ends in it) and the socket file of its instance, which a killed
# program leaves behind.
stop() {
  [ -n "$program" ] || return 0
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
  program=""
  rm -f "${TMPDIR:-/tmp}/$instance-$(id -u)"
}

# True when a top-level window whose line of `xwininfo -root -tree` matches the pattern is on the
# screen (the list also holds windows made but not shown, or hidden again).
showing() {
  local id
  for id in $(xwininfo -root -tree 2>/dev/null | grep -E -- "$1" | awk '{print $1}'); do
    xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable" && return 0
  done
  return 1
}

# Waits up to $2 seconds (default 120) for a window matching the pattern $1 to show.
wait_for() {
  local pattern=$1 limit=${2:-120} waited=0
  until showing "$pattern"; do
    if ! kill -0 "$program" 2>/dev/null; then
      echo "program_pictures: the program ended before showing '$pattern'" >&2
      return 1
    fi
    if [ "$waited" -ge $((limit * 10)) ]; then
      echo "program_pictures: no window '$pattern' after $limit s" >&2
      return 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
}

shoot() {
  local name="${1%.png}$suffix.png"
  import -window root "$out/$name"
  echo "program_pictures: wrote $out/$name"
}

wanted() { [[ " $only " == *" $1 "* ]]; }

# 1. The first start: an untitled document (an empty document: only the map and the status strip).
if wanted untitled; then
start untitled
wait_for '"Untitled"'
sleep 1 # the first paint after mapping
shoot untitled-document.png
stop
fi

# 2. The load progress window while 10,000 activities are read (the frameless 320 x 64 window). The
# first start opens the package given to it and notes it as open; the second start restores it, so
# that no untitled document window (made when there is nothing to restore) lies over the load window
# (without a window manager, the window shown last is on top).
if wanted large; then
"$build/tools/make_sample_document" "$scratch/Large.kesalog4" 10000
start large "$scratch/Large.kesalog4"
wait_for '"Large\.kesalog4"' 300
sleep 2 # the settings are written a second after a change
stop
grep -q Large.kesalog4 "$scratch/large/"* || echo "program_pictures: the open package was not noted" >&2
start large
wait_for ' 320x64\+' 300
frame=1
while showing ' 320x64\+' && [ $frame -le 6 ]; do
  shoot "load-progress-$frame.png"
  frame=$((frame + 1))
  sleep 0.3
done
wait_for '"Large\.kesalog4"' 300
sleep 1
shoot load-finished.png
stop
fi

# 3. The upgrade window of a package of the older version (it bears the document's name).
if wanted upgrade; then
"$build/tools/make_sample_document" "$scratch/Older.kesalog3" 20
start upgrade "$scratch/Older.kesalog3"
wait_for '"Older\.kesalog3"'
sleep 1
shoot upgrade-window.png
stop
fi

# 4. A document in the list display: the newest activity is selected at launch, so the chart and the
# map show it.
if wanted fixture; then
"$build/tools/make_sample_document" "$scratch/Fixture.kesalog4" 40 1
start fixture "$scratch/Fixture.kesalog4"
wait_for '"Fixture\.kesalog4"'
sleep 2
shoot fixture-list.png
stop
fi
