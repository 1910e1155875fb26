# Folders too many for a menu: the account has sixty, one of them two
# levels deep.  "Upload to orvalune…" opens a chooser (GTK 3 builds an
# action and a menu item for every folder, which took a second and 90 MB
# at 5,000 folders), in which that folder is chosen from the keyboard: the
# ask uploads to it, and the chooser goes.
mkdir -p "$music"
head -c 4096 /dev/urandom >"$music/Take 01.wav"
folders=""
for i in $(seq -w 1 60); do folders+="${folders:+,}\"/F$i\""; done
printf '{"signedIn":true,"pro":false,"folders":[%s,"/F07/Deep","/F07/Deep/Inner"],"songs":[],"uploads":[],"busy":[]}' \
  "$folders" >"$HOME/many.json"
orvalune-companion save "$HOME/many.json"

say "${fm^} opens $music, and the menu of Take 01.wav"
open_fm "$music"
wait_for "the folder is shown" 20 looking_is "$music"
# Keys reach the view's items only once it has laid them out.
wait_for "the folder is drawn" 10 settled_shot "" "$out/shown.png"
at=$(mark)
select_first Demos "$out/folder"
menu_open "$out/menu.png"
wait_for "the menu of Take 01.wav holds the sixty folders" 10 \
  logged_since "$at" "menu for $(uri "$music/Take 01.wav"): Upload to orvalune {Library; ---; F01; F02;"

say "\"Upload to orvalune…\" opens the chooser"
# The folded holder is a plain item two above "Properties".
xdotool key Up Up Up Return
wait_for "the chooser opens" 10 window_shown "Upload to orvalune"
point_at "Upload to orvalune"
settled_shot "$(cat "$out/menu.png.sum")" "$out/chooser.png" || fail "the screen did not settle"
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
