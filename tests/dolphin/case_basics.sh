# The basics: a folder shown and its badges painted, a second window in a
# process of its own, the menu and its upload ask, a save that moves the
# badge, a folder expanded in the details view.
takes=$music/Takes
other=$HOME/Music/Other
mkdir -p "$music" "$takes" "$other"
for name in "Rain.wav" "Rain v2.wav" "Sunrise (take 3).flac" "notes.txt" "Takes/Take 1.wav"; do
  head -c 4096 /dev/urandom >"$music/$name"
done
state() {  # state FILE...: a signed-in state whose uploads are these files of $music
  cat <<EOF
{"signedIn":true,"pro":false,"folders":["/Demos","/Demos/2024"],
 "songs":[{"path":"/Demos/Rain.wav","name":"Rain.wav","at":1700000300}],
 "uploads":[$(uploads_json "$music" "$@")],"busy":[]}
EOF
}

say "The companion registers its URL handler and saves a state: Rain.wav, Sunrise and Takes/Take 1.wav are uploaded"
state "Rain.wav" "Sunrise (take 3).flac" "Takes/Take 1.wav" >"$HOME/state-1.json"
orvalune-companion save "$HOME/state-1.json"

say "Dolphin opens $music"
open_dolphin "$music"
first_pid=$dolphin_pid
# Made wide enough for the folder's items in one row, left to right by name.
wait_for "the window opens" 20 xdotool search --onlyvisible --name "^Demos" windowsize 1000 600
wait_for "the plugins are loaded" 20 grep -aqE "$ready" "$log"
wait_for "the shown folder is in looking.json" 10 looking_is "$music"
wait_for "Rain.wav has the badge" 10 badged "$music/Rain.wav"
wait_for "Rain v2.wav has none" 10 not_badged "$music/Rain v2.wav"
wait_for "two badges are painted" 10 emblems_are 2 "$out/badged.png"
first_emblems=("${emblems_at[@]}")
((demo)) && window_shot "$out/badged.png" "$out/badged-window.png"

say "A second window shows $other: Dolphin starts another process"
open_dolphin "$other"
wait_for "both folders are listed" 20 looking_is "$music" "$other"
made=$(grep -acE "$ready" "$log")
((made == 2)) || fail "$made extensions were made, not one in each of two processes"
say "Once no save came for a while, the two processes share one copy of the state"
shares() { grep -q "memfd:orvalune-state" "/proc/$1/maps" 2>/dev/null; }
wait_for "the second window's process uses the shared copy" 90 shares "$dolphin_pid"
wait_for "so does the first window's" 90 shares "$first_pid"
kill -TERM "$dolphin_pid"
wait_for "the second window is gone" 10 window_gone "Other.*"

say "\"Rain v2.wav\" is selected and its context menu opened"
at=$(mark)
focus_view "Demos.*"
xdotool type --delay 50 "Rain v2"
settled_shot "" "$out/selected.png" || fail "the screen did not settle"
xdotool key Menu
menu="Upload to orvalune {Library; ---; Demos {Upload Here; ---; 2024}; ---; New Folder…; New Final Folder…}; Upload as New Version of {Rain  ·  Demos; ---; Choose Song…}"
wait_for "the menu of Rain v2.wav holds the core's items" 10 \
  logged_since "$at" "menu for $(uri "$music/Rain v2.wav"): $menu"
wait_for "the context menu is open" 10 settled_shot "$(cat "$out/selected.png.sum")" "$out/menu.png"

say "\"Library\" is chosen from the keyboard"
# Dolphin's own items come first and "Properties" last; the extension's two
# items stand just before it.  The menu opens with no item active: the
# first Up goes to the last item.
at=$(mark)
xdotool key Up Up Up Right
wait_for "the upload submenu opens" 10 logged_since "$at" "menu: opening Upload to orvalune"
wait_for "the submenu is open on Library" 10 settled_shot "$(cat "$out/menu.png.sum")" "$out/submenu.png"
library_runs

say "The companion saves a state in which Rain v2.wav is uploaded instead of Rain.wav"
# A click on the empty part of the view clears the selection, whose colour
# the badge of a selected file takes.
focus_view "Demos.*"
state "Rain v2.wav" "Sunrise (take 3).flac" "Takes/Take 1.wav" >"$HOME/state-2.json"
orvalune-companion save "$HOME/state-2.json"
wait_for "Rain.wav loses the badge" 10 not_badged "$music/Rain.wav"
wait_for "Rain v2.wav gets it" 10 badged "$music/Rain v2.wav"
moved() {
  emblems_are 2 "$out/moved.png" &&
    ((emblems_at[0] < first_emblems[0] && emblems_at[1] == first_emblems[1]))
}
wait_for "the painted badge moves one file to the left" 10 moved
((demo)) && window_shot "$out/moved.png" "$out/moved-window.png"

say "The details view: Takes is expanded"
focus_view "Demos.*"
xdotool key ctrl+3
xdotool type --delay 50 "Takes"
xdotool key Right
wait_for "the expanded folder is listed beside its folder" 10 looking_is "$music" "$takes"
wait_for "its uploaded file has the badge" 10 badged "$takes/Take 1.wav"
wait_for "three badges are painted, one under the other" 10 emblems_are 3 "$out/expanded.png" rows
((demo)) && window_shot "$out/expanded.png" "$out/expanded-window.png"

kill -TERM "$first_pid"
echo "passed: Dolphin end to end in $(elapsed)"
if ((demo)); then
  say "Screenshots"
  for shot in badged-window submenu-window moved-window expanded-window; do echo "  $out/$shot.png"; done
fi
