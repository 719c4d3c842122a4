# Sourced by scripts/build-windows and scripts/run-windows-tests: the
# cross-compiler, wine and a Qt for Windows built once from Debian's own
# qt6-base source into a cache folder outside the tree.
WINDOWS_SCRIPTS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$WINDOWS_SCRIPTS/packages.sh"

WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix wine wine64 cmake ninja-build perl fonts-wine
  dpkg-dev xz-utils zip qt6-base-dev qt6-base-dev-tools libgtest-dev nasm python3 nsis)
# What scripts/test-windows-package adds: the zip unpacked, the photos it
# converts made with ImageMagick, the programs' imports read with objdump.
WINDOWS_PACKAGES+=(unzip imagemagick binutils-mingw-w64-x86-64)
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

# Fetches Debian's source of PACKAGE into the current folder, unpacked and
# patched: the version the Linux build links (that of the installed DEV
# package) when the archive still has it, else the newest it has.
fetch_debian_source() {
  local package=$1 dev=$2 version
  for version in $(dpkg-query -W -f='${source:Version}\n' "$dev" 2>/dev/null) \
    $(apt-cache showsrc --only-source "$package" | sed -n 's/^Version: //p' | sort -rVu); do
    if apt-get source -q "$package=$version" >/dev/null 2>&1; then
      echo "$package $version" >> "$WINDOWS_LIBS/SOURCES.txt.part"
      return 0
    fi
  done
  echo "apt-get source $package: no version of it could be fetched" >&2
  exit 1
}

# Static libraries: nothing to ship beside the programs but their licences.
# zlib's own configure refuses MinGW and the Debian tarball lacks win32/, so
# its sources are compiled as its CMake file lists them; giflib has only a
# Makefile for Unix, so its library's sources are compiled as that lists them.
build_mingw_zlib() {
  local src=$1 cc=x86_64-w64-mingw32-gcc-posix file
  mkdir -p "$WINDOWS_LIBS/lib" "$WINDOWS_LIBS/include" zlib-objects
  for file in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite inflate infback \
    inftrees inffast trees uncompr zutil; do
    "$cc" -O2 -c "$src/$file.c" -o "zlib-objects/$file.o"
  done
  x86_64-w64-mingw32-ar rcs "$WINDOWS_LIBS/lib/libz.a" zlib-objects/*.o
  cp "$src/zlib.h" "$src/zconf.h" "$WINDOWS_LIBS/include/"
  install_licences zlib "$src/LICENSE" "$src/debian/copyright"
}

build_mingw_giflib() {
  local src=$1 cc=x86_64-w64-mingw32-gcc-posix file
  mkdir -p giflib-objects
  for file in dgif_lib egif_lib gifalloc gif_err gif_font gif_hash openbsd-reallocarray quantize; do
    "$cc" -std=gnu99 -O2 -c "$src/$file.c" -o "giflib-objects/$file.o"
  done
  x86_64-w64-mingw32-ar rcs "$WINDOWS_LIBS/lib/libgif.a" giflib-objects/*.o
  cp "$src/gif_lib.h" "$WINDOWS_LIBS/include/"
  install_licences giflib "$src/COPYING" "$src/debian/copyright"
}

# libdeflate 1.14 has only a Makefile, which knows MinGW.
build_mingw_libdeflate() {
  local src=$1
  make -C "$src" CC=x86_64-w64-mingw32-gcc-posix AR=x86_64-w64-mingw32-ar \
    -j "$WINDOWS_JOBS" libdeflatestatic.lib > libdeflate-build.log 2>&1 \
    || { tail -n 30 libdeflate-build.log; echo "libdeflate: build failed" >&2; exit 1; }
  cp "$src/libdeflatestatic.lib" "$WINDOWS_LIBS/lib/libdeflate.a"
  cp "$src/libdeflate.h" "$WINDOWS_LIBS/include/"
  install_licences libdeflate "$src/COPYING" "$src/debian/copyright"
}

build_mingw_cmake() {
  local name=$1 src=$2
  shift 2
  cmake -S "$src" -B "$name-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$WINDOWS_SCRIPTS/../cmake/mingw-w64.cmake" \
    -DCMAKE_PREFIX_PATH="$WINDOWS_LIBS" -DCMAKE_INSTALL_PREFIX="$WINDOWS_LIBS" "$@" \
    > "$name-configure.log" 2>&1 \
    || { tail -n 30 "$name-configure.log"; echo "$name: configure failed" >&2; exit 1; }
  cmake --build "$name-build" -j "$WINDOWS_JOBS" > "$name-build.log" 2>&1 \
    && cmake --install "$name-build" > "$name-install.log" 2>&1 \
    || { tail -n 30 "$name-build.log"; echo "$name: build failed" >&2; exit 1; }
}

# Puts a library's licence texts where the zip's LICENSES folder takes them.
install_licences() {
  local name=$1
  shift
  mkdir -p "$WINDOWS_LIBS/licenses/$name"
  local file
  for file in "$@"; do cp "$file" "$WINDOWS_LIBS/licenses/$name/"; done
}

# The decoders' libraries (zlib, libpng, libjpeg-turbo, giflib, libwebp,
# libtiff) cross-built once from Debian's sources, static, into a cache folder
# of their own that CMake's find_package searches. Its name carries a digest of
# these recipes. libjpeg-turbo keeps its SIMD code (nasm), as Debian's own
# build does; libtiff has the codecs Debian builds it with (zlib, libdeflate,
# JPEG, LERC, LZMA, ZSTD, WebP) but JBIG: jbigkit is GPL-2.0, which would put
# the whole download under the GPL's terms.
ensure_mingw_libs() {
  local digest
  digest=$(declare -f fetch_debian_source build_mingw_zlib build_mingw_giflib \
    build_mingw_libdeflate build_mingw_cmake install_licences ensure_mingw_libs \
    | sha256sum | cut -c1-8)
  WINDOWS_LIBS="$WINDOWS_CACHE/libs-mingw-w64-$digest"
  [ -f "$WINDOWS_LIBS/SOURCES.txt" ] && return 0

  ensure_deb_src
  local work="$WINDOWS_CACHE/libs-build" start=$SECONDS
  echo "Building zlib, libpng, libjpeg-turbo, giflib, libwebp and libtiff with its codecs" \
    "for Windows into $WINDOWS_LIBS (once)"
  rm -rf "$work" "$WINDOWS_LIBS"
  mkdir -p "$work" "$WINDOWS_LIBS"
  cd "$work"
  fetch_debian_source zlib zlib1g-dev
  fetch_debian_source libpng1.6 libpng-dev
  fetch_debian_source libjpeg-turbo libjpeg62-turbo-dev
  fetch_debian_source giflib libgif-dev
  fetch_debian_source libwebp libwebp-dev
  fetch_debian_source libdeflate libdeflate-dev
  fetch_debian_source xz-utils liblzma-dev
  fetch_debian_source libzstd libzstd-dev
  fetch_debian_source lerc liblerc-dev
  fetch_debian_source tiff libtiff-dev
  build_mingw_zlib "$(echo zlib-*/)"
  build_mingw_cmake libpng "$(echo libpng1.6-*/)" -DPNG_SHARED=OFF -DPNG_STATIC=ON \
    -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
  install_licences libpng libpng1.6-*/LICENSE libpng1.6-*/debian/copyright
  build_mingw_cmake libjpeg-turbo "$(echo libjpeg-turbo-*/)" -DENABLE_SHARED=OFF \
    -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DREQUIRE_SIMD=ON -DCMAKE_ASM_NASM_COMPILER=nasm
  install_licences libjpeg-turbo libjpeg-turbo-*/LICENSE.md libjpeg-turbo-*/README.ijg \
    libjpeg-turbo-*/debian/copyright
  build_mingw_giflib "$(echo giflib-*/)"
  local webp_off=() tool
  for tool in ANIM_UTILS CWEBP DWEBP GIF2WEBP IMG2WEBP VWEBP WEBPINFO WEBPMUX EXTRAS; do
    webp_off+=("-DWEBP_BUILD_$tool=OFF")
  done
  build_mingw_cmake libwebp "$(echo libwebp-*/)" -DBUILD_SHARED_LIBS=OFF "${webp_off[@]}"
  install_licences libwebp libwebp-*/COPYING libwebp-*/PATENTS libwebp-*/debian/copyright
  build_mingw_libdeflate "$(echo libdeflate-*/)"
  build_mingw_cmake xz "$(echo xz-utils-*/)" -DBUILD_SHARED_LIBS=OFF
  install_licences xz xz-utils-*/COPYING xz-utils-*/debian/copyright
  build_mingw_cmake zstd "$(echo libzstd-*/)build/cmake" -DZSTD_BUILD_SHARED=OFF \
    -DZSTD_BUILD_STATIC=ON -DZSTD_BUILD_PROGRAMS=OFF -DZSTD_BUILD_TESTS=OFF
  install_licences zstd libzstd-*/LICENSE libzstd-*/debian/copyright
  build_mingw_cmake lerc "$(echo lerc-*/)" -DBUILD_SHARED_LIBS=OFF
  install_licences lerc lerc-*/LICENSE lerc-*/NOTICE lerc-*/debian/copyright
  # LERC_STATIC: lerc's header would import its functions from a DLL.
  build_mingw_cmake libtiff "$(echo tiff-*/)" -DBUILD_SHARED_LIBS=OFF -Dtiff-tools=OFF \
    -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF -Dcxx=OFF -Djbig=OFF \
    -DCMAKE_C_FLAGS=-DLERC_STATIC
  local codec
  for codec in ZLIB libdeflate JPEG LERC LZMA2 ZSTD WEBP; do
    grep -Eq "^-- +$codec support: +Requested:ON Availability:TRUE Support:TRUE" \
      libtiff-configure.log || { echo "libtiff: no $codec support" >&2; exit 1; }
  done
  install_licences libtiff tiff-*/LICENSE.md tiff-*/debian/copyright
  cd - >/dev/null
  cat >> "$WINDOWS_LIBS/SOURCES.txt.part" <<'TEXT'
Each is a static library linked into both programs, cross-compiled with
Debian's x86_64-w64-mingw32-gcc-posix (-O2): zlib's sources as its
CMakeLists.txt lists them; libpng with CMake, -DPNG_SHARED=OFF -DPNG_STATIC=ON
-DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF; libjpeg-turbo with CMake,
-DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DREQUIRE_SIMD=ON
(nasm); giflib's library sources as its Makefile lists them (-std=gnu99 -O2);
libwebp with CMake, -DBUILD_SHARED_LIBS=OFF and no tools; libdeflate with its
Makefile (libdeflatestatic.lib); xz-utils (liblzma) and lerc with CMake,
-DBUILD_SHARED_LIBS=OFF; libzstd with CMake (build/cmake),
-DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_PROGRAMS=OFF -DZSTD_BUILD_TESTS=OFF;
libtiff with CMake, -DBUILD_SHARED_LIBS=OFF -Djbig=OFF -Dcxx=OFF
-Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF
-DCMAKE_C_FLAGS=-DLERC_STATIC, with zlib, libdeflate, libjpeg-turbo, lerc,
liblzma, libzstd and libwebp.
TEXT
  # Only what a build links and what is shipped stays.
  rm -rf "$WINDOWS_LIBS"/bin "$WINDOWS_LIBS"/share "$WINDOWS_LIBS"/lib/libpng "$WINDOWS_LIBS"/lib/pkgconfig \
    "$WINDOWS_LIBS"/lib/cmake/tiff
  mv "$WINDOWS_LIBS/SOURCES.txt.part" "$WINDOWS_LIBS/SOURCES.txt"
  echo "The decoders' libraries for Windows built in $((SECONDS - start)) s"
  rm -rf "$work"
}

# The licence texts of what Qt's DLLs are built from, taken once from the
# same Debian source into the cached Qt's licenses/ folder: Qt's own licences
# and the notice and licence of each piece of third-party code built into it.
ensure_qt_licences() {
  local dest="$WINDOWS_QT/licenses"
  [ -f "$dest/Qt-third-party.txt" ] && return 0
  ensure_deb_src
  local work="$WINDOWS_CACHE/qt-licences" version tarball top
  version=$(qt_version)
  rm -rf "$work"
  mkdir -p "$work" "$dest"
  (cd "$work" && apt-get source --download-only -q "qt6-base=$version" >/dev/null 2>&1) \
    || { echo "apt-get source qt6-base=$version failed" >&2; exit 1; }
  tarball=$(echo "$work"/qt6-base_*.orig.tar.xz)
  tar -xJf "$tarball" -C "$work" --wildcards '*/qt_attribution.json' '*/LICENSES/*'
  top=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  python3 "$WINDOWS_SCRIPTS/qt-notices.py" files "$top" | sort -u \
    | sed "s|^|${top##*/}/|" > "$work/files.txt"
  tar -xJf "$tarball" -C "$work" -T "$work/files.txt"
  cp "$top"/LICENSES/{LGPL-3.0-only,GPL-3.0-only,GPL-2.0-only}.txt "$dest/"
  python3 "$WINDOWS_SCRIPTS/qt-notices.py" write "$top" "$dest/Qt-third-party.txt"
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

# wine takes the Windows code page from the locale: in the C locale (no LANG,
# as on a fresh Debian or in a debian:12 image) names outside ASCII do not
# survive its conversions, so it runs in C.UTF-8 unless the caller's locale is
# UTF-8 already.
ensure_utf8_locale() {
  local charmap
  charmap=$(locale charmap 2>/dev/null || true)
  [ "$charmap" = UTF-8 ] && return 0
  echo "The locale's character set is ${charmap:-unknown}, not UTF-8: wine runs in C.UTF-8."
  export LANG=C.UTF-8 LC_ALL=C.UTF-8
}

# Everything up to a configured build of the preset "windows": packages, the
# cached Qt, a wine prefix of its own.
prepare_windows_build() {
  ensure_packages "${WINDOWS_PACKAGES[@]}"
  ensure_utf8_locale
  ensure_mingw_qt
  ensure_qt_licences
  ensure_mingw_libs
  export TAMVERO_WINDOWS_QT="$WINDOWS_QT" TAMVERO_WINDOWS_LIBS="$WINDOWS_LIBS"
  TAMVERO_MINGW_DLLS=$(mingw_dll_dirs)
  export TAMVERO_MINGW_DLLS
  export WINEPREFIX="$WINDOWS_CACHE/wine" WINEDEBUG=-all
  [ -d "$WINEPREFIX" ] || wineboot -i >/dev/null 2>&1 || true
  install_wine_fonts
  # A build made against another Qt or other libraries (an older cache) is
  # configured afresh.
  local cache=build-windows/CMakeCache.txt
  if [ -f $cache ] && { ! grep -q "^Qt6_DIR:PATH=$WINDOWS_QT/" $cache \
    || ! grep -q "^CMAKE_PREFIX_PATH:.*=$WINDOWS_QT;$WINDOWS_LIBS\$" $cache; }; then
    rm -f $cache
  fi
  cmake --preset windows >/dev/null
}
