#!/usr/bin/env bash
# GNOME Files with the extension, end to end and headless.  The build is
# installed into a private mount namespace (a tmpfs over Nautilus's extension
# folder and one over the install prefix), so the machine's own installation
# is neither needed nor changed.  On an X server of its own, with a fresh home
# and a session bus of its own, Nautilus shows a music folder of which two
# files are uploaded:
#   1. the folder is shown: looking.json names it;
#   2. the uploaded audio file carries the emblem, the other one does not,
#      and the emblems are painted;
#   3. the context menu of the other audio file holds the core's items;
#   4. "Library", chosen from the keyboard, reaches the companion's URL
#      handler as an upload ask, and the box is left empty;
#   5. the companion saves a state in which that file is uploaded instead:
#      the emblem moves to it.
# Every step waits on its outcome (the module's debug lines, files, screen
# pixels) until a deadline, never for a fixed time.
#
# scenario.sh --build DIR --out DIR [--demo]
#   --build  a configured and built tree whose install puts the module in place
#   --out    where the run leaves its logs, home and screenshots (emptied first)
#   --demo   tell each step as it goes and keep screenshots of the window
set -euo pipefail

build="" out="" demo=0
args=("$@")
while (($#)); do
  case $1 in
    --build) build=$(realpath "$2"); shift 2 ;;
    --out) out=$(realpath -m "$2"); shift 2 ;;
    --demo) demo=1; shift ;;
    *) echo "scenario.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
[[ -n "$build" && -n "$out" ]] || { echo "usage: scenario.sh --build DIR --out DIR [--demo]" >&2; exit 2; }
self=$(realpath "$0")

cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }

# ---------------------------------------------------------------------------
# Stage 1: a process group and a mount namespace of the scenario's own.
if [[ -z "${ORVALUNE_SCENARIO_STAGE:-}" ]]; then
  for tool in nautilus Xvfb xdotool import convert unshare setsid dbus-run-session cmake; do
    command -v "$tool" >/dev/null || { echo "scenario.sh: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
  done
  prefix=$(cached CMAKE_INSTALL_PREFIX)
  extensions=$(cached ORVALUNE_NAUTILUS_EXTENSION_DIR)
  [[ -n "$extensions" ]] || { echo "scenario.sh: $build has no Nautilus module" >&2; exit 1; }
  case $prefix in
    / | /usr | /usr/ | "") echo "scenario.sh: will not hide the system prefix '$prefix' under a tmpfs" >&2; exit 1 ;;
  esac
  rm -rf "$out"
  mkdir -p "$out"
  as_root=()
  ((EUID == 0)) || as_root=(--map-root-user)
  ORVALUNE_SCENARIO_STAGE=namespace ORVALUNE_PREFIX=$prefix ORVALUNE_EXTENSIONS=$extensions \
    exec setsid --wait unshare "${as_root[@]}" --mount --propagation private "$self" "${args[@]}"
fi

# ---------------------------------------------------------------------------
# Stage 2, inside the namespace, leader of its process group: install, start
# the X server, run the session, and end every process started on the way.
if [[ "$ORVALUNE_SCENARIO_STAGE" == namespace ]]; then
  trap 'trap "" TERM; kill -TERM -- -$$ 2>/dev/null || true' EXIT
  mkdir -p "$ORVALUNE_EXTENSIONS" "$ORVALUNE_PREFIX"
  mount -t tmpfs tmpfs "$ORVALUNE_EXTENSIONS"
  mount -t tmpfs tmpfs "$ORVALUNE_PREFIX"
  cmake --install "$build" >"$out/install.log"
  [[ -f "$ORVALUNE_EXTENSIONS/liborvalune-nautilus.so" ]] ||
    { echo "scenario.sh: the install put no module into $ORVALUNE_EXTENSIONS" >&2; exit 1; }

  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$out/display" 2>"$out/xvfb.log" &
  for _ in $(seq 200); do [[ -s "$out/display" ]] && break; sleep 0.05; done
  [[ -s "$out/display" ]] || { echo "scenario.sh: Xvfb did not start" >&2; cat "$out/xvfb.log" >&2; exit 1; }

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
# Stage 3, on the private session bus: the scenario itself.
exec >&3 2>&3 3>&-
log=$out/nautilus.log
music=$HOME/Music/Demos
now() { echo "${EPOCHREALTIME/./}"; }  # microseconds
started=$(now)

elapsed() {
  local tenths=$((($(now) - started) / 100000))
  printf '%d.%d s' $((tenths / 10)) $((tenths % 10))
}
say() { ((demo)) && printf '\n\033[1m== %s\033[0m\n' "$*" || true; }
fail() {
  echo "FAILED after $(elapsed): $*" >&2
  import -window root "$out/failure.png" 2>/dev/null && echo "the screen: $out/failure.png" >&2
  echo "--- the module's lines:" >&2
  grep -a 'orvalune-' "$log" | tail -n 20 >&2 || true
  exit 1
}
trap 'fail "line $LINENO: $BASH_COMMAND failed"' ERR
# wait_for WHAT SECONDS COMMAND...: runs COMMAND until it succeeds.
wait_for() {
  local what=$1 seconds=$2
  shift 2
  local deadline=$(($(now) + seconds * 1000000))
  until "$@"; do
    (($(now) > deadline)) && fail "$what (waited ${seconds} s)"
    sleep 0.05
  done
  printf '  ok  %-58s %s\n' "$what" "$(elapsed)"
}
# The module's debug lines since a mark (a line count of the log).
mark() { wc -l <"$log"; }
logged_since() { tail -n +"$(($1 + 1))" "$log" | grep -aqF -- "$2"; }
# The file URL of a path, as GLib writes it.
uri() { printf 'file://%s' "$(sed 's/ /%20/g' <<<"$1")"; }

# The x of each emblem on the screen, left to right: the badge's own green,
# averaged into one row, in runs of columns.
emblem_columns() {
  import -window root "$1"
  convert "$1" -fill black +opaque '#2EA043' -fill white -opaque '#2EA043' \
    -scale '1024x1!' -depth 8 gray:- | od -An -tu1 -v -w1 |
    awk '{ if ($1 > 0) { if (!run) start = NR - 1; run = 1 } else if (run) { print int((start + NR - 2) / 2); run = 0 } }'
}
emblems_at=()
emblems_are() {  # emblems_are COUNT SHOT: exactly COUNT emblems painted
  mapfile -t emblems_at < <(emblem_columns "$2")
  ((${#emblems_at[@]} == $1))
}
# A screenshot once the screen has stopped changing and differs from $1's.
settled_shot() {
  local before=${1:-} file=$2 last="" now
  for _ in $(seq 100); do
    import -window root "$file"
    now=$(convert "$file" rgb:- | md5sum)
    if [[ "$now" == "$last" && "$now" != "$before" ]]; then
      printf '%s' "$now" >"$file.sum"
      return 0
    fi
    last=$now
    sleep 0.05
  done
  return 1
}
window_shot() {  # crops a screenshot to the window and its menus, on the black screen
  convert "$1" -bordercolor black -border 1 -trim +repage "$2"
}

mkdir -p "$music"
for name in "Rain.wav" "Rain v2.wav" "Sunrise (take 3).flac" "notes.txt"; do
  head -c 4096 /dev/urandom >"$music/$name"
done
state() {  # state FILE...: a signed-in state whose uploads are these files
  local uploads="" file
  for file in "$@"; do
    uploads+="${uploads:+,}{\"file\":\"$music/$file\",\"size\":4096,\"mtime\":1700000000,"
    uploads+="\"path\":\"/Demos/$file\",\"link\":\"https://orvalune.example/s/1\",\"at\":1700000000}"
  done
  cat <<EOF
{"signedIn":true,"pro":false,"folders":["/Demos","/Demos/2024"],
 "songs":[{"path":"/Demos/Rain.wav","name":"Rain.wav","at":1700000300}],
 "uploads":[$uploads],"busy":[]}
EOF
}
container=$(orvalune-companion home)

say "The companion registers its URL handler and saves a state: Rain.wav and Sunrise are uploaded"
orvalune-companion register >/dev/null
state "Rain.wav" "Sunrise (take 3).flac" >"$HOME/state-1.json"
orvalune-companion save "$HOME/state-1.json"

say "GNOME Files opens $music"
# Cairo drawing: GTK's GL renderer keeps a software-rendered window on
# "Loading" for a long while.
GSK_RENDERER=cairo NO_AT_BRIDGE=1 GDK_BACKEND=x11 G_MESSAGES_DEBUG=orvalune \
  nautilus --new-window "$music" >"$log" 2>&1 &

wait_for "the module is loaded" 20 grep -aqF "orvalune-DEBUG" "$log"
looking() { [[ "$(sed 's|\\/|/|g' "$container/looking.json" 2>/dev/null)" == "[\"$music\"]" ]]; }
wait_for "the shown folder is in looking.json" 10 looking
wait_for "Rain.wav has the emblem" 10 grep -aqF "badge: $(uri "$music/Rain.wav") emblem-orvalune" "$log"
wait_for "Rain v2.wav has none" 10 grep -aqF "badge: $(uri "$music/Rain v2.wav") none" "$log"
wait_for "two emblems are painted" 10 emblems_are 2 "$out/badged.png"
first_emblems=("${emblems_at[@]}")
((demo)) && window_shot "$out/badged.png" "$out/badged-window.png"

say "\"Rain v2.wav\" is selected and its context menu opened"
# A click on the empty part of the view, below the items, gives it the
# focus, on its first item; the next item, in the order of names, is
# "Rain v2.wav".  The pointer then leaves, so as not to point at the menu.
read -r x y width height < <(xdotool search --onlyvisible --name '^Demos$' getwindowgeometry --shell |
  awk -F= '/^X=/{x=$2} /^Y=/{y=$2} /^WIDTH=/{w=$2} /^HEIGHT=/{h=$2} END{print x, y, w, h}')
at=$(mark)
xdotool mousemove $((x + width * 2 / 3)) $((y + height * 3 / 4)) click 1 mousemove 1020 760
xdotool key Right
menu="Upload to orvalune {Library; ---; Demos {Upload Here; ---; 2024}; ---; New Folder…; New Final Folder…}; Upload as New Version of {Rain  ·  Demos; ---; Choose Song…}"
wait_for "the menu of Rain v2.wav holds the core's items" 10 \
  logged_since "$at" "menu for $(uri "$music/Rain v2.wav"): $menu"
settled_shot "" "$out/selected.png" || fail "the screen did not settle"
xdotool key shift+F10
wait_for "the context menu is open" 10 settled_shot "$(cat "$out/selected.png.sum")" "$out/menu.png"

say "\"Library\" is chosen from the keyboard"
# Nautilus's own items come first and "Properties" last; the extension's
# two holders stand just before it.
xdotool key End Up Up Up Right Down
wait_for "the submenu is open on Library" 10 settled_shot "$(cat "$out/menu.png.sum")" "$out/submenu.png"
((demo)) && window_shot "$out/submenu.png" "$out/submenu-window.png"
at=$(mark)
xdotool key Return
wait_for "the module runs the Library item" 10 logged_since "$at" "menu: run 0 (Library)"
ask="orvalune://upload?to=&f=$(sed 's/ /%20/g' <<<"$music")/Rain%20v2.wav"
wait_for "the ask reaches the URL handler" 10 grep -sqxF "$ask" "$container/asks.log"
box_empty() { [[ -z "$(ls -A "$container/asks")" ]]; }
wait_for "the box is left empty" 10 box_empty

say "The companion saves a state in which Rain v2.wav is uploaded instead of Rain.wav"
at=$(mark)
state "Rain v2.wav" "Sunrise (take 3).flac" >"$HOME/state-2.json"
orvalune-companion save "$HOME/state-2.json"
wait_for "Rain.wav loses the emblem" 10 logged_since "$at" "badge: $(uri "$music/Rain.wav") none"
wait_for "Rain v2.wav gets it" 10 logged_since "$at" "badge: $(uri "$music/Rain v2.wav") emblem-orvalune"
moved() {
  emblems_are 2 "$out/moved.png" &&
    ((first_emblems[0] < emblems_at[0] && emblems_at[0] < emblems_at[1] && emblems_at[1] == first_emblems[1]))
}
wait_for "the painted emblem moves one file to the right" 10 moved
((demo)) && window_shot "$out/moved.png" "$out/moved-window.png"

echo "passed: GNOME Files end to end in $(elapsed)"
if ((demo)); then
  say "Screenshots"
  for shot in badged-window submenu-window moved-window; do echo "  $out/$shot.png"; done
fi
