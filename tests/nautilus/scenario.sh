#!/usr/bin/env bash
# GNOME Files with the extension, end to end and headless.  The build is
# installed into a private mount namespace (a tmpfs over Nautilus's extension
# folder and one over the install prefix), so the machine's own installation
# is neither needed nor changed.  On an X server of its own, with a fresh home
# and a session bus of its own, one of the cases runs (case_NAME.sh beside
# this file, with the helpers of scenario_lib.sh):
#   basics   a folder shown, its emblems painted, a menu, "Library" chosen,
#            the emblem moving after a save
#   menus    folders that repeat names, a chooser for folders too many for a
#            menu, memory over many menus
#   folders  a folder shown again after a save, a window closed
#   quit     GNOME Files quitting while a large save is read
# Every step waits on its outcome (the module's debug lines, files, screen
# pixels) until a deadline, never for a fixed time.
#
# scenario.sh --build DIR --out DIR [--case NAME] [--demo]
#   --build  a configured and built tree whose install puts the module in place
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
[[ -n "$build" && -n "$out" ]] || { echo "usage: scenario.sh --build DIR --out DIR [--case NAME] [--demo]" >&2; exit 2; }
self=$(realpath "$0")
here=$(dirname "$self")
[[ -f "$here/case_$case.sh" ]] || { echo "scenario.sh: no case $case" >&2; exit 2; }

# shellcheck source=../support/stages.sh
source "$here/../support/stages.sh"

# ---------------------------------------------------------------------------
# Stage 1: a process group and a mount namespace of the scenario's own.
if [[ -z "${ORVALUNE_SCENARIO_STAGE:-}" ]]; then
  need_tools nautilus Xvfb xdotool import convert unshare setsid dbus-run-session cmake
  prefix=$(install_prefix)
  extensions=$(cached ORVALUNE_NAUTILUS_EXTENSION_DIR)
  [[ -n "$extensions" ]] || { echo "scenario.sh: $build has no Nautilus module" >&2; exit 1; }
  rm -rf "$out"
  mkdir -p "$out"
  ORVALUNE_PREFIX=$prefix ORVALUNE_EXTENSIONS=$extensions \
    in_own_namespace ORVALUNE_SCENARIO_STAGE "$self" "${args[@]}"
fi

# ---------------------------------------------------------------------------
# Stage 2, inside the namespace, leader of its process group: install, start
# the X server, run the session, and end every process started on the way.
if [[ "$ORVALUNE_SCENARIO_STAGE" == namespace ]]; then
  trap 'trap "" TERM; kill -TERM -- -$$ 2>/dev/null || true' EXIT
  mkdir -p "$ORVALUNE_EXTENSIONS" "$ORVALUNE_PREFIX"
  mount -t tmpfs tmpfs "$ORVALUNE_EXTENSIONS"
  mount -t tmpfs tmpfs "$ORVALUNE_PREFIX"
  # GNOME Files' part only: the other file managers' modules install into
  # folders outside these two.
  for component in common nautilus; do
    cmake --install "$build" --component "$component" >>"$out/install.log"
  done
  [[ -f "$ORVALUNE_EXTENSIONS/liborvalune-nautilus.so" ]] ||
    { echo "scenario.sh: the install put no module into $ORVALUNE_EXTENSIONS" >&2; exit 1; }

  start_xvfb 1024x768x24

  # A fresh home: Nautilus keeps its view settings in dconf, under it.
  mkdir -p "$out/home"
  # The daemons that the bus starts write to its output: that goes to a
  # file, and the scenario reports on descriptor 3.
  status=0
  env -i PATH="$ORVALUNE_PREFIX/bin:$PATH" HOME="$out/home" LANG=C.UTF-8 \
    DISPLAY=":$(tr -d '\n' <"$out/display")" \
    ORVALUNE_SCENARIO_STAGE=session ORVALUNE_PREFIX="$ORVALUNE_PREFIX" \
    dbus-run-session -- "$self" "${args[@]}" 3>&1 >"$out/session.log" 2>&1 || status=$?
  exit "$status"
fi

# ---------------------------------------------------------------------------
# Stage 3, on the private session bus: the case itself.
exec >&3 2>&3 3>&-
# shellcheck source=scenario_lib.sh
source "$here/scenario_lib.sh"
# shellcheck source=/dev/null
source "$here/case_$case.sh"
