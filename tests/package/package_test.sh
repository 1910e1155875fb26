#!/usr/bin/env bash
# The Debian packages of a build, as Debian judges them: one common package
# and one per file manager whose module was built; together they hold
# exactly what `cmake --install` puts in place, each file once; each
# module's package holds only its module (Caja's also the key file that
# names it) and its documents and depends on its file manager and on the
# common package of the same version, and stays mapped once loaded; every
# binary is stripped; lintian finds no error and no warning; the manual
# pages read, and each program's --help prints its manual's synopsis.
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
DESTDIR=$out/installed cmake --install "$build" >/dev/null
prefix=$(cached CMAKE_INSTALL_PREFIX)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")

# The packages and what each must hold: the common one, and a module's for
# each file manager whose module was built.
declare -A holds=(
  [orvalune-finder]="$prefix/bin/orvalune-finder $prefix/bin/orvalune-companion
    $prefix/share/icons/hicolor/32x32/emblems/emblem-orvalune.png
    $prefix/share/orvalune-finder/resources/Badge.png
    $prefix/share/orvalune-finder/resources/de.lproj/Localizable.strings
    $prefix/share/orvalune-finder/resources/zh-Hans.lproj/Localizable.strings
    $prefix/share/orvalune-finder/resources/pl.lproj/Localizable.stringsdict
    $prefix/share/man/man1/orvalune-finder.1.gz $prefix/share/man/man1/orvalune-companion.1.gz"
)
declare -A file_manager=() entry_points=() stays_mapped=()
# module PACKAGE FILE_MANAGER ENTRY_POINTS FILE...: the package of a file
# manager's module.  ENTRY_POINTS matches the names that its libraries (each
# FILE ending in .so) show; the other files are held beside them.
module() {
  holds[$1]="${*:4}"
  file_manager[$1]=$2
  entry_points[$1]="$3"
}
# The GTK file managers unload a module that the user disabled: theirs
# stay mapped once loaded.
# gtk_module PACKAGE FILE_MANAGER CACHE_VARIABLE [FILE...]
gtk_module() {
  local folder
  folder=$(cached "$3")
  [[ -n "$folder" ]] || return 0
  module "$1" "$2" "^$2_module_" "$folder/liborvalune-$2.so" "${@:4}"
  stays_mapped[$1]=1
}
gtk_module nautilus-orvalune nautilus ORVALUNE_NAUTILUS_EXTENSION_DIR
gtk_module nemo-orvalune nemo ORVALUNE_NEMO_EXTENSION_DIR
# Caja's list of extensions names each after a key file of its own.
gtk_module caja-orvalune caja ORVALUNE_CAJA_EXTENSION_DIR \
  "$(cached ORVALUNE_CAJA_EXTENSION_INFO_DIR)/liborvalune-caja.caja-extension"
# Dolphin's two plugins in Qt's plugin folder, and the library beneath them
# whose calls are theirs alone.
dolphin=$(cached ORVALUNE_DOLPHIN_PLUGIN_DIR)
[[ -z "$dolphin" ]] ||
  module dolphin-orvalune dolphin '^(qt_plugin_|_ZN2ov7dolphin)' \
    "$prefix/$dolphin/kf5/overlayicon/orvalune-overlay.so" \
    "$prefix/$dolphin/kf5/kfileitemaction/orvalune-actions.so" \
    "$prefix/$(cached CMAKE_INSTALL_LIBDIR)/orvalune-finder/liborvalune-dolphin.so"

: >"$out/all-packaged"
for package in "${!holds[@]}"; do
  deb="$out/${package}_${version}_$(dpkg --print-architecture).deb"
  check "$package is made" test -f "$deb" || continue
  dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print substr($6, 2)}' | sort >"$out/$package.files"
  cat "$out/$package.files" >>"$out/all-packaged"
  for file in ${holds[$package]} "$prefix/share/doc/$package/copyright" \
    "$prefix/share/doc/$package/changelog.gz"; do
    check "$package holds $file" grep -qxF "$file" "$out/$package.files"
  done
  dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//' >"$out/$package.depends"
  if [[ -n "${file_manager[$package]:-}" ]]; then
    read -r -a files <<<"${holds[$package]}"
    check "$package holds only its module, its files and documents" \
      test "$(grep -cv "^$prefix/share/doc/$package/" "$out/$package.files")" -eq "${#files[@]}"
    check "$package depends on ${file_manager[$package]}" \
      grep -q "^${file_manager[$package]}\b" "$out/$package.depends"
    check "$package depends on orvalune-finder of its version" \
      grep -qxF "orvalune-finder (= $version)" "$out/$package.depends"
    for file in "${files[@]}"; do
      [[ $file == *.so ]] || continue
      exported=$(nm -D --defined-only "$out/installed$file" | awk '{print $3}' |
        grep -vE "${entry_points[$package]}" || true)
      check "$file shows its entry points alone" test -z "$exported"
      check "$file finds every library it needs where it is installed" \
        bash -c "! ldd '$out/installed$file' | grep -q 'not found'"
      [[ -z "${stays_mapped[$package]:-}" ]] ||
        check "$file stays mapped once loaded" \
          bash -c "readelf -d '$out/installed$file' | grep -q 'FLAGS_1.*NODELETE'"
    done
  else
    for library in libglib2.0-0 libicu72 libsimdjson14 libstdc++6; do
      check "$package depends on $library" grep -q "^$library\b" "$out/$package.depends"
    done
  fi
  mkdir -p "$out/unpacked/$package"
  dpkg-deb -x "$deb" "$out/unpacked/$package"
  while read -r binary; do
    check "$binary is stripped" bash -c "! readelf -S '$binary' | grep -q '\.debug_info'"
  done < <(find "$out/unpacked/$package" -type f \( -name '*.so' -o -perm -u+x \))
  # Pedantic and informational tags are printed for the record; errors and
  # warnings fail.
  if lintian --fail-on error,warning --display-info --pedantic "$deb" >"$out/$package.lintian" 2>&1; then
    echo "  ok  lintian passes $package"
  else
    echo "FAILED: lintian on $package:" >&2
    cat "$out/$package.lintian" >&2
    failed=1
  fi
  sed 's/^/      /' "$out/$package.lintian"
done

(cd "$out/installed" && find . ! -type d | cut -c2- | sort) >"$out/installed.list"
sort "$out/all-packaged" >"$out/all-packaged.sorted"
check "the packages hold what an installation holds, each file once" \
  diff -u "$out/installed.list" "$out/all-packaged.sorted"

# The manual pages, and the synopsis that --help prints.
synopsis() {  # the SYNOPSIS lines of a manual page, one command each
  MANWIDTH=200 man -M "$out/installed$prefix/share/man" -P cat "$1" 2>/dev/null |
    sed -n '/^SYNOPSIS/,/^[A-Z]/{/^ /p}' | sed 's/^ *//'
}
for program in orvalune-finder orvalune-companion; do
  check "man $program reads" test -n "$(synopsis "$program")"
  help=$("$out/installed$prefix/bin/$program" --help | sed -n 's/^\(usage:\)\? *\('"$program"'.*\)/\2/p')
  check "$program --help prints its manual's synopsis" test "$help" == "$(synopsis "$program")"
done

exit "$failed"
