# The extension in the user's language, French, as a desktop names it
# (LANGUAGE and LANG), with a French locale built for the run, since the
# machine may have none.  The account has sixty folders, so that the
# upload submenu folds into a chooser, a window of the file manager's own:
#   1. the badge's label and the menu of a file read in French;
#   2. "Envoyer vers orvalune" opens the chooser, and a window of that
#      title is on the screen;
#   3. "Bibliothèque", chosen in it, sends the upload ask to the top level.
mkdir -p "$out/locale"
localedef -i fr_FR -f UTF-8 "$out/locale/fr_FR.UTF-8" >"$out/localedef.log" 2>&1 ||
  fail "no French locale could be built (the package locales is needed)"
export LOCPATH=$out/locale LANG=fr_FR.UTF-8 LANGUAGE=fr

sixty_folders

say "${fm^} opens $music in French, and the menu of Take 01.wav"
take_menu_opens "$out/menu.png"
wait_for "the badge is labelled in French" 20 \
  logged_since 0 'labelled "Sur orvalune"'
wait_for "the menu of Take 01.wav is in French" 10 \
  logged_since "$at" "menu for $(uri "$music/Take 01.wav"): Envoyer vers orvalune {Bibliothèque; ---; F01;"

say "\"Envoyer vers orvalune…\" opens the chooser"
chooser_opens "Envoyer vers orvalune" "$out/menu.png"
((demo)) && window_shot "$out/chooser.png" "$out/chooser-window.png"

say "\"Bibliothèque\", the chooser's first row, is chosen"
at=$(mark)
xdotool key Return
wait_for "the module runs Bibliothèque" 10 logged_since "$at" "(Bibliothèque)"
ask="orvalune://upload?to=&f=$(sed 's/ /%20/g' <<<"$music")/Take%2001.wav"
wait_for "the ask uploads to the top level" 10 grep -sqxF "$ask" "$container/asks.log"
wait_for "the chooser is gone" 10 window_gone "Envoyer vers orvalune"
wait_for "the box is left empty" 10 box_empty
log_is_clean || fail "the log holds warnings (above)"

echo "passed: ${fm^} in French in $(elapsed)"
if ((demo)); then echo "  $out/chooser-window.png"; fi
