# Folders that are shown again or no longer shown:
#   1. a save while a folder is not shown, then Back: the folder shows the
#      new state's emblems, though Nautilus kept its files' emblems from
#      before and asks extensions nothing when it comes back;
#   2. a second window on another folder: looking.json lists both; the
#      window closed, its folder leaves at once, though Nautilus's own list
#      of windows keeps it until another window opens or moves.
other=$HOME/Music/Other
mkdir -p "$music" "$other"
for name in "Rain.wav" "Rain v2.wav"; do head -c 4096 /dev/urandom >"$music/$name"; done
head -c 4096 /dev/urandom >"$HOME/Music/Top.wav"
state() {  # state UPLOADS: a signed-in state with these upload records
  printf '{"signedIn":true,"pro":false,"folders":["/Demos"],"songs":[],"uploads":[%s],"busy":[]}' "$1"
}

say "Rain.wav is uploaded; GNOME Files opens $music"
state "$(uploads_json "$music" Rain.wav)" >"$HOME/state-1.json"
orvalune-companion save "$HOME/state-1.json"
open_nautilus "$music"
wait_for "the folder is shown" 20 looking_is "$music"
wait_for "Rain.wav has the emblem" 10 grep -aqF "badge: $(uri "$music/Rain.wav") emblem-orvalune" "$log"
wait_for "one emblem is painted" 10 emblems_are 1 "$out/before.png"
first=${emblems_at[0]}

say "Up to Music; there a save uploads Rain v2.wav instead, and Top.wav beside"
focus_view Demos
xdotool key alt+Up
wait_for "Music is shown instead" 10 looking_is "$HOME/Music"
at=$(mark)
state "$(uploads_json "$music" "Rain v2.wav"),$(uploads_json "$HOME/Music" Top.wav)" >"$HOME/state-2.json"
orvalune-companion save "$HOME/state-2.json"
wait_for "the save is read: Top.wav has the emblem" 10 \
  logged_since "$at" "badge: $(uri "$HOME/Music/Top.wav") emblem-orvalune"

say "Back to $music"
at=$(mark)
xdotool key alt+Left
wait_for "the folder is shown again" 10 looking_is "$music"
wait_for "Rain v2.wav has the emblem" 10 \
  logged_since "$at" "badge: $(uri "$music/Rain v2.wav") emblem-orvalune"
moved() { emblems_are 1 "$out/back.png" && ((emblems_at[0] > first)); }
wait_for "the painted emblem is on Rain v2.wav" 10 moved
((demo)) && window_shot "$out/back.png" "$out/back-window.png"

say "A second window shows $other, and closes"
open_nautilus "$other"
wait_for "both folders are listed" 20 looking_is "$music" "$other"
focus_view Other
xdotool key ctrl+w
wait_for "the window is gone" 10 window_gone Other
wait_for "its folder leaves looking.json" 10 looking_is "$music"

echo "passed: GNOME Files folders in $(elapsed)"
