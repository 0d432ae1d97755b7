# make run   - install what building and running need, build, start the game
# make test  - that and the test tools, build, run every test
# make deb   - a Debian package in build/deb/
# DIST=trixie (or bookworm) with test or deb: the same in a clean system of that Debian release
.PHONY: all deps build run test fresh-test asan asan-test fuzz-long soak flood close-sweep reset-starts bench install deb gallery clean

all: build

# What to install from Debian: the role of the target asked for (see scripts/setup-deps.sh).
ROLE = build
run: ROLE = run
test asan-test fuzz-long soak flood reset-starts bench gallery: ROLE = test

deps:
	@scripts/setup-deps.sh $(ROLE)

build: deps
	@cmake --preset default >/dev/null
	@cmake --build --preset default

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
		echo "make run: no graphical desktop here (DISPLAY is not set). Start it from a desktop session."; \
		exit 1; \
	fi
	build/bin/vorlane2

# The default build's suites (GUI walks, short fuzz runs included), then the headless suites
# again under the sanitizers. With DIST, the headless, offscreen and main GUI suites built and
# run in a clean system of that Debian release (in build-DIST/), then that release's package
# installed in a fresh system of it and started there.
ifeq ($(DIST),)
test: build asan
	@ctest --preset default
	@ctest --preset asan
else
test:
	@scripts/setup-deps.sh system
	@scripts/debian-system.sh test $(DIST)
	@scripts/debian-system.sh deb $(DIST)
	@python3 tests/gui/test_package_release.py . $(DIST)
endif

# `make test` as a new maintainer first runs it: a clone of the last commit in a fresh
# system of DIST (this machine's release by default) that holds apt alone.
fresh-test:
	@scripts/setup-deps.sh system
	@scripts/debian-system.sh fresh $${DIST:-$$(. /etc/os-release && echo $$VERSION_CODENAME)}

# The same suites built with AddressSanitizer and UndefinedBehaviorSanitizer.
asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan

asan-test: asan
	@ctest --preset asan

# Long runs, named in the README.
fuzz-long: deps
	@fuzz/run.sh $${FUZZ_SECONDS:-3600} build-fuzz

# The randomised player under the sanitizers: SOAK_HOURS virtual hours (100 by default) on a
# fresh seed, or SOAK_SEED=n to replay one.
soak: asan
	@build-asan/bin/vl_soak --hours $${SOAK_HOURS:-100} $${SOAK_SEED:+--seed $$SOAK_SEED}

# A minute of key and click floods on the real program under Xvfb, then a battle left to
# run down to the game-over notice.
flood: build
	@python3 tests/gui/test_flood.py build/bin 60

# A thousand close requests at random moments to the real program's screens, with openbox
# and without a window manager (about 17 minutes).
close-sweep: build
	@python3 tests/gui/test_close_sweep.py build/bin 500

# 200 starts of the real program on an X server that resets whenever its last client
# leaves (about four minutes).
reset-starts: build
	@python3 tests/gui/test_server_reset.py build/bin 200

# Every benchmark (headless, and the real program on private Xvfb displays), then
# docs/performance.md and its plot written afresh. Takes about ten minutes.
bench: build
	@/usr/bin/python3 bench/run.py build docs

# Pictures of every screen from the real program under Xvfb into docs/screens (about 2.5 min).
gallery: build
	@QTWEBENGINE_DISABLE_SANDBOX=1 /usr/bin/python3 scripts/gallery.py build/bin docs/screens

# An installed copy under PREFIX (DESTDIR for staging), stripped, in Debian's layout for
# games: the command in games/, the program, its web helper and links to the pictures in
# lib/games/vorlane2, the pictures in share/games/vorlane2, then the desktop entry, icons,
# metainfo, manual page and documents under share/.
PREFIX ?= /usr/local
install: build
	@cmake --install build --prefix "$(PREFIX)" --strip

# A Debian package built by Debian's tools (debhelper, dpkg-buildflags) from a clean copy
# of the sources, its debug symbols split off, then checked by lintian: the .deb files,
# the source package and the .changes land in build/deb/. With DIST, built in a clean system
# of that Debian release without network and checked by its lintian, into build/deb/DIST/.
ifeq ($(DIST),)
deb:
	@scripts/setup-deps.sh package
	@mkdir -p build/deb && find build/deb -maxdepth 1 -type f -delete && rm -rf build/deb/vorlane2
	@mkdir build/deb/vorlane2
	@tar --exclude-vcs --exclude='./build' --exclude='./build-*' -cf - . | tar -xf - -C build/deb/vorlane2
	@cd build/deb/vorlane2 && dpkg-buildpackage -us -uc -jauto
	@rm -rf build/deb/vorlane2
	@lintian --fail-on error build/deb/*.changes
	@ls -l build/deb/*.deb
else
deb:
	@scripts/setup-deps.sh system
	@scripts/debian-system.sh deb $(DIST)
endif

clean:
	rm -rf build build-asan build-fuzz build-bookworm build-trixie
