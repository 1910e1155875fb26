#!/usr/bin/env bash
# GNOME Files (or Nemo, or Caja) measured on the large synthetic account,
# with and without the module, sessions taking turns.  In a private mount
# namespace: a tmpfs over each file manager's extension folder (the build's
# module for the one measured, or nothing), one over the
# install prefix and one over /home, where the account's folder of 2,000
# audio files is made; an X server of its own; a session bus and a fresh
# home for each session.  Each session leaves its figures in OUT/*.json,
# Nautilus's output beside them.
#
# run.sh --build DIR --out DIR [--rounds N] [--fm nautilus|nemo|caja]
#   --build   a release tree built with the module and ov_bench_nautilus
#   --fm      the file manager, GNOME Files unless said
#   --out     where the run leaves its files: a new or empty folder
#   --rounds  sessions with and without the module, N of each (default 3)
set -euo pipefail

build="" out="" rounds=3 fm=nautilus
args=("$@")
while (($#)); do
  case $1 in
    --build) build=$(realpath "$2"); shift 2 ;;
    --out) out=$(realpath -m "$2"); shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --fm) fm=$2; shift 2 ;;
    *) echo "run.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
[[ -n "$build" && -n "$out" && "$rounds" =~ ^[1-9][0-9]*$ && "$fm" =~ ^(nautilus|nemo|caja)$ ]] ||
  { echo "usage: run.sh --build DIR --out DIR [--rounds N] [--fm nautilus|nemo|caja]" >&2; exit 2; }
self=$(realpath "$0")
bin=$build/bin

# shellcheck source=../../tests/support/stages.sh
source "$(dirname "$self")/../../tests/support/stages.sh"

# Stage 1: a process group and a mount namespace of the run's own.
if [[ -z "${ORVALUNE_NBENCH_STAGE:-}" ]]; then
  need_tools "$fm" Xvfb unshare setsid dbus-run-session cmake
  [[ -x "$bin/ov_bench_nautilus" ]] || { echo "run.sh: $bin/ov_bench_nautilus is not built" >&2; exit 1; }
  prefix=$(install_prefix)
  extensions=$(cached "ORVALUNE_${fm^^}_EXTENSION_DIR")
  [[ -n "$extensions" ]] || { echo "run.sh: $build has no module for $fm" >&2; exit 1; }
  [[ ! -e "$out" || -z "$(ls -A "$out")" ]] || { echo "run.sh: $out is not empty" >&2; exit 1; }
  mkdir -p "$out"
  # Every file manager's extension folder the build installs into is
  # hidden, so that the install reaches none of the system's.
  others=""
  for other in NAUTILUS NEMO CAJA; do others+=" $(cached "ORVALUNE_${other}_EXTENSION_DIR")"; done
  ORVALUNE_PREFIX=$prefix ORVALUNE_EXTENSIONS=$extensions ORVALUNE_ALL_EXTENSIONS=$others \
    in_own_namespace ORVALUNE_NBENCH_STAGE "$self" "${args[@]}"
fi

# Stage 2, inside the namespace, leader of its process group.
trap 'trap "" TERM; kill -TERM -- -$$ 2>/dev/null || true' EXIT
for folder in $ORVALUNE_ALL_EXTENSIONS; do
  mkdir -p "$folder"
  mount -t tmpfs tmpfs "$folder"
done
mkdir -p "$ORVALUNE_PREFIX"
mount -t tmpfs tmpfs "$ORVALUNE_PREFIX"
mount -t tmpfs tmpfs /home
cmake --install "$build" >"$out/install.log"
module=$ORVALUNE_EXTENSIONS/liborvalune-$fm.so
[[ -f "$module" ]] || { echo "run.sh: the install put no module into $ORVALUNE_EXTENSIONS" >&2; exit 1; }
mv "$module" "$out/module.so"
# Tracker's indexer, which Nautilus would start on its bus, works at moments
# of its own choosing: it is kept from starting, for both kinds of session.
services=/usr/share/dbus-1/services
mkdir -p "$out/services"
cp "$services"/*.service "$out/services/"
rm -f "$out/services"/*Tracker3*
mount --bind "$out/services" "$services"

start_xvfb 1280x1024x24
display=":$(tr -d '\n' <"$out/display")"

"$bin/ov_bench_nautilus" prepare --states "$out/states"

# Each session in a process group of its own, which ends with it: Nautilus,
# the daemons its bus started and the bus.
session() {  # session NAME on|off
  local name=$1 mode=$2 status=0 leader
  if [[ $mode == on ]]; then cp "$out/module.so" "$module"; else rm -f "$module"; fi
  mkdir -p "$out/$name/home"
  echo "== $name: $fm $([[ $mode == on ]] && echo with || echo without) the module" >&2
  # What the bus and the daemons it starts say goes to session.log; what
  # the measurement says, to standard error.
  env -i PATH="$ORVALUNE_PREFIX/bin:$PATH" HOME="$out/$name/home" LANG=C.UTF-8 DISPLAY="$display" \
    setsid --wait dbus-run-session -- bash -c 'exec "$@" 2>&3 3>&-' - \
    "$bin/ov_bench_nautilus" session --states "$out/states" --module "$mode" --fm "$fm" \
    --out "$out/$name.json" --log "$out/$name/nautilus.log" 3>&2 2>"$out/$name/session.log" &
  leader=$!
  wait "$leader" || status=$?
  kill -TERM -- "-$leader" 2>/dev/null || true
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
