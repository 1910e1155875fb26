#!/usr/bin/env bash
# Dolphin with the extension, end to end and headless.  Dolphin finds the
# plugins of the build tree through QT_PLUGIN_PATH, so nothing is installed
# and no root is needed.  On an X server of its own, with a fresh home and a
# session bus of its own, one of the cases runs (case_NAME.sh beside this
# file):
#   basics   a folder shown, its badges painted, a second window, the menu
#            and its upload ask, a save that moves the badge, a folder
#            expanded in the details view
#   quit     Dolphin quitting while a large save is read
#   menus    with Qt's own style: a large account's folders folded into a
#            chooser, walked from the keyboard; a file whose name is not
#            UTF-8
# Every step waits on its outcome (the extension's debug lines, files,
# screen pixels) until a deadline, never for a fixed time.
#
# scenario.sh --build DIR --out DIR [--case NAME] [--demo]
#   --build  a configured and built tree with the Dolphin plugins
#   --out    where the run leaves its logs, home and screenshots (emptied first)
#   --case   the case to run, basics by default
#   --demo   tell each step as it goes and keep screenshots of the window
set -euo pipefail

build="" out="" demo=0 case=basics
args=("$@")
while (($#)); do
  case $1 in
    --build) build=$(realpath "$2"); shift 2 ;;
    --out) out=$(realpath -m "$2"); shift 2 ;;
    --case) case=$2; shift 2 ;;
    --demo) demo=1; shift ;;
    *) echo "scenario.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
[[ -n "$build" && -n "$out" ]] ||
  { echo "usage: scenario.sh --build DIR --out DIR [--case NAME] [--demo]" >&2; exit 2; }
self=$(realpath "$0")
here=$(dirname "$self")
[[ -f "$here/case_$case.sh" ]] || { echo "scenario.sh: no case $case" >&2; exit 2; }

# shellcheck source=../support/stages.sh
source "$here/../support/stages.sh"

# ---------------------------------------------------------------------------
# Stage 1: a process group of the scenario's own, whose leader ends every
# process started on the way.
if [[ -z "${ORVALUNE_SCENARIO_STAGE:-}" ]]; then
  need_tools dolphin Xvfb xdotool import convert setsid dbus-run-session
  plugins=$build/$(cached ORVALUNE_DOLPHIN_PLUGIN_DIR)
  [[ -f "$plugins/kf5/overlayicon/orvalune-overlay.so" ]] ||
    { echo "scenario.sh: $build has no Dolphin plugins" >&2; exit 1; }
  rm -rf "$out"
  mkdir -p "$out"
  ORVALUNE_SCENARIO_STAGE=group ORVALUNE_PLUGINS=$plugins exec setsid --wait "$self" "${args[@]}"
fi

# ---------------------------------------------------------------------------
# Stage 2, leader of its process group: the X server and the session.
if [[ "$ORVALUNE_SCENARIO_STAGE" == group ]]; then
  # KIO starts its workers in process groups of their own: they are found
  # by the run's folder in their command lines.
  leftovers() {
    local pids
    pids=$(pgrep -f -- "$out/" | grep -vx "$$" || true)
    [[ -z "$pids" ]] || kill -TERM $pids 2>/dev/null || true
  }
  trap 'trap "" TERM; kill -TERM -- -$$ 2>/dev/null || true; leftovers' EXIT
  start_xvfb 1024x768x24

  # A fresh home: Dolphin keeps its settings under it.
  mkdir -p "$out/home" "$out/runtime"
  chmod 700 "$out/runtime"
  # The daemons that the bus starts write to its output: that goes to a
  # file, and the scenario reports on descriptor 3.
  status=0
  env -i PATH="$build/bin:$PATH" HOME="$out/home" LANG=C.UTF-8 XDG_RUNTIME_DIR="$out/runtime" \
    DISPLAY=":$(tr -d '\n' <"$out/display")" QT_QPA_PLATFORM=xcb \
    QT_PLUGIN_PATH="$ORVALUNE_PLUGINS" ORVALUNE_SCENARIO_STAGE=session \
    dbus-run-session -- "$self" "${args[@]}" 3>&1 >"$out/session.log" 2>&1 || status=$?
  exit "$status"
fi

# ---------------------------------------------------------------------------
# Stage 3, on the private session bus: the case itself.
exec >&3 2>&3 3>&-
log=$out/dolphin.log
# shellcheck source=../support/scenario_lib.sh
source "$here/../support/scenario_lib.sh"

# open_dolphin FOLDER: a new Dolphin window on FOLDER, in a process of its
# own, its lines added to the log.
open_dolphin() {
  G_MESSAGES_DEBUG=orvalune dolphin --new-window "$1" >>"$log" 2>&1 &
  dolphin_pid=$!
}
ready='orvalune-DEBUG: [0-9:.]+: ready, resources in '  # an extension is made
badge_of() { grep -aF "badge: $(uri "$1") " "$log" | tail -n 1 | sed 's/.* //'; }
badged() { [[ "$(badge_of "$1")" == /*/Badge.png ]]; }
not_badged() { [[ "$(badge_of "$1")" == none ]]; }

# shellcheck source=/dev/null
source "$here/case_$case.sh"
