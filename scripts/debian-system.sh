#!/usr/bin/env bash
# The game on another Debian release than the one running here, in clean systems made with
# mmdebstrap from Debian's archive (as root):
#   deb DIST          the package built the way Debian builds one: a system holding only the
#                     build dependencies, no network during the build; then that release's
#                     lintian. It lands in build/deb/DIST/, its version marked +debNNu1.
#   test DIST         build and run the suites against that release's Qt (build-DIST/)
#   fresh DIST        the README's `make test` from a clone of the last commit, in a fresh
#                     system of that release holding apt alone: git and make installed the
#                     way a new maintainer would, then everything else by `make test` itself
#   run DIST ROLE [--net] [--bind DIR]... -- COMMAND...
#                     COMMAND in a throw-away copy of a system for ROLE (build, lint, test
#                     or fresh: apt alone); without --net it has no network
# Systems are kept in ~/.cache/vorlane2 (XDG_CACHE_HOME) and made again after a week or
# when what they must hold changes; whatever runs in one is thrown away with its copy.
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD
cache=${XDG_CACHE_HOME:-$HOME/.cache}/vorlane2
mirror=http://deb.debian.org/debian

die() { echo "debian-system: $*" >&2; exit 1; }

release_number() {
    case $1 in
        bookworm) echo 12 ;;
        trixie) echo 13 ;;
        *) die "unknown Debian release '$1' (bookworm or trixie)" ;;
    esac
}

packages() {
    local role=$1
    case $role in
        build) echo debhelper $(scripts/setup-deps.sh --list build) ;;
        lint) echo lintian ;;
        test) echo ccache $(scripts/setup-deps.sh --list test-release) ;;
        fresh) echo ca-certificates ;;
        *) die "unknown role '$role'" ;;
    esac
}

# The folder of a clean system of DIST for ROLE, made when missing or stale.
system() {
    local dist=$1 role=$2 list key dir variant=apt
    list=$(packages "$role" | tr ' ' '\n' | sort -u | tr '\n' ',')
    list=${list%,}
    key=$(printf '%s %s %s' "$dist" "$role" "$list" | sha256sum | cut -c1-12)
    dir=$cache/$dist-$role-$key
    [[ $role == build ]] && variant=buildd
    if [[ -f $dir.done && -z $(find "$dir.done" -mtime +7) ]]; then
        echo "$dir"
        return
    fi
    # One file system only: a system left half made may still have /dev or /proc mounted.
    rm -rf --one-file-system "$dir" "$dir.tmp" "$dir.done"
    mkdir -p "$cache"
    echo "Making a clean Debian $dist system for '$role' in $dir" >&2
    mmdebstrap --quiet --mode=root --variant=$variant --include="$list" \
        "$dist" "$dir.tmp" "$mirror" >&2 || die "mmdebstrap failed"
    mv "$dir.tmp" "$dir"
    touch "$dir.done"
    # Older systems for the same release and role are of no more use.
    for old in "$cache/$dist-$role"-*; do
        [[ $old == "$dir" || $old == "$dir.done" ]] || rm -rf --one-file-system "$old"
    done
    echo "$dir"
}

# COMMAND in a copy of the system that vanishes afterwards: an overlay on the kept folder,
# in private mount and process namespaces, and a network namespace of its own unless --net.
run_in() {
    local dist=$1 role=$2 net=(--net) binds=() lower work
    shift 2
    while [[ $# -gt 0 ]]; do
        case $1 in
            --net) net=() ;;
            --bind) binds+=("$2"); shift ;;
            --) shift; break ;;
            *) die "run: unknown option $1" ;;
        esac
        shift
    done
    lower=$(system "$dist" "$role")
    work=$(mktemp -d /tmp/vorlane2-$dist-XXXXXX)
    mkdir "$work/up" "$work/work" "$work/root"
    # Ended from outside, the namespaces go (their first process is killed with unshare).
    trap 'kill $child 2>/dev/null; wait $child; rm -rf --one-file-system "$work"; exit 143' TERM INT
    unshare --mount --pid --fork --kill-child "${net[@]}" /bin/bash -euc '
        lower=$1 work=$2 own_net=$3; shift 3
        root=$work/root
        mount --make-rprivate /
        # A network of its own starts with its loopback down: local servers (the suites serve
        # pages on 127.0.0.1) need it up, and it reaches nothing outside.
        [[ $own_net == yes ]] && ip link set lo up
        mount -t overlay overlay -o "lowerdir=$lower,upperdir=$work/up,workdir=$work/work" "$root"
        mount -t proc proc "$root/proc"
        mount --rbind /dev "$root/dev"
        mount -t tmpfs tmpfs "$root/tmp"
        mount -t tmpfs tmpfs "$root/run"
        mkdir -p "$root/dev/shm" && mount -t tmpfs tmpfs "$root/dev/shm"
        [[ -d /tmp/.X11-unix ]] && mkdir "$root/tmp/.X11-unix" && mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
        cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
        while [[ $1 != -- ]]; do
            mkdir -p "$root$1" && mount --rbind "$1" "$root$1"
            shift
        done
        shift
        exec chroot "$root" /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin:/usr/games \
            HOME=/root LANG=C.UTF-8 TERM=dumb ${DISPLAY:+DISPLAY=$DISPLAY} "$@"
    ' bash "$lower" "$work" "$([[ ${#net[@]} -gt 0 ]] && echo yes || echo no)" "${binds[@]}" -- "$@" &
    local child=$! status=0
    wait $child || status=$?
    trap - TERM INT
    rm -rf --one-file-system "$work"
    return $status
}

# The package for DIST in build/deb/DIST/, a changelog entry of its own on top.
deb() {
    local dist=$1 number out src version when
    number=$(release_number "$dist")
    out=$source/build/deb/$dist
    rm -rf "$out" && mkdir -p "$out"
    src=$out/vorlane2
    mkdir "$src"
    tar --exclude-vcs --exclude='./build' --exclude='./build-*' -cf - . | tar -xf - -C "$src"
    version=$(dpkg-parsechangelog -l debian/changelog -S Version)+deb${number}u1
    # Dated by the last commit, so the same sources give the same package.
    when=$(git log -1 --format=%cD 2>/dev/null || date -R)
    {
        echo "vorlane2 ($version) $dist; urgency=medium"
        echo
        echo "  * Built for Debian $number ($dist)."
        echo
        echo " -- $(dpkg-parsechangelog -l debian/changelog -S Maintainer)  $when"
        echo
        cat debian/changelog
    } >"$src/debian/changelog"
    run_in "$dist" build --bind "$out" -- /bin/sh -c \
        "cd '$src' && dpkg-buildpackage -us -uc -jauto" || die "the package did not build"
    rm -rf "$src"
    run_in "$dist" lint --bind "$out" -- /bin/sh -c \
        "cd '$out' && lintian --fail-on error,warning *.changes" || die "lintian found faults"
    ls -l "$out"/*.deb
}

# The suites that tell whether the game behaves the same on that release's Qt.
test_release() {
    local dist=$1
    mkdir -p "$cache/ccache-$dist"
    run_in "$dist" test --bind "$source" --bind "$cache/ccache-$dist" -- /bin/sh -c "
        export CCACHE_DIR='$cache/ccache-$dist' CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
        cd '$source' &&
        cmake -S . -B build-$dist -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVL_WERROR=ON -DVL_FUZZ=OFF >/dev/null &&
        cmake --build build-$dist &&
        ctest --test-dir build-$dist --output-on-failure -j2 --timeout 600 -LE 'gui|package' &&
        ctest --test-dir build-$dist --output-on-failure --timeout 600 -R '^(gui_walk|gui_e2e|gui_info|gui_keyboard|gui_a11y|gui_orca|gui_wayland|gui_wayland_stage)\$'"
}

# A new maintainer's first `make test`: a clone of the last commit (a bundle, so nothing
# uncommitted and no build folder comes along), on a system that has seen nothing of ours.
fresh() {
    local dist=$1 dir status=0
    release_number "$dist" >/dev/null
    mkdir -p "$cache"
    dir=$(mktemp -d "$cache/fresh-XXXXXX")
    git bundle create -q "$dir/vorlane2.bundle" HEAD || die "no commit to clone"
    echo "make test from a clean clone of $(git rev-parse --short HEAD) in a fresh Debian $dist system" >&2
    run_in "$dist" fresh --net --bind "$dir" -- /bin/sh -c "
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq && apt-get install -y -qq --no-install-recommends git make >/dev/null &&
        git clone -q '$dir/vorlane2.bundle' /root/vorlane2 && cd /root/vorlane2 && make test" || status=$?
    rm -rf "$dir"
    [[ $status -eq 0 ]] || die "make test failed in the fresh system (exit $status)"
    echo "make test passed in a fresh Debian $dist system"
}

command=${1:-}
[[ $(id -u) -eq 0 ]] || die "clean systems are made and entered as root"
command -v mmdebstrap >/dev/null || die "mmdebstrap is missing (scripts/setup-deps.sh system)"
case $command in
    deb) deb "${2:?release}" ;;
    test) test_release "${2:?release}" ;;
    fresh) fresh "${2:?release}" ;;
    run) shift; run_in "$@" ;;
    *) echo "usage: $0 deb|test|fresh DIST, or run DIST ROLE [--net] [--bind DIR]... -- COMMAND..." >&2; exit 2 ;;
esac
