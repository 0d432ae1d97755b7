# make run   - install what is missing, build, start the game
# make test  - install what is missing, build, run every test
.PHONY: all deps build run test asan asan-test bench install clean

all: build

deps:
	@scripts/setup-deps.sh

build: deps
	@cmake --preset default >/dev/null
	@cmake --build --preset default

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
		echo "make run: no graphical desktop here (DISPLAY is not set). Start it from a desktop session."; \
		exit 1; \
	fi
	build/bin/vorlane2

test: build
	@ctest --preset default

# The same suites built with AddressSanitizer and UndefinedBehaviorSanitizer.
asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan

asan-test: asan
	@ctest --preset asan

clean:
	rm -rf build build-asan
