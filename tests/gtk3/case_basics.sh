# The module end to end in one window: a music folder of which two files
# are uploaded.
#   1. the folder is shown: looking.json names it;
#   2. the uploaded audio files carry the emblem, the other one does not,
#      and the emblems are painted;
#   3. the menu of an uploaded file ("Copy orvalune Link" first, a plain
#      item) is opened and closed, then the menu of the other audio file
#      (an upload submenu first, at the same place) holds the core's items;
#   4. "Library", chosen from the keyboard, reaches the companion's URL
#      handler as an upload ask, and the box is left empty;
#   5. the companion saves a state in which that file is uploaded instead:
#      the emblem moves to it;
#   6. up to the folder above: the folder leaves looking.json.
demos_folder

say "The companion registers its URL handler and saves a state: Rain.wav and Sunrise are uploaded"
demos_state "Rain.wav" "Sunrise (take 3).flac" >"$HOME/state-1.json"
orvalune-companion save "$HOME/state-1.json"

say "${fm^} opens $music"
open_fm "$music"
wait_for "the module is loaded" 20 grep -aqF "orvalune-DEBUG" "$log"
wait_for "the shown folder is in looking.json" 10 looking_is "$music"
wait_for "Rain.wav has the emblem" 10 badged "$music/Rain.wav"
wait_for "Rain v2.wav has none" 10 not_badged "$music/Rain v2.wav"
wait_for "two emblems are painted" 10 emblems_are 2 "$out/badged.png"
first_emblems=("${emblems_at[@]}")
((demo)) && window_shot "$out/badged.png" "$out/badged-window.png"

say "The menu of \"Rain.wav\", an uploaded file, is opened and closed"
at=$(mark)
focus_view Demos
xdotool key Home
wait_for "Rain.wav is selected" 10 settled_shot "" "$out/selected-rain.png"
menu_open "$out/menu-rain.png"
wait_for "its menu begins with Copy orvalune Link" 10 \
  logged_since "$at" "menu for $(uri "$music/Rain.wav"): Copy orvalune Link; Upload to orvalune {"
xdotool key Escape
wait_for "the menu is closed" 10 settled_shot "$(cat "$out/menu-rain.png.sum")" "$out/closed.png"

say "\"Rain v2.wav\" is selected and its context menu opened"
at=$(mark)
xdotool key Right
menu_open "$out/menu.png"
menu="Upload to orvalune {Library; ---; Demos {Upload Here; ---; 2024}; ---; New Folder…; New Final Folder…}; Upload as New Version of {Rain  ·  Demos; ---; Choose Song…}"
wait_for "the menu of Rain v2.wav holds the core's items" 10 \
  logged_since "$at" "menu for $(uri "$music/Rain v2.wav"): $menu"

say "\"Library\" is chosen from the keyboard"
# GTK 3 opens a menu with nothing selected; Up selects its last item,
# "Properties", and the extension's two holders stand just above it.
# Right opens the first holder's submenu on its first item.
xdotool key Up Up Up Right
wait_for "the submenu is open on Library" 10 settled_shot "$(cat "$out/menu.png.sum")" "$out/submenu.png"
library_runs
log_is_clean || fail "the log holds warnings (above)"

save_moves_emblem orvalune

say "Up to the folder above"
xdotool key alt+Up
wait_for "the folder leaves looking.json, the one above is in" 10 looking_is "$HOME/Music"
# Caja logs criticals of its own as it goes up (without any module too).
log_is_clean || fail "the log holds warnings (above)"

echo "passed: ${fm^} end to end in $(elapsed)"
if ((demo)); then
  say "Screenshots"
  for shot in badged-window submenu-window moved-window; do echo "  $out/$shot.png"; done
fi
