#!/usr/bin/env bash
# Installs from Debian what a role needs, quietly when it is all there:
#   build    what building the game needs: the package's build dependencies (debian/control)
#   run      build, and the fonts the game draws with
#   package  build, and Debian's packaging and checking tools (make deb)
#   test     run and package, and the test, fuzz and benchmark tools (make test)
#   system   what makes and enters clean systems of other Debian releases (DIST=...), and drives
#            the game installed in one on a private X server
#   test-release  run, and the tools of the suites run in such a system
# As root it installs what is missing; otherwise it says what to run and fails. For the test
# role it then checks that every program the suites start is here and named below.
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
suites=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool x11-utils imagemagick python3-pil python3-gi openbox
    dbus-daemon at-spi2-core python3-pyatspi strace orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng
    libglib2.0-bin sqlite3)
# What the weston suites need in a system of another release.
wayland=(weston xwayland qt6-wayland)
# The programs the suites, benchmarks and scripts start, each by the package that brings it:
# the test role installs these packages too. A program that is not here fails the check
# (see check_programs), however it came onto the machine.
programs=(
    Xvfb:xvfb xauth:xauth xdotool:xdotool xprop:x11-utils xwininfo:x11-utils xmessage:x11-utils
    xkill:x11-utils gsettings:libglib2.0-bin
    setxkbmap:x11-xkb-utils xkbcomp:x11-xkb-utils xrandr:x11-xserver-utils wmctrl:wmctrl tint2:tint2
    openbox:openbox xfwm4:xfwm4 xfconf-query:xfconf mutter:mutter kwin:kwin-x11 kwin_x11:kwin-x11
    kwin_wayland:kwin-wayland weston:weston weston-screenshooter:weston weston-terminal:weston Xwayland:xwayland xterm:xterm strace:strace
    import:imagemagick convert:imagemagick compare:imagemagick
    dbus-run-session:dbus-daemon dbus-daemon:dbus-daemon dbus-send:dbus-bin gdbus:libglib2.0-bin
    orca:orca speech-dispatcher:speech-dispatcher espeak-ng:espeak-ng sqlite3:sqlite3
    ibus:ibus ibus-daemon:ibus fcitx5:fcitx5 fcitx5-remote:fcitx5 fusermount3:fuse3
    lintian:lintian appstreamcli:appstream desktop-file-validate:desktop-file-utils
    apt-get:apt dpkg-buildpackage:dpkg-dev readelf:binutils clang:clang python3:python3 cmake:cmake msgfmt:gettext
    make:make pipewire:pipewire wireplumber:wireplumber gst-launch-1.0:gstreamer1.0-tools
)
testing=("${programs[@]#*:}" "${suites[@]}" x11-xkb-utils xkb-data xfwm4 xfconf mutter kwin-x11 xterm weston xwayland qt6-wayland clang libclang-rt-dev
    ibus ibus-mozc fcitx5 fcitx5-mozc fcitx5-frontend-qt6 fuse3 libfuse3-dev x11-xserver-utils wmctrl tint2
    kwin-wayland gstreamer1.0-pipewire gstreamer1.0-plugins-base adwaita-icon-theme)

# Strings in the suites that name a program on this machine: each must be in the table above,
# or come with every Debian system (Essential or required). It runs where someone installed a
# program by hand, so a suite that starts it fails here and not on a fresh machine.
check_programs() {
    local word path package known=" ${programs[*]%%:*} " unknown=() paths=()
    local files=(tests/gui/*.py bench/*.py scripts/*.py fuzz/*.sh tests/*/CMakeLists.txt)
    declare -A word_of
    for p in "${programs[@]}"; do
        command -v "${p%%:*}" >/dev/null || unknown+=("${p%%:*} is missing though ${p#*:} is installed")
    done
    while read -r word; do
        # Words of the suites that are no program they start.
        [[ $known == *" $word "* || $word == open ]] && continue
        path=$(command -v "$word" 2>/dev/null) || continue
        [[ $path == /* ]] || continue
        path=$(readlink -f "$path")
        # dpkg knows /bin and /sbin by their names before the merge into /usr.
        word_of[$path]=$word word_of[${path#/usr}]=$word
        paths+=("$path" "${path#/usr}")
    done < <(grep -ohE "[\"'][A-Za-z][A-Za-z0-9_.+-]+[\"']|find_program\([A-Z_]+ [A-Za-z0-9_.+-]+" "${files[@]}" 2>/dev/null |
             sed -E "s/^find_program\([A-Z_]+ //; s/[\"']//g" | sort -u)
    if [[ ${#paths[@]} -gt 0 ]]; then
        while IFS=: read -r package path; do
            path=${path# }
            [[ -n ${word_of[$path]:-} && $package != *,* ]] || continue
            [[ $(dpkg-query -W -f='${Essential} ${Priority}' "$package" 2>/dev/null) == @(yes *|* required) ]] && continue
            unknown+=("the suites name ${word_of[$path]} (from $package), which scripts/setup-deps.sh does not list")
        done < <(dpkg -S "${paths[@]}" 2>/dev/null)
    fi
    [[ ${#unknown[@]} -eq 0 ]] && return
    printf 'setup-deps: %s\n' "${unknown[@]}" >&2
    exit 1
}

case $role in
    build) packages=("${build[@]}") ;;
    run) packages=("${build[@]}" "${fonts[@]}") ;;
    package) packages=("${build[@]}" "${packaging[@]}") ;;
    test) packages=("${build[@]}" "${fonts[@]}" "${packaging[@]}" "${testing[@]}") ;;
    system) packages=("${system[@]}") ;;
    test-release) packages=("${build[@]}" "${fonts[@]}" "${suites[@]}" "${wayland[@]}") ;;
    *) echo "usage: $0 [--list] build|run|package|test|system|test-release" >&2; exit 2 ;;
esac
if $list; then
    echo "${packages[@]}" | tr ' ' '\n' | awk '!seen[$0]++' | tr '\n' ' ' | sed 's/ $/\n/'
    exit 0
fi

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ $status == "install ok installed" ]] || missing+=("$p")
done
if [[ ${#missing[@]} -gt 0 ]]; then
    if [[ $(id -u) -ne 0 ]]; then
        echo "Missing Debian packages; install them with: sudo apt-get install --no-install-recommends ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing from Debian: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
[[ $role == test ]] && check_programs
exit 0
