# What every headless run of a file manager (the scenarios, the benches)
# does the same way before its own steps: it checks its tools, reads the
# build's settings, runs itself again as the leader of a process group (in a
# mount namespace of its own when it installs), and starts an X server.
# The script sets `build` and `out` before it uses these; messages begin
# with the script's name.

me=$(basename "$0")

# cached NAME: the build's setting of that CMake cache variable.
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }

# need_tools TOOL...: every tool is installed, or the run stops.
need_tools() {
  local tool
  for tool; do
    command -v "$tool" >/dev/null || { echo "$me: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
  done
}

# install_prefix: the build's install prefix, which the run hides under a
# tmpfs; never the system's own.
install_prefix() {
  local prefix
  prefix=$(cached CMAKE_INSTALL_PREFIX)
  case $prefix in
    / | /usr | /usr/ | "") echo "$me: will not hide the system prefix '$prefix' under a tmpfs" >&2; exit 1 ;;
  esac
  printf '%s' "$prefix"
}

# in_own_namespace STAGE_VARIABLE COMMAND...: runs the command (the script
# again) as the leader of a process group of its own, in a private mount
# namespace, with STAGE_VARIABLE=namespace; an ordinary user is mapped to
# root there.  Variables set before the call reach it too.
in_own_namespace() {
  local as_root=()
  ((EUID == 0)) || as_root=(--map-root-user)
  export "$1=namespace"
  shift
  exec setsid --wait unshare "${as_root[@]}" --mount --propagation private "$@"
}

# start_xvfb SIZE: an X server of the run's own (SIZE as 1024x768x24), its
# display number in $out/display once it is ready.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$out/display" 2>"$out/xvfb.log" &
  for _ in $(seq 200); do [[ -s "$out/display" ]] && break; sleep 0.05; done
  [[ -s "$out/display" ]] || { echo "$me: Xvfb did not start" >&2; cat "$out/xvfb.log" >&2; exit 1; }
}
