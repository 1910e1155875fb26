# The module end to end in one window: a music folder of which two files
# are uploaded.
#   1. the folder is shown: looking.json names it;
#   2. the uploaded audio file carries the emblem, the other one does not,
#      and the emblems are painted;
#   3. the context menu of the other audio file holds the core's items;
#   4. "Library", chosen from the keyboard, reaches the companion's URL
#      handler as an upload ask, and the box is left empty;
#   5. the companion saves a state in which that file is uploaded instead:
#      the emblem moves to it.
demos_folder

say "The companion registers its URL handler and saves a state: Rain.wav and Sunrise are uploaded"
demos_state "Rain.wav" "Sunrise (take 3).flac" >"$HOME/state-1.json"
orvalune-companion save "$HOME/state-1.json"

say "GNOME Files opens $music"
open_nautilus "$music"

wait_for "the module is loaded" 20 grep -aqF "orvalune-DEBUG" "$log"
wait_for "the shown folder is in looking.json" 10 looking_is "$music"
wait_for "Rain.wav has the emblem" 10 grep -aqF "badge: $(uri "$music/Rain.wav") emblem-orvalune" "$log"
wait_for "Rain v2.wav has none" 10 grep -aqF "badge: $(uri "$music/Rain v2.wav") none" "$log"
wait_for "two emblems are painted" 10 emblems_are 2 "$out/badged.png"
first_emblems=("${emblems_at[@]}")
((demo)) && window_shot "$out/badged.png" "$out/badged-window.png"

say "\"Rain v2.wav\" is selected and its context menu opened"
# The view's first item is focused; the next one, in the order of names, is
# "Rain v2.wav".
at=$(mark)
focus_view Demos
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
library_runs

save_moves_emblem emblem-orvalune

echo "passed: GNOME Files end to end in $(elapsed)"
if ((demo)); then
  say "Screenshots"
  for shot in badged-window submenu-window moved-window; do echo "  $out/$shot.png"; done
fi
