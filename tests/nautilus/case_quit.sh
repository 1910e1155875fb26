# GNOME Files quits while the module reads a large save on its worker:
# twelve quits, from at once to 0.4 s after the save was announced, and
# every one ends Nautilus cleanly (status 0: no crash, no abort).
mkdir -p "$music"
head -c 4096 /dev/urandom >"$music/Rain.wav"
# Two versions of a synthetic account of 5,000 uploads and 300 folders.
"$build/bin/ov_make_state" medium 0 >"$HOME/large-0.json"
"$build/bin/ov_make_state" medium 1 >"$HOME/large-1.json"
orvalune-companion save "$HOME/large-0.json"

for i in $(seq 0 11); do
  delay=$(quit_delay "$i")
  at=$(mark 2>/dev/null || echo 0)
  open_nautilus "$music"
  wait_for "Nautilus $((i + 1)) shows the folder" 20 logged_since "$at" "folder: begin $(uri "$music")/"
  wait_for "… and has read the state" 20 logged_since "$at" "is the emblem emblem-orvalune"
  orvalune-companion save "$HOME/large-$(((i + 1) % 2)).json"
  sleep "$delay"  # where in the load the quit falls
  # The asking process ends with 255 when Nautilus goes before it answers;
  # what counts is how Nautilus itself ends.
  nautilus -q >>"$out/quit.log" 2>&1 || true
  quit_was_clean Nautilus "$nautilus_pid" "$delay"
done

echo "passed: GNOME Files quits during saves in $(elapsed)"
