# Folders too many for a menu: the account has sixty, one of them two
# levels deep.  "Upload to orvalune…" opens a chooser (GTK 3 builds an
# action and a menu item for every folder, which took a second and 90 MB
# at 5,000 folders), in which that folder is chosen from the keyboard: the
# ask uploads to it, and the chooser goes.
sixty_folders ',"/F07/Deep","/F07/Deep/Inner"'

say "${fm^} opens $music, and the menu of Take 01.wav"
take_menu_opens "$out/menu.png"
wait_for "the menu of Take 01.wav holds the sixty folders" 10 \
  logged_since "$at" "menu for $(uri "$music/Take 01.wav"): Upload to orvalune {Library; ---; F01; F02;"

say "\"Upload to orvalune…\" opens the chooser"
chooser_opens "Upload to orvalune" "$out/menu.png"
# Library, F01 … F07, expanded: Upload Here, Deep, expanded: Upload Here.
xdotool key Down Down Down Down Down Down Down Return Down Down Return Down
wait_for "the chooser is on F07 ▸ Deep ▸ Upload Here" 10 \
  settled_shot "$(cat "$out/chooser.png.sum")" "$out/chooser-deep.png"
((demo)) && window_shot "$out/chooser-deep.png" "$out/chooser-window.png"
at=$(mark)
xdotool key Return
wait_for "the module runs Upload Here" 10 logged_since "$at" "(Upload Here)"
ask="orvalune://upload?to=/F07/Deep&f=$(sed 's/ /%20/g' <<<"$music")/Take%2001.wav"
wait_for "the ask uploads to /F07/Deep" 10 grep -sqxF "$ask" "$container/asks.log"
wait_for "the chooser is gone" 10 window_gone "Upload to orvalune"
wait_for "the box is left empty" 10 box_empty
log_is_clean || fail "the log holds warnings (above)"

echo "passed: ${fm^} menus in $(elapsed)"
if ((demo)); then echo "  $out/chooser-window.png"; fi
