#!/usr/bin/env bash
# The Debian package of a build holds exactly what `cmake --install` puts
# in place, the Nautilus module where Nautilus loads modules from, and
# depends on the packages of the libraries the binaries use.  The module
# shows Nautilus only its three entry points.
#
# package_test.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$(realpath "$1")
out=$(realpath -m "$2")
rm -rf "$out"
mkdir -p "$out"
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
failed=0
check() {  # check WHAT COMMAND...
  local what=$1
  shift
  if "$@"; then echo "  ok  $what"; else echo "FAILED: $what" >&2; failed=1; fi
}

(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log" >&2; exit 1; }
deb=$(ls "$out"/*.deb)
DESTDIR=$out/installed cmake --install "$build" >/dev/null

dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print substr($6, 2)}' | sort >"$out/packaged"
(cd "$out/installed" && find . ! -type d | cut -c2- | sort) >"$out/installed.list"
check "the package holds what an installation holds" diff -u "$out/installed.list" "$out/packaged"

module=$(cached ORVALUNE_NAUTILUS_EXTENSION_DIR)/liborvalune-nautilus.so
prefix=$(cached CMAKE_INSTALL_PREFIX)
for file in "$module" "$prefix/bin/orvalune-finder" "$prefix/bin/orvalune-companion" \
  "$prefix/share/icons/hicolor/32x32/emblems/emblem-orvalune.png" \
  "$prefix/share/orvalune-finder/resources/Badge.png" \
  "$prefix/share/orvalune-finder/resources/de.lproj/Localizable.strings"; do
  check "it holds $file" grep -qxF "$file" "$out/packaged"
done

dpkg-deb -f "$deb" Depends | tr ',' '\n' | awk '{print $1}' >"$out/depends"
for package in libnautilus-extension4 libglib2.0-0 libicu72 libsimdjson14 libstdc++6; do
  check "it depends on $package" grep -qxF "$package" "$out/depends"
done

exported=$(nm -D --defined-only "$out/installed$module" | awk '{print $3}' | sort | tr '\n' ' ')
check "the module exports its entry points alone" \
  test "$exported" == "nautilus_module_initialize nautilus_module_list_types nautilus_module_shutdown "

exit "$failed"
