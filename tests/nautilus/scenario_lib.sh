# Helpers of the GNOME Files scenario's cases, sourced on the private
# session bus with $out, $build and $demo set: those every file manager's
# scenario uses, and how GNOME Files starts.
log=$out/nautilus.log
# shellcheck source=../support/scenario_lib.sh
source "$here/../support/scenario_lib.sh"

# open_nautilus FOLDER: GNOME Files on a window of FOLDER, its lines added
# to the log.  Cairo drawing: GTK's GL renderer keeps a software-rendered
# window on "Loading" for a long while.
open_nautilus() {
  GSK_RENDERER=cairo NO_AT_BRIDGE=1 GDK_BACKEND=x11 G_MESSAGES_DEBUG=orvalune \
    nautilus --new-window "$1" >>"$log" 2>&1 &
  nautilus_pid=$!
}
