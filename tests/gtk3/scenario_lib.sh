# Helpers of the Nemo and Caja scenario's cases, sourced on the private
# session bus with $fm, $out, $build and $demo set: those every file
# manager's scenario uses, and how Nemo and Caja start.
log=$out/$fm.log
# shellcheck source=../support/scenario_lib.sh
source "$here/../support/scenario_lib.sh"

# Nemo shows root a bar about elevated rights above every view.
[[ $fm == nemo ]] && gsettings set org.nemo.preferences treat-root-as-normal true

# open_fm FOLDER: the file manager on a window of FOLDER, its lines added to
# the log (created first, so that a mark is never taken of a missing file).
# Caja draws no desktop here: its icons would stand among the window's.
open_fm() {
  touch "$log"
  local command=(nemo)
  [[ $fm == caja ]] && command=(caja --no-desktop)
  NO_AT_BRIDGE=1 GDK_BACKEND=x11 G_MESSAGES_DEBUG=orvalune \
    CAJA_EXTENSION_DIRS="$ORVALUNE_MODULE_FOLDER" "${command[@]}" "$1" >>"$log" 2>&1 &
  fm_pid=$!
}

# quit_fm: the file manager quits and is waited for.
quit_fm() {
  "$fm" -q >>"$out/quit.log" 2>&1 || true
  wait "$fm_pid" || true
}

# What the module logs of a badge: the emblem's keyword, or none.
badged() { grep -aqF "badge: $(uri "$1") orvalune" "$log"; }
not_badged() { grep -aqF "badge: $(uri "$1") none" "$log"; }

# The module's lines hold no warning of GtkUIManager (an item whose name
# changed kind) and no critical or warning of the module's own.
log_is_clean() {
  ! grep -aE "node type doesn't match|orvalune-(CRITICAL|WARNING)" "$log" >&2
}

# focus_view TITLE: a click on the empty part of the view of the window so
# titled, below the items, gives the view the focus.  Without a window
# manager the keyboard's focus follows the pointer, and these windows do not
# fill the screen: the pointer stays where it clicked.
focus_view() {
  local x y width height
  read -r x y width height < <(xdotool search --onlyvisible --name "^$1\$" getwindowgeometry --shell |
    awk -F= '/^X=/{x=$2} /^Y=/{y=$2} /^WIDTH=/{w=$2} /^HEIGHT=/{h=$2} END{print x, y, w, h}')
  xdotool mousemove $((x + width * 2 / 3)) $((y + height * 3 / 4)) click 1
}

# select_first TITLE SHOT: once the folder is drawn, its view in the window
# so titled gets the focus and its first item the selection; the selection
# is seen on the screen before anything goes on, since a key pressed while
# the view is still being laid out selects nothing.
select_first() {
  wait_for "the folder is drawn" 10 settled_shot "" "$2.shown.png"
  focus_view "$1"
  xdotool key Home
  wait_for "the first file is selected" 10 settled_shot "$(cat "$2.shown.png.sum")" "$2.selected.png"
}

# sixty_folders [MORE]: Take 01.wav in the music folder, and an account of
# sixty folders, /F01 … /F60, then MORE (JSON strings, each after a comma),
# saved by the companion: too many for a menu.
sixty_folders() {
  local folders="" i
  mkdir -p "$music"
  head -c 4096 /dev/urandom >"$music/Take 01.wav"
  for i in $(seq -w 1 60); do folders+="${folders:+,}\"/F$i\""; done
  printf '{"signedIn":true,"pro":false,"folders":[%s%s],"songs":[],"uploads":[],"busy":[]}' \
    "$folders" "${1:-}" >"$HOME/many.json"
  orvalune-companion save "$HOME/many.json"
}

# take_menu_opens SHOT: the file manager on the music folder; once menus are
# made of the saved state and the view holds Take 01.wav, the file is
# selected and its menu opened (SHOT names the screenshots).  $at is the
# log's mark from when the folder was shown.
take_menu_opens() {
  open_fm "$music"
  wait_for "the folder is shown" 20 looking_is "$music"
  at=$(mark)
  wait_for "menus are made of the state" 10 logged_since 0 "menus: made of the new state"
  wait_for "the view holds Take 01.wav" 10 logged_since 0 "badge: $(uri "$music/Take 01.wav") "
  select_first Demos "$1.folder"
  menu_open "$1"
}

# chooser_opens TITLE SHOT: the folded holder, a plain item two above the
# file manager's last one, is chosen in the open menu: a window so titled
# is on the screen, with the pointer in it (SHOT: the menu's screenshot).
chooser_opens() {
  xdotool key Up Up Up Return
  wait_for "a window \"$1\" is on the screen" 10 window_shown "$1"
  point_at "$1"
  settled_shot "$(cat "$2.sum")" "$out/chooser.png" || fail "the screen did not settle"
}

# point_at TITLE: the pointer into the lower part of the window so titled,
# so that the keyboard's focus follows it there.
point_at() {
  local x y width height
  read -r x y width height < <(xdotool search --onlyvisible --name "^$1\$" getwindowgeometry --shell |
    awk -F= '/^X=/{x=$2} /^Y=/{y=$2} /^WIDTH=/{w=$2} /^HEIGHT=/{h=$2} END{print x, y, w, h}')
  xdotool mousemove $((x + width / 2)) $((y + height - 20))
}

# menu_open SHOT: the selection's context menu opened from the keyboard,
# and on screen (in SHOT).
menu_open() {
  settled_shot "" "$1.before.png" || fail "the screen did not settle"
  xdotool key shift+F10
  wait_for "the context menu is open" 10 settled_shot "$(cat "$1.before.png.sum")" "$1"
}
