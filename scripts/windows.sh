# Sourced by scripts/build-windows and scripts/run-windows-tests: the
# cross-compiler, wine and a Qt for Windows built once from Debian's own
# qt6-base source into a cache folder outside the tree.
. "$(dirname "${BASH_SOURCE[0]}")/packages.sh"

WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix wine wine64 cmake ninja-build perl fonts-wine
  dpkg-dev xz-utils zip qt6-base-dev qt6-base-dev-tools libgtest-dev)
WINDOWS_CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/tamvero"
# The machine is shared with other builds: at most 8 parallel jobs.
WINDOWS_JOBS=$(nproc)
[ "$WINDOWS_JOBS" -gt 8 ] && WINDOWS_JOBS=8

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# apt-get source needs a deb-src entry. Debian's images ship only deb lines;
# add the matching deb-src lines for Debian's own archive.
ensure_deb_src() {
  if grep -Eqs '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/*; then
    return 0
  fi
  local sources=/etc/apt/sources.list.d/debian.sources
  if [ -f "$sources" ]; then
    echo "No deb-src entry in APT's sources: adding /etc/apt/sources.list.d/tamvero-deb-src.sources" \
      "(Debian's own archive, as in $sources) so that apt-get source can fetch qt6-base."
    sed 's/^Types: deb$/Types: deb-src/' "$sources" \
      | as_root tee /etc/apt/sources.list.d/tamvero-deb-src.sources >/dev/null
  else
    echo "No deb-src entry in APT's sources: adding /etc/apt/sources.list.d/tamvero-deb-src.list" \
      "(Debian's own archive, as in /etc/apt/sources.list) so that apt-get source can fetch qt6-base."
    grep -E '^deb .*debian' /etc/apt/sources.list | sed 's/^deb /deb-src /' \
      | as_root tee /etc/apt/sources.list.d/tamvero-deb-src.list >/dev/null
  fi
  as_root apt-get update -q
}

# The version of the host tools (moc, rcc, uic) that the cross-built Qt uses:
# its source must be the same release.
qt_version() { dpkg-query -W -f='${Version}' qt6-base-dev-tools; }

# How qtbase is configured for Windows. Trimmed to what the editor and its
# tests use: no network, SQL, XML, D-Bus, OpenGL or print support; the image
# readers of JPEG, GIF and ICO stay, for Import picture. Shared, so that
# qwindows.dll and the offscreen plugin load as plugins (a static Qt links
# only the default platform one). Measured: Debian's tarball lacks wintab
# (tablets); without Direct2D, DirectWrite 3 must go too; the offscreen
# platform needs FreeType.
QT_WINDOWS_OPTIONS=(-release -shared -opensource -confirm-license -xplatform win32-g++
  -qt-host-path /usr -nomake examples -nomake tests
  -no-opengl -no-dbus -no-feature-network -no-feature-sql -no-feature-xml
  -no-feature-printsupport -no-feature-concurrent -no-feature-vulkan
  -no-feature-tabletevent -no-feature-direct2d -no-feature-directwrite3
  -qt-freetype -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre -qt-harfbuzz)

# Builds qtbase for x86_64-w64-mingw32 once; prints nothing when cached. The
# folder's name carries a digest of the options, so a change of them builds
# a new Qt instead of reusing one that lacks a part.
ensure_mingw_qt() {
  local version upstream digest
  version=$(qt_version)
  upstream=${version%%+*}
  digest=$(printf '%s\n' "${QT_WINDOWS_OPTIONS[@]}" | sha256sum | cut -c1-8)
  WINDOWS_QT="$WINDOWS_CACHE/qt-$upstream-mingw-w64-$digest"
  [ -f "$WINDOWS_QT/lib/cmake/Qt6/Qt6Config.cmake" ] && return 0

  ensure_deb_src
  local work="$WINDOWS_CACHE/qt-build"
  rm -rf "$work"
  mkdir -p "$work/src"
  echo "Building Qt $upstream for Windows into $WINDOWS_QT (once; about 9 minutes on 8 cores, 24 on 2)"
  (cd "$work/src" && apt-get source -q "qt6-base=$version" 2>&1 | grep -v '^dpkg-source: info')
  local src
  src=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
  # Qt records its toolchain file: keep a copy beside it, not one in a work tree.
  cp "$(dirname "${BASH_SOURCE[0]}")/../cmake/mingw-w64.cmake" "$WINDOWS_CACHE/mingw-w64.cmake"
  local start=$SECONDS
  mkdir -p "$work/build"
  (cd "$work/build" && "$src/configure" -prefix "$WINDOWS_QT" "${QT_WINDOWS_OPTIONS[@]}" \
    -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$WINDOWS_CACHE/mingw-w64.cmake" \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake) > "$work/configure.log" 2>&1 \
    || { tail -n 40 "$work/configure.log"; echo "Qt's configure failed: $work/configure.log" >&2; exit 1; }
  cmake --build "$work/build" -j "$WINDOWS_JOBS" > "$work/build.log" 2>&1 \
    || { tail -n 40 "$work/build.log"; echo "Qt's build failed: $work/build.log" >&2; exit 1; }
  cmake --install "$work/build" > "$work/install.log" 2>&1
  echo "Qt for Windows built in $((SECONDS - start)) s"
  rm -rf "$work"
}

# The MinGW runtime DLLs the programs need beside them (and wine on its path).
mingw_dll_dirs() {
  local gcc
  gcc=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
  echo "$gcc;/usr/x86_64-w64-mingw32/lib"
}

# Every Windows has Tahoma, the window's font. Debian's wine looks for its own
# fonts in /usr/share/fonts (its data folder's "../fonts"), but fonts-wine puts
# them in /usr/share/wine/fonts, so a prefix has none: wine then draws Tahoma
# text in DejaVu Sans Bold, and loses the bar of "ы" on the way. A copy in the
# prefix's Fonts folder makes them the system's fonts, as on Windows.
install_wine_fonts() {
  local fonts="$WINEPREFIX/drive_c/windows/Fonts" font
  mkdir -p "$fonts"
  for font in /usr/share/wine/fonts/*.ttf; do
    [ -f "$fonts/${font##*/}" ] || cp "$font" "$fonts/"
  done
}

# Everything up to a configured build of the preset "windows": packages, the
# cached Qt, a wine prefix of its own.
prepare_windows_build() {
  ensure_packages "${WINDOWS_PACKAGES[@]}"
  ensure_mingw_qt
  export TAMVERO_WINDOWS_QT="$WINDOWS_QT"
  TAMVERO_MINGW_DLLS=$(mingw_dll_dirs)
  export TAMVERO_MINGW_DLLS
  export WINEPREFIX="$WINDOWS_CACHE/wine" WINEDEBUG=-all
  [ -d "$WINEPREFIX" ] || wineboot -i >/dev/null 2>&1 || true
  install_wine_fonts
  # A build made against another Qt (an older cache) is configured afresh.
  if [ -f build-windows/CMakeCache.txt ] \
    && ! grep -q "^Qt6_DIR:PATH=$WINDOWS_QT/" build-windows/CMakeCache.txt; then
    rm -f build-windows/CMakeCache.txt
  fi
  cmake --preset windows >/dev/null
}
