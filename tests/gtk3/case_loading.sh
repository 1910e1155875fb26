# A menu opened while a large state is read: the window never waits for
# the load.  The account has 300,000 uploads, so that reading it takes a
# while on any machine; the companion saves it again with one folder more,
# and the file's menu is opened at once.  The menu comes while the load is
# in flight, made of the state before it (no "/Fresh"), and the file
# manager answers meanwhile; once the new state is in, the next menu has
# the new folder.  A menu that waited for the load showed "/Fresh" the
# first time.
mkdir -p "$music"
for name in "Take 01.wav" "Take 02.wav"; do head -c 4096 /dev/urandom >"$music/$name"; done
large() {  # large FOLDER...: a signed-in state of 300,000 uploads and these folders
  python3 - "$@" <<'PY'
import json, sys
uploads = [{"file": f"/elsewhere/{i // 1000}/song {i}.wav", "size": 4096, "mtime": 1700000000,
            "path": f"/Old/song {i}.wav", "link": f"https://orvalune.example/s/{i}",
            "at": 1700000000} for i in range(300000)]
json.dump({"signedIn": True, "pro": False, "folders": sys.argv[1:], "songs": [],
           "uploads": uploads, "busy": []}, sys.stdout)
PY
}
large /Old >"$HOME/old.json"
large /Fresh /Old >"$HOME/fresh.json"
orvalune-companion save "$HOME/old.json"

say "${fm^} opens $music on the large account"
open_fm "$music"
wait_for "the folder is shown" 60 looking_is "$music"
wait_for "menus are made of the large state" 60 logged_since 0 "menus: made of the new state"
focus_view Demos
xdotool key Home
settled_shot "" "$out/selected.png" || fail "the screen did not settle"

# Caja makes a menu as the selection changes, Nemo as it opens: the next
# file is selected and its menu opened.
say "The companion saves the account with one folder more; the next file's menu opens at once"
at=$(mark)
orvalune-companion save "$HOME/fresh.json"
xdotool key Right shift+F10
wait_for "the menu is made" 60 logged_since "$at" "menu for $(uri "$music/Take 02.wav"): "
menu_line=$(tail -n +"$((at + 1))" "$log" | grep -anF "menu for $(uri "$music/Take 02.wav"): " | head -n 1)
echo "  the first menu after the save: ${menu_line#*orvalune-DEBUG: }" | cut -c 1-140
grep -qF "Fresh" <<<"$menu_line" && fail "the menu waited for the load: it holds the new folder"
grep -qF "Upload to orvalune {Library; ---; Old; ---;" <<<"$menu_line" ||
  fail "the menu is not the state's before the save"
wait_for "the new state's menus come after that menu" 60 logged_since "$at" "menus: made of the new state"
in_line=$(tail -n +"$((at + 1))" "$log" | grep -anF "menus: made of the new state" | head -n 1)
((${menu_line%%:*} < ${in_line%%:*})) || fail "the menu came after the load"
wait_for "the menu is on screen" 20 settled_shot "$(cat "$out/selected.png.sum")" "$out/menu.png"
xdotool key Escape
settled_shot "$(cat "$out/menu.png.sum")" "$out/closed.png" || fail "the screen did not settle"

say "Once the new state is in, the menu holds the new folder"
at=$(mark)
xdotool key Left Right shift+F10
wait_for "the next menu holds /Fresh" 20 \
  logged_since "$at" "menu for $(uri "$music/Take 02.wav"): Upload to orvalune {Library; ---; Fresh; Old; ---;"
xdotool key Escape
log_is_clean || fail "the log holds warnings (above)"

echo "passed: ${fm^} menus during a load in $(elapsed)"
