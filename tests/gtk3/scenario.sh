#!/usr/bin/env bash
# Nemo or Caja with the extension, end to end and headless.  The build is
# installed into a private mount namespace (a tmpfs over the install
# prefix), so the machine's own installation is neither needed nor changed.
# Nemo reads modules from its one compiled-in folder: a copy of the folder
# above it, with an extension folder that holds only this module, is
# mounted over it.  Caja reads the folders of CAJA_EXTENSION_DIRS first:
# the module is installed into one of the run's own, and the system's
# folder, where another copy may lie, is hidden under an empty tmpfs.  On an
# X server of its own, with a fresh home and a session bus of its own, one
# of the cases runs (case_NAME.sh beside this file, with the helpers of
# scenario_lib.sh):
#   basics   a folder shown, the emblems painted, another file's menu first
#            and then "Library" chosen from the keyboard, the emblem moving
#            after a save, the folder leaving after going up
#   menus    folders too many for a menu: the chooser of a folded submenu
#   french   the badge's label, the menu and the chooser's window in French
#   loading  a menu opened while a large state is read: made at once, of
#            the state before it
#   crowded  (Nemo) a folder of 400 files: the badges in sight come before
#            Nemo asks about them, and the files scrolled into sight later
#            show what a save and a rename left them
# Every step waits on its outcome (the module's debug lines, files, screen
# pixels) until a deadline, never for a fixed time.
#
# scenario.sh --fm nemo|caja --build DIR --out DIR [--case NAME] [--demo]
#   --fm     the file manager
#   --build  a configured and built tree with that file manager's module
#   --out    where the run leaves its logs, home and screenshots (emptied first)
#   --case   the case to run, basics by default
#   --demo   tell each step as it goes and keep screenshots of the window
set -euo pipefail

fm="" build="" out="" demo=0 case=basics
args=("$@")
while (($#)); do
  case $1 in
    --fm) fm=$2; shift 2 ;;
    --build) build=$(realpath "$2"); shift 2 ;;
    --out) out=$(realpath -m "$2"); shift 2 ;;
    --case) case=$2; shift 2 ;;
    --demo) demo=1; shift ;;
    *) echo "scenario.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
[[ "$fm" == nemo || "$fm" == caja ]] && [[ -n "$build" && -n "$out" ]] ||
  { echo "usage: scenario.sh --fm nemo|caja --build DIR --out DIR [--case NAME] [--demo]" >&2; exit 2; }
self=$(realpath "$0")
here=$(dirname "$self")
[[ -f "$here/case_$case.sh" ]] || { echo "scenario.sh: no case $case" >&2; exit 2; }

# shellcheck source=../support/stages.sh
source "$here/../support/stages.sh"

# ---------------------------------------------------------------------------
# Stage 1: a process group and a mount namespace of the scenario's own.
if [[ -z "${ORVALUNE_SCENARIO_STAGE:-}" ]]; then
  need_tools "$fm" Xvfb xdotool import convert unshare setsid dbus-run-session cmake
  prefix=$(install_prefix)
  extensions=$(cached "ORVALUNE_${fm^^}_EXTENSION_DIR")
  [[ -n "$extensions" ]] || { echo "scenario.sh: $build has no ${fm^} module" >&2; exit 1; }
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
  mkdir -p "$ORVALUNE_PREFIX"
  mount -t tmpfs tmpfs "$ORVALUNE_PREFIX"
  cmake --install "$build" --component common >"$out/install.log"
  module_folder=$ORVALUNE_EXTENSIONS
  if [[ $fm == nemo ]]; then
    # The folder above Nemo's extension folder exists with Nemo (its helper
    # programs lie there); the extension folder itself may not.
    parent=$(dirname "$ORVALUNE_EXTENSIONS")
    [[ -d "$parent" ]] || { echo "scenario.sh: no folder $parent, where Nemo reads modules" >&2; exit 1; }
    cp -R --no-preserve=ownership "$parent" "$out/nemo-lib"
    rm -rf "${out:?}/nemo-lib/$(basename "$ORVALUNE_EXTENSIONS")"
    mount --bind "$out/nemo-lib" "$parent"
    cmake --install "$build" --component nemo >>"$out/install.log"
  else
    [[ -d "$ORVALUNE_EXTENSIONS" ]] && mount -t tmpfs tmpfs "$ORVALUNE_EXTENSIONS"
    DESTDIR=$out/caja-install cmake --install "$build" --component caja >>"$out/install.log"
    module_folder=$out/caja-install$ORVALUNE_EXTENSIONS
  fi
  [[ -f "$module_folder/liborvalune-$fm.so" ]] ||
    { echo "scenario.sh: the install put no module into $module_folder" >&2; exit 1; }

  start_xvfb 1024x768x24

  # A fresh home: the file managers keep their view settings in dconf,
  # under it.
  mkdir -p "$out/home"
  # The daemons that the bus starts write to its output: that goes to a
  # file, and the scenario reports on descriptor 3.
  status=0
  env -i PATH="$ORVALUNE_PREFIX/bin:$PATH" HOME="$out/home" LANG=C.UTF-8 \
    DISPLAY=":$(tr -d '\n' <"$out/display")" \
    ORVALUNE_SCENARIO_STAGE=session ORVALUNE_PREFIX="$ORVALUNE_PREFIX" \
    ORVALUNE_MODULE_FOLDER="$module_folder" \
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
