#!/usr/bin/env bash
# Installs from Debian what a role needs, quietly when it is all there:
#   build    what building the game needs: the package's build dependencies (debian/control)
#   run      build, and the fonts the game draws with
#   package  build, and Debian's packaging and checking tools (make deb)
#   test     run and package, and the test, fuzz and benchmark tools (make test)
#   system   what makes and enters clean systems of other Debian releases (DIST=...), and drives
#            the game installed in one on a private X server
#   test-release  run, and the tools of the suites run in such a system
# As root it installs what is missing; otherwise it says what to run and fails.
# With --list first it only prints the packages of the role.
set -euo pipefail
cd "$(dirname "$0")/.."
list=false
[[ ${1:-} == --list ]] && { list=true; shift; }
role=${1:-run}

# The Build-Depends of debian/control without versions and debhelper (that is packaging).
build_depends() {
    sed -n '/^Build-Depends:/,/^[A-Z][A-Za-z-]*:/p' debian/control | sed '$d' |
        sed 's/^Build-Depends://; s/([^)]*)//g; s/,/\n/g' |
        sed 's/^[[:space:]]*//; s/[[:space:]]*$//; /^debhelper-compat$/d' | grep -v '^$'
}

build=(build-essential $(build_depends))
fonts=(fonts-liberation2 fonts-dejavu-core fonts-ipafont-gothic fonts-ipafont-mincho fonts-ocr-a fonts-comic-neue)
packaging=(debhelper dpkg-dev lintian appstream desktop-file-utils)
system=(mmdebstrap dpkg-dev iproute2 xvfb xauth xdotool x11-utils)
suites=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool x11-utils imagemagick python3-pil openbox
    dbus-daemon at-spi2-core python3-pyatspi strace orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng
    libglib2.0-bin sqlite3)
testing=("${suites[@]}" x11-xkb-utils xkb-data xfwm4 xfconf mutter kwin-x11 xterm weston xwayland qt6-wayland clang libclang-rt-dev
    ibus ibus-mozc fcitx5 fcitx5-mozc fcitx5-frontend-qt6 fuse3 libfuse3-dev x11-xserver-utils wmctrl tint2
    kwin-wayland)

case $role in
    build) packages=("${build[@]}") ;;
    run) packages=("${build[@]}" "${fonts[@]}") ;;
    package) packages=("${build[@]}" "${packaging[@]}") ;;
    test) packages=("${build[@]}" "${fonts[@]}" "${packaging[@]}" "${testing[@]}") ;;
    system) packages=("${system[@]}") ;;
    test-release) packages=("${build[@]}" "${fonts[@]}" "${suites[@]}") ;;
    *) echo "usage: $0 [--list] build|run|package|test|system|test-release" >&2; exit 2 ;;
esac
if $list; then
    echo "${packages[@]}"
    exit 0
fi

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ $status == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
    echo "Missing Debian packages; install them with: sudo apt-get install --no-install-recommends ${missing[*]}" >&2
    exit 1
fi
echo "Installing from Debian: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
