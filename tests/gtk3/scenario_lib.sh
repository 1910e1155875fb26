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
