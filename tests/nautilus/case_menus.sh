# Menus as the user meets them:
#   1. folders whose names repeat at several depths: "Upload Here" of
#      Albums ▸ 2017, chosen from the keyboard, uploads to /Albums/2017 (GTK
#      names a submenu's page after its label, and one "2017"'s page stood
#      in for the others);
#   2. memory: fifteen times another file selected and its menu opened, each
#      menu that file's, and Nautilus's resident memory stays flat;
#   3. folders named "My_Mix" and "MyMix" read as themselves, not both as
#      "MyMix" ("_" marks a mnemonic in a GTK menu's label), on screen;
#   4. folders too many for the menu: "Upload to orvalune…" opens a chooser,
#      in which a folder two levels down is chosen from the keyboard.
mkdir -p "$music"
for i in $(seq -w 1 20); do head -c 4096 /dev/urandom >"$music/Take $i.wav"; done
folders() {  # folders PATH...: a signed-in state with these folders, nothing uploaded
  local list="" path
  for path in "$@"; do list+="${list:+,}\"$path\""; done
  printf '{"signedIn":true,"pro":false,"folders":[%s],"songs":[],"uploads":[],"busy":[]}' "$list"
}
# upper_row_wider FIRST SECOND: two shots of a menu, one row lit in the
# first and the row below it in the second.  The two rows are where the
# shots differ; each is taken unlit (the upper one from the second shot,
# the lower one from the first), and the upper row's text is drawn wider
# than the lower one's.  "My_Mix" above "MyMix" is, by an underscore; read
# as a mnemonic it is drawn "MyMix", as wide, with "M" underlined.
upper_row_wider() {
  local w h x y half upper lower
  read -r w h x y < <(convert "$1" "$2" -compose difference -composite -colorspace gray \
    -threshold 0 -trim -format '%w %h %[fx:page.x] %[fx:page.y]' info:)
  ((h >= 8)) || return 1
  half=$((h / 2))
  upper=$(convert "$2" -crop "${w}x${half}+${x}+${y}" +repage -fuzz 20% -trim -format '%w' info:)
  lower=$(convert "$1" -crop "${w}x${half}+${x}+$((y + h - half))" +repage -fuzz 20% -trim \
    -format '%w' info:)
  echo "  the upper row's text is $upper pixels wide, the lower one's $lower"
  ((upper > lower))
}
ask_for() {  # ask_for FOLDER FILE: the upload ask of a file of $music
  printf 'orvalune://upload?to=%s&f=%s/%s' "$1" "$(sed 's/ /%20/g' <<<"$music")" "${2// /%20}"
}

say "The account's folders repeat the name 2017 at three places"
folders /2017 /2017/Mix /Albums /Albums/2017 /Albums/2017/Mix /Sessions /Sessions/2017 \
  /Sessions/2017/Mix /Sessions/Live >"$HOME/repeats.json"
orvalune-companion save "$HOME/repeats.json"
open_nautilus "$music"
wait_for "the folder is shown" 20 looking_is "$music"
at=$(mark)
focus_view Demos
xdotool key Home
menu="Upload to orvalune {Library; ---; 2017 {Upload Here; ---; Mix}; Albums {Upload Here; ---; 2017 {Upload Here; ---; Mix}}; Sessions {Upload Here; ---; 2017 {Upload Here; ---; Mix}; Live}; ---; New Folder…; New Final Folder…}; Upload as New Version of {Choose Song…}"
wait_for "the menu of Take 01.wav holds the repeated folders" 10 \
  logged_since "$at" "menu for $(uri "$music/Take 01.wav"): $menu"
settled_shot "" "$out/selected.png" || fail "the screen did not settle"
xdotool key shift+F10
wait_for "the context menu is open" 10 settled_shot "$(cat "$out/selected.png.sum")" "$out/menu.png"
# Upload to orvalune ▸ (Library, 2017) Albums ▸ (Upload Here) 2017 ▸ Upload Here
xdotool key End Up Up Up Right Down Down Down Right Down Down Right Down
wait_for "the submenu is open on Albums ▸ 2017 ▸ Upload Here" 10 \
  settled_shot "$(cat "$out/menu.png.sum")" "$out/repeats.png"
((demo)) && window_shot "$out/repeats.png" "$out/repeats-window.png"
at=$(mark)
xdotool key Return
wait_for "the module runs Upload Here" 10 logged_since "$at" "(Upload Here)"
wait_for "the ask uploads to /Albums/2017" 10 \
  grep -sqxF "$(ask_for /Albums/2017 "Take 01.wav")" "$container/asks.log"

say "Fifteen times another file is selected and its menu opened"
rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$nautilus_pid/status"; }
cycle() {  # cycle N: Take N.wav selected, its menu opened and closed
  local at
  at=$(mark)
  xdotool key Right
  wait_for "the menu of Take $1.wav" 10 logged_since "$at" "menu for $(uri "$music/Take $1.wav"): Upload to orvalune {Library;"
  settled_shot "" "$out/cycle.png" || fail "the screen did not settle"
  xdotool key shift+F10
  wait_for "its menu is open" 10 settled_shot "$(cat "$out/cycle.png.sum")" "$out/cycle-menu.png"
  xdotool key Escape
}
cycle 02  # the first menu, after which memory is counted
before=$(rss)
for i in $(seq -w 3 17); do cycle "$i"; done
xdotool key Home
after=$(rss)
echo "  resident memory over 15 menus: $before kB before, $after kB after"
# The module's menus are freed as Nautilus frees them: growth stays within
# what GTK's own caches take (it grew 11 MB a menu when every folder of a
# large account had a page of its own).
(( after - before <= 8192 )) || fail "Nautilus grew by $(( (after - before) / 1024 )) MB over 15 menus"

say "Folders named My_Mix and MyMix read as themselves, not both as MyMix"
at=$(mark)
folders /MyMix /My_Mix >"$HOME/mnemonics.json"
orvalune-companion save "$HOME/mnemonics.json"
# A menu never waits for a load: the next selection's is made of this state
# once it is in.
wait_for "menus are made of the new state" 10 logged_since "$at" "menus: made of the new state"
at=$(mark)
xdotool key Right
wait_for "the menu of Take 02.wav holds both folders" 10 \
  logged_since "$at" "menu for $(uri "$music/Take 02.wav"): Upload to orvalune {Library; ---; My_Mix; MyMix; ---;"
settled_shot "" "$out/selected-m.png" || fail "the screen did not settle"
xdotool key shift+F10
wait_for "the context menu is open" 10 settled_shot "$(cat "$out/selected-m.png.sum")" "$out/menu-m.png"
xdotool key End Up Up Up Right Down
wait_for "the submenu is open on Library" 10 settled_shot "$(cat "$out/menu-m.png.sum")" "$out/m-library.png"
xdotool key Down
wait_for "My_Mix is lit" 10 settled_shot "$(cat "$out/m-library.png.sum")" "$out/m-first.png"
xdotool key Down
wait_for "MyMix is lit" 10 settled_shot "$(cat "$out/m-first.png.sum")" "$out/m-second.png"
((demo)) && window_shot "$out/m-second.png" "$out/mnemonics-window.png"
upper_row_wider "$out/m-first.png" "$out/m-second.png" ||
  fail "My_Mix reads as MyMix: the two rows are drawn as wide"
xdotool key Escape Escape Escape Home
settled_shot "$(cat "$out/m-second.png.sum")" "$out/m-closed.png" || fail "the screen did not settle"

say "The account has more folders than a menu shows: sixty, one of them two levels deep"
many=()
for i in $(seq -w 1 60); do many+=("/F$i"); done
at=$(mark)
folders "${many[@]}" /F07/Deep /F07/Deep/Inner >"$HOME/many.json"
orvalune-companion save "$HOME/many.json"
wait_for "menus are made of the new state" 10 logged_since "$at" "menus: made of the new state"
xdotool key Right
wait_for "the menu of Take 02.wav folds the folders into a chooser" 10 \
  logged_since "$at" "menu for $(uri "$music/Take 02.wav"): Upload to orvalune {Library; ---; F01; F02;"
settled_shot "" "$out/selected-2.png" || fail "the screen did not settle"
xdotool key shift+F10
wait_for "the context menu is open" 10 settled_shot "$(cat "$out/selected-2.png.sum")" "$out/menu-2.png"
xdotool key End Up Up Up Return
wait_for "the chooser opens" 10 window_shown "Upload to orvalune"
settled_shot "$(cat "$out/menu-2.png.sum")" "$out/chooser.png" || fail "the screen did not settle"
# Library, F01 … F07, expanded: Upload Here, Deep, expanded: Upload Here.
xdotool key Down Down Down Down Down Down Down Return Down Down Return Down
wait_for "the chooser is on F07 ▸ Deep ▸ Upload Here" 10 \
  settled_shot "$(cat "$out/chooser.png.sum")" "$out/chooser-deep.png"
((demo)) && window_shot "$out/chooser-deep.png" "$out/chooser-window.png"
at=$(mark)
xdotool key Return
wait_for "the ask uploads to /F07/Deep" 10 \
  grep -sqxF "$(ask_for /F07/Deep "Take 02.wav")" "$container/asks.log"
wait_for "the chooser is gone" 10 window_gone "Upload to orvalune"
wait_for "the box is left empty" 10 box_empty

echo "passed: GNOME Files menus in $(elapsed)"
