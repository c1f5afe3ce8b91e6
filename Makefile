# The two commands: `make run` watches the show, `make test` runs every test.
# Both install what is missing on a Debian 12 machine, configure, build and
# build data.pak first.
BUILD ?= build
JOBS ?= $(shell nproc)

DEB_PACKAGES := build-essential cmake pkg-config \
  libsdl2-dev libsdl2-image-dev libphysfs-dev libopenmpt-dev libfftw3-dev \
  libgtk-3-dev libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev \
  libgl-dev libegl-dev libglu1-mesa-dev libgl1-mesa-dri libegl-mesa0 \
  libpng-dev libjpeg-dev libfreetype-dev fonts-dejavu-core fonts-dejavu-extra \
  ffmpeg parallel xvfb xauth xdotool

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: run test deps build bench screenshots references fullshow clean

deps:
	@missing=""; for p in $(DEB_PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y --no-install-recommends $$missing; \
	fi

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

clean:
	rm -rf $(BUILD)
