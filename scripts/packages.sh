# Sourced by the set-up commands: installs the Debian packages given that are
# missing, as root or through sudo. Refreshes the package lists only when
# something is missing, so a second run costs nothing.
ensure_packages() {
  local missing=()
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' \
      || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
    sudo=sudo
  fi
  echo "Installing ${missing[*]}"
  # Wait for another package manager run (an unattended upgrade, a second
  # set-up command) instead of failing on its lock.
  local wait_lock=(-o DPkg::Lock::Timeout=600)
  $sudo apt-get "${wait_lock[@]}" update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get "${wait_lock[@]}" install -y -q \
    --no-install-recommends "${missing[@]}"
}

# What every build needs: the compiler, CMake, Ninja, Qt, the window's font and
# the picture decoders' libraries.
EDITOR_PACKAGES=(g++ cmake ninja-build qt6-base-dev qt6-image-formats-plugins libgl-dev fonts-wine
  libpng-dev libjpeg62-turbo-dev libgif-dev libwebp-dev libtiff-dev zlib1g-dev)
# What the tests add: GoogleTest, Google Benchmark (built, not run), clang for
# the sanitizer and fuzzing build, the tools that write and decode the
# decoders' fixtures, Qt's platform headers (window titles as the platform
# formats them), and Gammu and netpbm, which the phone-logo formats are
# checked against.
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  libjpeg-turbo-progs webp libtiff-tools imagemagick qt6-base-private-dev gammu netpbm
  python3)
TEST_PACKAGES+=(e2fsprogs dosfstools bindfs fusefat strace)  # the save tests' mounts, injected faults
TEST_PACKAGES+=(xvfb openbox xdotool x11-utils)  # WindowManagerTest: a real X server and window manager
TEST_PACKAGES+=(groff-base)  # the manual page rendered as man shows it
# What scripts/package-deb adds: the manual page generator, the package
# checkers, and a display for the installed editor's start.
PACKAGE_PACKAGES=(dpkg-dev help2man lintian desktop-file-utils appstream man-db xvfb xauth)
