# A folder of 400 files, of which Nemo asks about only the first 150 it
# lists as it lists them, and about the others once they are in sight.
# The badged files listed last (made last: GLib lists a folder's files by
# inode) are the first by name, in sight at once, and the last by name,
# out of sight:
#   1. the files in sight carry their emblems before Nemo asks about them:
#      a screenshot taken before its request for them shows the emblems;
#   2. out of sight, one badged file keeps its badge, one loses it in a
#      save and one is renamed to a text file; once scrolled into sight,
#      only the first carries the emblem.
mkdir -p "$music"
early=("000 Early 1.wav" "000 Early 2.wav" "000 Early 3.wav")
late=("zzz Kept.wav" "zzz Lost.wav" "zzz Renamed.wav")
python3 - "$music" "${early[@]}" "${late[@]}" <<'PY'
import os, sys
folder, names = sys.argv[1], [f"Take {i:03}.wav" for i in range(1, 395)] + sys.argv[2:]
for name in names:
    with open(os.path.join(folder, name), "wb") as f:
        f.write(os.urandom(64))
PY
crowd_state() {  # crowd_state FILE...: the state with these files uploaded
  printf '{"signedIn":true,"pro":false,"folders":["/Demos"],"songs":[],"uploads":[%s],"busy":[]}' \
    "$(uploads_json "$music" "$@")"
}
crowd_state "${early[@]}" "${late[@]}" >"$HOME/state-1.json"
orvalune-companion save "$HOME/state-1.json"

say "Nemo opens $music: the three files in sight are badged before it asks about them"
open_fm "$music"
wait_for "the folder is shown" 20 looking_is "$music"
wait_for "the badged files are given their emblems at once" 10 \
  logged_since 0 "badge: given at once $(uri "$music/${early[0]}") orvalune"
for name in "${early[@]}"; do
  grep -aqF "badge: $(uri "$music/$name") " "$log" && fail "Nemo asked about $name as it listed it"
done
# The log is read after each screenshot: a request logged by then came
# before the picture.
in_sight_before_asked() {
  emblems_are 3 "$out/early.png" || {
    ! grep -aqF "badge: $(uri "$music/${early[0]}") " "$log" || fail "Nemo asked before the emblems came"
    return 1
  }
  grep -aqF "badge: $(uri "$music/${early[0]}") " "$log" && fail "the emblems came after Nemo asked"
  return 0
}
wait_for "three emblems are painted before Nemo asks" 10 in_sight_before_asked
wait_for "Nemo asks about the files in sight" 10 badged "$music/${early[0]}"
settled_shot "" "$out/asked.png" || fail "the screen did not settle"
emblems_are 3 "$out/asked.png" || fail "the files in sight do not carry one emblem each"

say "Out of sight, a save takes zzz Lost.wav's badge and zzz Renamed.wav becomes a text file"
at=$(mark)
crowd_state "${early[@]}" "zzz Kept.wav" "zzz Renamed.wav" >"$HOME/state-2.json"
orvalune-companion save "$HOME/state-2.json"
wait_for "the save is in" 10 logged_since "$at" "menus: made of the new state"
mv "$music/zzz Renamed.wav" "$music/zzz Renamed.txt"
focus_view Demos
xdotool key End
wait_for "Nemo asks about zzz Lost.wav, in sight" 10 logged_since "$at" "badge: $(uri "$music/zzz Lost.wav") none"
wait_for "Nemo asks about zzz Renamed.txt" 10 logged_since "$at" "badge: $(uri "$music/zzz Renamed.txt") none"
wait_for "only zzz Kept.wav carries the emblem" 10 emblems_are 1 "$out/late.png"
settled_shot "" "$out/late-settled.png" || fail "the screen did not settle"
emblems_are 1 "$out/late-settled.png" || fail "the files scrolled into sight do not show their badges"
log_is_clean || fail "the log holds warnings (above)"

echo "passed: Nemo's crowded folder in $(elapsed)"
