# The two commands: `make run` watches the show, `make test` runs every test
# (more targets below: install, package, bench, sanitize, ...).
# Both install what is missing on a Debian 12 machine, configure, build and
# build data.pak first.
BUILD ?= build
JOBS ?= $(shell nproc)

DEB_PACKAGES := build-essential cmake pkg-config \
  libsdl2-dev libsdl2-image-dev libopenmpt-dev libfftw3-dev \
  libgtk-3-dev libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev \
  libgl-dev libegl-dev libgles-dev libglu1-mesa-dev libgl1-mesa-dri libegl-mesa0 \
  libpng-dev libjpeg-dev libfreetype-dev fonts-dejavu-core fonts-dejavu-extra \
  ffmpeg parallel xvfb xauth xfonts-base xdotool procps gdb zlib1g-dev clang-14 libclang-rt-14-dev

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

# Reproducible builds: the time a build writes into its files (the manual
# page's date, the package's and the zip's file times) is the changelog's,
# not the clock's (Debian's reproducible-builds practice).
SOURCE_DATE_EPOCH ?= $(shell dpkg-parsechangelog -l packaging/debian/changelog -S Timestamp 2>/dev/null)
export SOURCE_DATE_EPOCH

# `make install` and `make package` need these too; `make package-test` all of them.
INSTALL_DEB_PACKAGES := help2man
PACKAGE_DEB_PACKAGES := $(INSTALL_DEB_PACKAGES) debhelper fakeroot dpkg-dev
PACKAGE_TEST_DEB_PACKAGES := $(PACKAGE_DEB_PACKAGES) lintian desktop-file-utils appstream man-db \
  bash-completion mmdebstrap

.PHONY: run test deps build bench screenshots references fullshow clean sanitize sanitize-build fuzz fuzz-run \
  deploy-test install package package-test install-deps package-deps package-test-deps windows windows-test \
  web web-serve web-test

# $(call install_missing,PACKAGES): installs those of the Debian PACKAGES that are missing.
define install_missing
@missing=""; for p in $(1); do \
  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
done; \
if [ -n "$$missing" ]; then \
  echo "Installing:$$missing"; \
  $(SUDO) apt-get update && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y --no-install-recommends $$missing; \
fi
endef

deps:
	$(call install_missing,$(DEB_PACKAGES))

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  ./$(BUILD)/lumivarre; \
	else \
	  mkdir -p out && ./$(BUILD)/lumivarre --render out/lumivarre.mp4 --resolution 1280x720 --fps 30 --progress; \
	fi

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	./$(BUILD)/lumivarre --bench --resolution 1280x720

# Regenerates the reference screenshots (tests/reference/*.list) after an
# intended change of picture; ONLY=prefix limits it to matching names.
references: build
	sh tests/reference/render_references.sh ./$(BUILD)/lumivarre ./$(BUILD)/data.pak "$(ONLY)"

# The whole show frame by frame against tests/full_show/frames.md5, and every
# reference picture pixel for pixel. Takes minutes, so `make test` leaves it out.
fullshow: build
	sh tests/full_show/full_show.sh check ./$(BUILD)/lumivarre ./$(BUILD)/data.pak

# The render recipes of deploy/ on real runners: a one-node Slurm (munge,
# slurmctld, slurmd) and GNU parallel over an sshd, each on 127.0.0.1 with
# ports, keys and configuration of its own in a temporary folder, and the
# Kubernetes manifests against the API's models. The daemons need root.
DEPLOY_TEST_PACKAGES := slurmctld slurmd munge openssh-server rsync parallel python3-kubernetes python3-yaml

deploy-test: build
	@$(MAKE) --no-print-directory deps DEB_PACKAGES="$(DEPLOY_TEST_PACKAGES)"
	sh tests/deploy/run.sh ./$(BUILD)/lumivarre ./$(BUILD)/data.pak

# Sanitizers and fuzzers: one clang build with AddressSanitizer and
# UndefinedBehaviorSanitizer, the fuzzers beside the program and the tests.
# It runs every test of `make test`, nothing skipped (the reference pictures
# come out of this build byte-identical too).
SANITIZE_BUILD ?= build-sanitize
FUZZ_SECONDS ?= 60
FUZZERS := fuzz_command_line fuzz_archive fuzz_entries
# Mesa's driver is loaded and unloaded at run time, so leaks of its own would
# be reported without a name to suppress them by (tests/sanitize.supp):
# preloaded, it stays for the whole run.
MESA_DRIVER := $(firstword $(wildcard /usr/lib/*/dri/swrast_dri.so /usr/lib/dri/swrast_dri.so))
# A report ends the process with 86, a code the program never uses.
ASAN_FLAGS := detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:exitcode=86
UBSAN_FLAGS := print_stacktrace=1:halt_on_error=1:exitcode=86
SANITIZE_ENV := LD_PRELOAD=$(MESA_DRIVER) \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitize.supp:print_suppressions=0
# The tests run the program and expect it to fail in many ways; a report from
# a process whose exit code a test accepts (a death test, a refusal, a
# child) would pass unseen, so each process writes its report to a file of
# its own here and any such file fails the run.
SANITIZE_REPORTS := $(CURDIR)/$(SANITIZE_BUILD)/sanitizer-reports
SANITIZE_LOGGED := $(SANITIZE_ENV) ASAN_OPTIONS=$(ASAN_FLAGS):log_path=$(SANITIZE_REPORTS)/report \
  UBSAN_OPTIONS=$(UBSAN_FLAGS):log_path=$(SANITIZE_REPORTS)/report

sanitize-build: deps
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DLUMIVARRE_SANITIZE=ON -DLUMIVARRE_FUZZ=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS) --target lumivarre lumivarre_tests make_seeds $(FUZZERS)

# The tests, a two-second render to a video, and a short pass of each fuzzer.
# The render runs even when a test failed, and the reports are shown after both.
sanitize: sanitize-build
	@rm -rf $(SANITIZE_REPORTS) && mkdir -p $(SANITIZE_REPORTS); status=0; \
	echo "ctest under the sanitizers (reports: $(SANITIZE_REPORTS))"; \
	(cd $(SANITIZE_BUILD) && $(SANITIZE_LOGGED) ctest --output-on-failure -j $(JOBS)) || status=1; \
	echo "a 2-second render under the sanitizers"; \
	SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy $(SANITIZE_LOGGED) ./$(SANITIZE_BUILD)/lumivarre \
	  --data ./$(SANITIZE_BUILD)/data.pak --render $(SANITIZE_BUILD)/sanitize-render.mp4 \
	  --from 31000 --to 33000 --fps 30 --resolution 320x240 || status=1; \
	for report in $(SANITIZE_REPORTS)/*; do \
	  [ -e "$$report" ] || continue; echo "--- $$report"; head -n 80 "$$report"; status=1; \
	done; \
	[ $$status = 0 ] || { echo "make sanitize failed (sanitizer reports, if any, are above and in $(SANITIZE_REPORTS))"; exit 1; }
	$(MAKE) --no-print-directory fuzz-run FUZZ_SECONDS=10

# Each fuzzer for FUZZ_SECONDS; what they find stays in $(SANITIZE_BUILD)/fuzz-corpus.
fuzz: sanitize-build
	$(MAKE) --no-print-directory fuzz-run

fuzz-run:
	./$(SANITIZE_BUILD)/tests/make_seeds $(SANITIZE_BUILD)/fuzz-seeds
	@for f in $(FUZZERS); do \
	  name=$${f#fuzz_}; log=$(SANITIZE_BUILD)/fuzz-$$name.log; \
	  mkdir -p $(SANITIZE_BUILD)/fuzz-corpus/$$name; \
	  if $(SANITIZE_ENV) ASAN_OPTIONS=$(ASAN_FLAGS) UBSAN_OPTIONS=$(UBSAN_FLAGS) ./$(SANITIZE_BUILD)/tests/$$f -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	      -artifact_prefix=$(SANITIZE_BUILD)/fuzz-$$name- \
	      $(SANITIZE_BUILD)/fuzz-corpus/$$name $(SANITIZE_BUILD)/fuzz-seeds/$$name >$$log 2>&1; then \
	    echo "$$f: $$(grep -o 'number_of_executed_units: [0-9]*' $$log) in $(FUZZ_SECONDS) s, nothing found"; \
	  else \
	    tail -n 60 $$log; echo "$$f found a fault: the input is $(SANITIZE_BUILD)/fuzz-$$name-*"; exit 1; \
	  fi; \
	done

# Installing (README: Installing). `make install` installs the build under
# PREFIX (staged under DESTDIR when given); `make package` makes the Debian
# package dist/lumivarre_VERSION_amd64.deb from the same build, with
# debhelper, and the screenshot its AppStream metainfo points to;
# `make package-test` checks the package and installs it into a clean
# Debian root (cached in PACKAGE_TEST_CACHE, outside the build).
PREFIX ?= /usr/local
DESTDIR ?=
DIST ?= dist
PACKAGE_TEST_CACHE ?= /var/cache/lumivarre-package-test
VERSION = $(shell dpkg-parsechangelog -l packaging/debian/changelog -S Version)
DEB = $(DIST)/lumivarre_$(VERSION)_amd64.deb

install-deps:
	$(call install_missing,$(INSTALL_DEB_PACKAGES))
package-deps:
	$(call install_missing,$(PACKAGE_DEB_PACKAGES))
package-test-deps:
	$(call install_missing,$(PACKAGE_TEST_DEB_PACKAGES))

# The tools come first: the configure step looks for help2man.
install: install-deps build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

package: package-deps build
	rm -rf $(BUILD)/deb && mkdir -p $(BUILD)/deb $(DIST)/screenshots
	cp -r packaging/debian $(BUILD)/deb/debian
	cd $(BUILD)/deb && debian/rules binary BUILD="$(abspath $(BUILD))" DIST="$(abspath $(DIST))"
	SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ./$(BUILD)/lumivarre --screenshot 140000 \
	  --output $(DIST)/screenshots/lumivarre-1.png --resolution 1280x720
	@echo "Made $(DEB)"

# Also builds what ships a second time in another folder and compares the bytes
# (packaging/reproducible_check.sh).
package-test: package-test-deps package
	sh packaging/test_package.sh $(DEB) $(BUILD) $(PACKAGE_TEST_CACHE)
	JOBS=$(JOBS) sh packaging/reproducible_check.sh linux $(BUILD) $(DEB)

# The Windows program, cross-built here: mingw-w64 and the libraries built
# from Debian's source packages into a cache that outlives `make clean`
# (tools/windows/deps.sh), then dist/lumivarre-VERSION-win64.zip. data.pak
# and the artwork come from the Linux build, so the archive is the same file.
WINDOWS_BUILD ?= build-windows

windows: build
	@prefix=$$(sh tools/windows/deps.sh | tail -n 1) && [ -d "$$prefix" ] && \
	math=$$(sh tools/windows/glibc_math.sh | tail -n 1) && [ -d "$$math" ] && \
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/tools/windows/mingw-toolchain.cmake \
	  -DLUMIVARRE_WINDOWS_PREFIX="$$prefix" -DLUMIVARRE_WINDOWS_MATH="$$math" \
	  -DLUMIVARRE_HOST_BUILD=$(CURDIR)/$(BUILD)
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target lumivarre
	sh tools/windows/package.sh $(WINDOWS_BUILD)/lumivarre.exe $(BUILD)/data.pak $(VERSION) $(DIST) \
	  "$$(sh tools/windows/glibc_math.sh --folder-only)"

# The Windows program under Wine on an X server of its own (Xvfb), each run
# with a Wine prefix made for it: the unit tests that are not Linux-only, the
# setup dialog, the reference moments byte for byte against the Linux
# program's, the live show's end, a damaged archive, and video output through
# an ffmpeg.exe built for the test from Debian's ffmpeg source
# (tools/windows/ffmpeg.sh; the zip ships none).
WINDOWS_TEST_PACKAGES := xdotool imagemagick ffmpeg

windows-test: windows
	$(call install_missing,$(WINDOWS_TEST_PACKAGES))
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target lumivarre_tests dialog_check
	sh tools/windows/glibc_math_check.sh
	sh tools/windows/wine_tests.sh $(WINDOWS_BUILD) $(BUILD)
	sh tools/windows/ffmpeg_check.sh
	@ffmpeg_exe=$$(sh tools/windows/ffmpeg.sh | tail -n 1) && [ -f "$$ffmpeg_exe" ] && \
	sh tools/windows/wine_video_check.sh $(WINDOWS_BUILD) "$$ffmpeg_exe"
	JOBS=$(JOBS) sh packaging/reproducible_check.sh windows $(WINDOWS_BUILD) $(DIST)/lumivarre-$(VERSION)-win64.zip $(BUILD)

# The show in a web browser: WebAssembly and WebGL 2, built with Debian's
# Emscripten against libraries built from Debian's sources
# (tools/web/deps.sh, cached outside the build), into dist/web/: the page,
# its script and wasm, and the same data.pak. `make web-serve` serves it on
# 127.0.0.1; `make web-test` drives it in headless Chromium.
WEB_BUILD ?= build-web
WEB_DIST := $(DIST)/web
PORT ?= 8000

web: build
	@prefix=$$(sh tools/web/deps.sh | tail -n 1) && [ -d "$$prefix" ] && \
	. tools/web/emscripten_env.sh && \
	emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release \
	  -DLUMIVARRE_WEB_PREFIX="$$prefix" -DLUMIVARRE_HOST_BUILD=$(CURDIR)/$(BUILD) >/dev/null
	. tools/web/emscripten_env.sh && cmake --build $(WEB_BUILD) -j $(JOBS) --target lumivarre
	rm -rf $(WEB_DIST) && cmake --install $(WEB_BUILD) --prefix $(WEB_DIST) >/dev/null
	@echo "web: $(WEB_DIST)/ ($$(du -sh $(WEB_DIST) | cut -f1)); make web-serve serves it"

web-serve: web
	python3 tools/web/serve.py $(WEB_DIST) $(PORT)

web-test: web
	sh tests/web/run.sh $(WEB_DIST) $(BUILD)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(WINDOWS_BUILD) $(WEB_BUILD) $(DIST)
