# Menus with Qt's own style, which draws a long menu without scrolling: the
# large account's upload submenu (157 folders at its top) is one item that
# opens a chooser, in which a folder far down the list is found from the
# keyboard, drawn on the screen, and chosen: the ask uploads to it.  Then a
# file whose name is not UTF-8: its ask names the file's own bytes.
demos_folder
bad=$(printf 'Bad\xff\xfe.wav')
head -c 4096 /dev/urandom >"$music/$bad"
: >>"$log"
# A synthetic account of 50,000 uploads and 5,000 folders.
ov_make_state large 0 >"$HOME/large.json"
orvalune-companion save "$HOME/large.json"
far="Wolves Lost Ghost"  # a folder at the top level, with none inside, near the end
grep -qF "\"/$far\"" "$HOME/large.json" || fail "the large account has no folder $far"

say "Dolphin, in Qt's own style, opens $music"
QT_STYLE_OVERRIDE=fusion open_dolphin "$music"
wait_for "the window opens" 20 xdotool search --onlyvisible --name "^Demos" windowsize 1000 600
wait_for "the state is read" 60 grep -aqF "badge: $(uri "$music/Rain.wav") " "$log"

# chooser_opens FILE: FILE selected by typing its name's start, its context
# menu opened, and "Upload to orvalune…" chosen from the keyboard: the
# chooser opens on the screen, the pointer over it (the X server gives the
# keyboard to the window under the pointer).
chooser_opens() {
  local at x y width height
  focus_view "Demos.*"
  xdotool type --delay 50 "$1"
  settled_shot "" "$out/selected.png" || fail "the screen did not settle"
  at=$(mark)
  xdotool key Menu
  wait_for "the menu of $1 is built" 10 logged_since "$at" "menu for "
  wait_for "the context menu is open" 10 settled_shot "$(cat "$out/selected.png.sum")" "$out/menu.png"
  # Dolphin's own items come first and "Properties" last; the extension's
  # two items stand just before it.
  xdotool key Up Up Up Return
  wait_for "the chooser opens" 10 logged_since "$at" 'chooser: opened "Upload to orvalune"'
  wait_for "its window is shown" 10 window_shown "Upload to orvalune"
  read -r x y width height < <(xdotool search --onlyvisible --name "^Upload to orvalune\$" \
    getwindowgeometry --shell |
    awk -F= '/^X=/{x=$2} /^Y=/{y=$2} /^WIDTH=/{w=$2} /^HEIGHT=/{h=$2} END{print x, y, w, h}')
  ((x >= 0 && y >= 0 && x + width <= 1024 && y + height <= 768)) ||
    fail "the chooser lies at $x,$y ${width}x$height, off the 1024x768 screen"
  xdotool mousemove $((x + width / 2)) $((y + height - 20))
}

# chosen_on_screen TITLE: the chooser logged TITLE chosen, drawn inside the
# screen.
chosen_on_screen() {
  local line x y w h
  line=$(grep -aF "chooser: \"$1\" chosen, drawn at " "$log" | tail -n 1)
  [[ "$line" =~ drawn\ at\ (-?[0-9]+),(-?[0-9]+)\ ([0-9]+)x([0-9]+) ]] || return 1
  x=${BASH_REMATCH[1]} y=${BASH_REMATCH[2]} w=${BASH_REMATCH[3]} h=${BASH_REMATCH[4]}
  ((x >= 0 && y >= 0 && x + w <= 1024 && y + h <= 768)) ||
    fail "\"$1\" was chosen where it was drawn at $x,$y ${w}x$h, off the 1024x768 screen"
}

say "Rain v2.wav's menu: \"Upload to orvalune…\" opens the chooser; \"$far\" is typed and chosen"
chooser_opens "Rain v2"
xdotool type --delay 50 "$far"
at=$(mark)
xdotool key Return
wait_for "the extension runs \"$far\"" 10 logged_since "$at" "($far)"
wait_for "… which was drawn on the screen" 10 chosen_on_screen "$far"
ask="orvalune://upload?to=/${far// /%20}&f=$(sed 's/ /%20/g' <<<"$music")/Rain%20v2.wav"
wait_for "the ask uploads Rain v2.wav to /$far" 10 grep -sqxF "$ask" "$container/asks.log"
wait_for "the chooser is gone" 10 window_gone "Upload to orvalune"
wait_for "the box is left empty" 10 box_empty

say "A file whose name is not UTF-8: Library, its ask names the file's own bytes"
chooser_opens "Bad"
at=$(mark)
xdotool key Return  # the first row: Library
wait_for "the extension runs Library" 10 logged_since "$at" "(Library)"
ask="orvalune://upload?to=&f=$(sed 's/ /%20/g' <<<"$music")/Bad%FF%FE.wav"
wait_for "the ask names Bad\\xff\\xfe.wav" 10 grep -sqxF "$ask" "$container/asks.log"
wait_for "the box is left empty" 10 box_empty

kill -TERM "$dolphin_pid"
echo "passed: Dolphin menus in Qt's own style in $(elapsed)"
