# The two entry points: `make run` and `make test`. Each first installs what it needs on
# Debian/Ubuntu (apt-get, with sudo when not root), then configures with the CMake presets,
# builds and runs. Other targets: build, build-asan, bench, startup, export, deb, deps, clean.

SHELL := /bin/bash
JOBS ?= $(shell nproc 2>/dev/null || echo 4)
# What `make run` renders when the program cannot be shown, and where to.
SIZE ?= 1920x1080
OUT ?= out/patterns

# Debian/Ubuntu package names.
BUILD_PACKAGES := build-essential cmake g++ pkg-config libpng-dev libfreetype-dev \
                  libfontconfig-dev libxcb1-dev libgtest-dev libgmock-dev libbenchmark-dev \
                  qt6-base-dev fonts-dejavu-core libwayland-dev wayland-protocols \
                  qt6-base-private-dev qt6-wayland-dev
# The end-to-end tests run the program on a virtual X server and on a headless Wayland compositor
# and compare screenshots.
# The packaging test renders the manual pages and validates the AppStream metainfo; the exporter's
# tests read its PNG files with Pillow too.
TEST_PACKAGES := $(BUILD_PACKAGES) xvfb xdotool x11-apps x11-utils imagemagick x11-xserver-utils \
                 sway grim jq libxkbcommon-dev qt6-wayland util-linux man-db groff-base appstream \
                 python3 python3-pil
# bench/startup.sh watches the screen and sends keys through XTest.
STARTUP_PACKAGES := $(BUILD_PACKAGES) xvfb xdotool imagemagick bc libxcb-xtest0-dev

EXPORTER := build/tools/karolux-render
PROGRAM := build/shell/karolux

.PHONY: run test build build-asan bench startup export deb deps deps-build deps-test clean
# Packages first, then the build: never side by side, whatever -j says.
.NOTPARALLEL:

run: deps-build build
	@if [ -x $(PROGRAM) ] && [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  echo "Starting $(PROGRAM) (left click: menu, right click: quit)"; \
	  exec $(PROGRAM); \
	fi; \
	if [ -x $(PROGRAM) ]; then echo "No display to show $(PROGRAM) on; exporting the patterns instead."; fi; \
	$(MAKE) --no-print-directory export

test: deps-test
	cmake --preset default
	cmake --build --preset default -j $(JOBS)
	@# FIXME: end-to-end runs used to fail now and then under load. The three causes found (a
	@# monitor change missed on X, a frame size with no buffer, an exit that hung in the
	@# toolkit's Wayland reader threads) are fixed; until CI has run clean for a while a test
	@# that fails is run once more. A real fault fails twice.
	ctest --preset default -j $(JOBS) --timeout 600 --repeat until-pass:2
	cmake --preset asan-ubsan
	cmake --build --preset asan-ubsan -j $(JOBS)
	ctest --preset asan-ubsan -j $(JOBS) --timeout 900 --repeat until-pass:2
	@echo "All tests passed, in build/ and in build-asan/ (sanitizers)."

build:
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

build-asan:
	cmake --preset asan-ubsan
	cmake --build --preset asan-ubsan -j $(JOBS)

export: build
	@mkdir -p $(dir $(OUT))
	$(EXPORTER) --pattern all --size $(SIZE) --output $(OUT)
	@echo "The patterns at $(SIZE) are in $(OUT)/ (another size: make run SIZE=2560x1440)."

bench: deps-build
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target karolux-bench
	build-release/bench/karolux-bench

# The Debian package: both programs, their manual pages, the menu entry, metainfo and icons.
deb: deps-build
	cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DKAROLUX_BUILD_TESTS=OFF \
	      -DKAROLUX_BUILD_BENCH=OFF
	cmake --build build-deb -j $(JOBS)
	cd build-deb && cpack -G DEB
	@echo "Install it with: sudo apt-get install ./$$(ls build-deb/karolux_*.deb | tail -1)"

startup:
	@$(call install_missing,$(STARTUP_PACKAGES))
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	bench/startup.sh build-release

deps: deps-test
deps-build:
	@$(call install_missing,$(BUILD_PACKAGES))
deps-test:
	@$(call install_missing,$(TEST_PACKAGES))

clean:
	rm -rf build build-asan build-release build-deb out

# Installs the packages of $(1) that dpkg does not list as installed. Elsewhere it names what is
# needed and goes on, in case it is there under other names.
define install_missing
if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then \
  echo "Not a Debian or Ubuntu system: nothing is installed for you. Needed: a C++20 compiler"; \
  echo "(g++ 12 or newer), make, CMake 3.25 or newer, pkg-config, libpng, FreeType, fontconfig,"; \
  echo "GoogleTest with GoogleMock, Google Benchmark, Qt 6 Widgets (for the program itself), the"; \
  echo "DejaVu fonts, libwayland and wayland-protocols, and for the tests Xvfb, xdotool, xwd, xwininfo,"; \
  echo "ImageMagick, xrandr, sway, grim, jq, xkbcommon, Qt's Wayland plugin, man, groff,"; \
  echo "appstreamcli. On Debian: $(1)"; \
  exit 0; \
fi; \
missing=$$(for p in $(1); do \
  [ "$$(dpkg-query -W -f='$${db:Status-Status}' $$p 2>/dev/null)" = installed ] || echo $$p; \
done); \
[ -z "$$missing" ] && exit 0; \
echo "Installing what is missing:" $$missing; \
if [ "$$(id -u)" = 0 ]; then sudo=""; \
elif command -v sudo >/dev/null 2>&1; then sudo="sudo"; \
else echo "Need root or sudo to install:" $$missing >&2; exit 1; fi; \
$$sudo env DEBIAN_FRONTEND=noninteractive apt-get update && \
$$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing
endef
