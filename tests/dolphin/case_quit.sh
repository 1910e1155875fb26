# Dolphin quits while the extension reads a large save on its worker:
# twelve quits, from at once to 0.4 s after the save was announced, and
# every one ends Dolphin cleanly (status 0: no crash, no abort).  Every
# window is a process of its own, so closing one while the companion saves
# is all it takes.
demos_folder
: >>"$log"
# Two versions of a synthetic account of 50,000 uploads and 5,000 folders
# (59 MB each).
ov_make_state large 0 >"$HOME/large-0.json"
ov_make_state large 1 >"$HOME/large-1.json"
orvalune-companion save "$HOME/large-0.json"

for i in $(seq 0 11); do
  delay=$(quit_delay "$i")
  at=$(mark)
  open_dolphin "$music"
  wait_for "Dolphin $((i + 1)) shows the folder" 30 logged_since "$at" "folder: begin $(uri "$music")/"
  wait_for "… and has read the state" 60 logged_since "$at" "badge: $(uri "$music/Rain.wav") "
  orvalune-companion save "$HOME/large-$(((i + 1) % 2)).json"
  sleep "$delay"  # where in the load the quit falls
  # File > Quit (Ctrl+Q), through the action Dolphin publishes on the bus.
  # The call gets no answer when Dolphin goes before it replies; what counts
  # is how Dolphin itself ends.
  dbus-send --session --type=method_call --dest="org.kde.dolphin-$dolphin_pid" \
    /dolphin/Dolphin_1/actions/file_quit org.qtproject.Qt.QAction.trigger >/dev/null 2>&1 || true
  quit_was_clean Dolphin "$dolphin_pid" "$delay"
done

echo "passed: Dolphin quits during saves in $(elapsed)"
