#!/usr/bin/env bash
# with_resources.sh BUILT INSTALLED PREFIX COMMAND...: runs COMMAND where a
# module of the build tree finds its resources.  A module reads them from
# the folder they are installed into (INSTALLED, below PREFIX), which a test
# neither needs nor changes: in a mount namespace of the command's own, a
# tmpfs over PREFIX holds only the build's resources (BUILT) at INSTALLED.
set -euo pipefail
if [[ -z "${ORVALUNE_RESOURCES_STAGE:-}" ]]; then
  case $3 in
    / | /usr | /usr/ | "") echo "with_resources.sh: will not hide the system prefix '$3' under a tmpfs" >&2; exit 1 ;;
  esac
  as_root=()
  ((EUID == 0)) || as_root=(--map-root-user)
  ORVALUNE_RESOURCES_STAGE=1 exec unshare "${as_root[@]}" --mount --propagation private "$0" "$@"
fi
built=$1 installed=$2 prefix=$3
shift 3
mkdir -p "$prefix"
mount -t tmpfs tmpfs "$prefix"
mkdir -p "$installed"
mount --bind "$built" "$installed"
exec "$@"
