#!/usr/bin/env bash
# Dolphin measured on the large synthetic account, with and without the
# plugins, sessions taking turns.  In a private mount namespace: a tmpfs
# over /home, where the account's folder of 2,000 audio files is made; an X
# server of its own; a session bus and a fresh home for each session.  Each
# session leaves its figures in OUT/*.json, Dolphin's output beside them;
# the table goes to standard output.
#
# run.sh --build DIR --out DIR [--rounds N]
#   --build   a release tree built with the plugins and ov_bench_dolphin
#   --out     where the run leaves its files: a new or empty folder
#   --rounds  sessions with and without the plugins, N of each (default 3)
set -euo pipefail

build="" out="" rounds=3
args=("$@")
while (($#)); do
  case $1 in
    --build) build=$(realpath "$2"); shift 2 ;;
    --out) out=$(realpath -m "$2"); shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    *) echo "run.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
[[ -n "$build" && -n "$out" && "$rounds" =~ ^[1-9][0-9]*$ ]] ||
  { echo "usage: run.sh --build DIR --out DIR [--rounds N]" >&2; exit 2; }
self=$(realpath "$0")
bin=$build/bin

# shellcheck source=../../tests/support/stages.sh
source "$(dirname "$self")/../../tests/support/stages.sh"

# Stage 1: a process group and a mount namespace of the run's own.
if [[ -z "${ORVALUNE_DBENCH_STAGE:-}" ]]; then
  need_tools dolphin Xvfb xdotool import unshare setsid dbus-run-session
  for program in ov_bench_dolphin ov_bench_dolphin_menus; do
    [[ -x "$bin/$program" ]] || { echo "run.sh: $bin/$program is not built" >&2; exit 1; }
  done
  plugins=$build/$(cached ORVALUNE_DOLPHIN_PLUGIN_DIR)
  [[ -f "$plugins/kf5/overlayicon/orvalune-overlay.so" ]] ||
    { echo "run.sh: $build has no Dolphin plugins" >&2; exit 1; }
  # Dolphin also loads what Qt's own folder holds: a session without the
  # plugins must not find them there.
  qt=$(qmake -query QT_INSTALL_PLUGINS 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt5/plugins)
  [[ ! -e "$qt/kf5/overlayicon/orvalune-overlay.so" ]] ||
    { echo "run.sh: the plugins are installed in $qt, where every session would load them" >&2; exit 1; }
  [[ ! -e "$out" || -z "$(ls -A "$out")" ]] || { echo "run.sh: $out is not empty" >&2; exit 1; }
  mkdir -p "$out"
  ORVALUNE_PLUGINS=$plugins in_own_namespace ORVALUNE_DBENCH_STAGE "$self" "${args[@]}"
fi

# Stage 2, inside the namespace, leader of its process group.  KIO starts
# its workers in process groups of their own: they are found by the run's
# folder in their command lines.
leftovers() {
  local pids
  pids=$(pgrep -f -- "$out/" | grep -vx "$$" || true)
  [[ -z "$pids" ]] || kill -TERM $pids 2>/dev/null || true
}
trap 'trap "" TERM; kill -TERM -- -$$ 2>/dev/null || true; leftovers' EXIT
mount -t tmpfs tmpfs /home

start_xvfb 1280x1024x24
display=":$(tr -d '\n' <"$out/display")"

echo "== the account's folder of 2,000 audio files: $("$bin/ov_bench_dolphin" prepare)" >&2

# Each session in a process group of its own, which ends with it: Dolphin,
# the daemons its bus started and the bus.
session() {  # session NAME on|off
  local name=$1 mode=$2 status=0 leader
  mkdir -p "$out/$name/runtime"
  chmod 700 "$out/$name/runtime"
  echo "== $name: Dolphin $([[ $mode == on ]] && echo with || echo without) the plugins" >&2
  env -i PATH="$PATH" HOME="$out/$name" LANG=C.UTF-8 DISPLAY="$display" \
    XDG_RUNTIME_DIR="$out/$name/runtime" QT_QPA_PLATFORM=xcb QT_PLUGIN_PATH="$ORVALUNE_PLUGINS" \
    setsid --wait dbus-run-session -- bash -c 'exec "$@" 2>&3 3>&-' - \
    "$bin/ov_bench_dolphin" session --plugins "$mode" --out "$out/$name.json" \
    --log "$out/$name/dolphin.log" 3>&2 2>"$out/$name/session.log" &
  leader=$!
  wait "$leader" || status=$?
  kill -TERM -- "-$leader" 2>/dev/null || true
  leftovers
  return "$status"
}

# Turns alternate which goes first, so that neither always meets the
# machine as the other left it.
for round in $(seq "$rounds"); do
  if ((round % 2)); then order=(off on); else order=(on off); fi
  for mode in "${order[@]}"; do
    session "round-$round-$mode" "$mode"
  done
done

echo "== the menu plugin in process" >&2
mkdir -p "$out/menus/runtime"
chmod 700 "$out/menus/runtime"
env -i PATH="$PATH" HOME="$out/menus" LANG=C.UTF-8 XDG_RUNTIME_DIR="$out/menus/runtime" \
  dbus-run-session -- "$bin/ov_bench_dolphin_menus" \
  "$ORVALUNE_PLUGINS/kf5/kfileitemaction/orvalune-actions.so" >"$out/menus.md" 2>"$out/menus/session.log"

status=0
"$bin/ov_bench_dolphin" report "$out"/round-*.json || status=$?
cat "$out/menus.md"
exit "$status"
