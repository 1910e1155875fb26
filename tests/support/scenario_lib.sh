# Helpers of the file managers' headless scenarios, sourced on the private
# session bus with $out, $demo and $log (the file manager's output, with the
# extension's debug lines) set.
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

# Where each emblem is on the screen: the badge's own green, averaged into
# one row (the x of each, left to right) or one column (the y of each, top
# to bottom, for a list view), in runs of pixels.
emblem_runs() {  # emblem_runs SHOT SCALE
  import -window root "$1"
  convert "$1" -fill black +opaque '#2EA043' -fill white -opaque '#2EA043' \
    -scale "$2" -depth 8 gray:- | od -An -tu1 -v -w1 |
    awk '{ if ($1 > 0) { if (!run) start = NR - 1; run = 1 } else if (run) { print int((start + NR - 2) / 2); run = 0 } }'
}
emblem_columns() { emblem_runs "$1" '1024x1!'; }
emblem_rows() { emblem_runs "$1" '1x768!'; }
emblems_at=()
emblems_are() {  # emblems_are COUNT SHOT [rows]: exactly COUNT emblems painted
  mapfile -t emblems_at < <("emblem_${3:-columns}" "$2")
  ((${#emblems_at[@]} == $1))
}
# A screenshot once the screen has stopped changing and differs from $1's.
settled_shot() {
  local before=${1:-} file=$2 last="" now
  for _ in $(seq 100); do
    # The sum of the raw pixels, quicker than a picture; the picture is
    # kept once the screen has settled.
    now=$(import -window root -depth 8 rgb:- | md5sum)
    if [[ "$now" == "$last" && "$now" != "$before" ]]; then
      printf '%s' "$now" >"$file.sum"
      import -window root "$file"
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


container=$(orvalune-companion home)
orvalune-companion register >/dev/null

# looking_is PATH...: looking.json lists exactly these folders, in order.
looking_is() {
  local expected="" path
  for path in "$@"; do expected+="${expected:+,}\"$path\""; done
  [[ "$(sed 's|\\/|/|g' "$container/looking.json" 2>/dev/null)" == "[$expected]" ]]
}

# focus_view TITLE: a click on the empty part of the view of the window so
# titled, below the items, gives the view the focus, on its first item.
# The pointer then leaves, so as not to point at a menu.
focus_view() {
  local x y width height
  read -r x y width height < <(xdotool search --onlyvisible --name "^$1\$" getwindowgeometry --shell |
    awk -F= '/^X=/{x=$2} /^Y=/{y=$2} /^WIDTH=/{w=$2} /^HEIGHT=/{h=$2} END{print x, y, w, h}')
  xdotool mousemove $((x + width * 2 / 3)) $((y + height * 3 / 4)) click 1 mousemove 1020 760
}

# uploads_json FOLDER FILE...: the upload records of these files of FOLDER,
# each in the account folder "/Demos".
uploads_json() {
  local folder=$1 out="" file
  shift
  for file in "$@"; do
    out+="${out:+,}{\"file\":\"$folder/$file\",\"size\":4096,\"mtime\":1700000000,"
    out+="\"path\":\"/Demos/$file\",\"link\":\"https://orvalune.example/s/1\",\"at\":1700000000}"
  done
  printf '%s' "$out"
}

# save_moves_emblem EMBLEM: the companion saves a state in which Rain v2.wav
# is uploaded instead of Rain.wav; the module answers with the emblem (its
# name as the file manager knows it) and the painted one moves one file to
# the right of where it was first ($first_emblems).
save_moves_emblem() {
  local at
  say "The companion saves a state in which Rain v2.wav is uploaded instead of Rain.wav"
  at=$(mark)
  demos_state "Rain v2.wav" "Sunrise (take 3).flac" >"$HOME/state-2.json"
  orvalune-companion save "$HOME/state-2.json"
  wait_for "Rain.wav loses the emblem" 10 logged_since "$at" "badge: $(uri "$music/Rain.wav") none"
  wait_for "Rain v2.wav gets it" 10 logged_since "$at" "badge: $(uri "$music/Rain v2.wav") $1"
  wait_for "the painted emblem moves one file to the right" 10 emblem_moved_right
  if ((demo)); then window_shot "$out/moved.png" "$out/moved-window.png"; fi
}
emblem_moved_right() {
  emblems_are 2 "$out/moved.png" &&
    ((first_emblems[0] < emblems_at[0] && emblems_at[0] < emblems_at[1] && emblems_at[1] == first_emblems[1]))
}

box_empty() { [[ -z "$(ls -A "$container/asks")" ]]; }

# library_runs: with the upload submenu open on "Library" (the screen in
# $out/submenu.png), Return chooses it: the extension runs it, its upload
# ask for Rain v2.wav reaches the URL handler and the box is left empty.
library_runs() {
  local at ask
  ((demo)) && window_shot "$out/submenu.png" "$out/submenu-window.png"
  at=$(mark)
  xdotool key Return
  wait_for "the extension runs the Library item" 10 logged_since "$at" "menu: run 0 (Library)"
  ask="orvalune://upload?to=&f=$(sed 's/ /%20/g' <<<"$music")/Rain%20v2.wav"
  wait_for "the ask reaches the URL handler" 10 grep -sqxF "$ask" "$container/asks.log"
  wait_for "the box is left empty" 10 box_empty
}
# demos_folder: the music folder of the end-to-end cases: two takes of a
# song, another song and a text file, of random bytes.
demos_folder() {
  mkdir -p "$music"
  local name
  for name in "Rain.wav" "Rain v2.wav" "Sunrise (take 3).flac" "notes.txt"; do
    head -c 4096 /dev/urandom >"$music/$name"
  done
}
# demos_state FILE...: a signed-in state of that folder's account whose
# uploads are these files of it.
demos_state() {
  cat <<JSON
{"signedIn":true,"pro":false,"folders":["/Demos","/Demos/2024"],
 "songs":[{"path":"/Demos/Rain.wav","name":"Rain.wav","at":1700000300}],
 "uploads":[$(uploads_json "$music" "$@")],"busy":[]}
JSON
}
window_shown() { xdotool search --onlyvisible --name "^$1\$" >/dev/null; }
window_gone() { ! window_shown "$1"; }

# Quits across a load: the i-th of twelve falls quit_delay I seconds after
# the save, from at once to 0.4 s.
quit_delay() { awk -v i="$1" 'BEGIN { printf "%.2f", i * 0.4 / 11 }'; }
# quit_was_clean NAME PID DELAY: the file manager asked to quit DELAY s
# after a save ends with status 0 (no crash, no abort).
quit_was_clean() {
  local status=0
  wait "$2" || status=$?
  ((status == 0)) || fail "$1 quit $3 s after the save ended with status $status"
  printf '  ok  %-58s %s\n' "quit $3 s after the save: status 0" "$(elapsed)"
}
