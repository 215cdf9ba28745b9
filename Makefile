# Front door: `make` builds into build/, `make run` starts plaxel on a fresh
# sample database, `make test` runs every test, `make install` installs into
# $(DESTDIR)$(PREFIX), `make package` makes build/plaxel_VERSION_ARCH.deb.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all build configure run test sample bench install package clean

all: build

# Configured on every build, so that CMAKE_FLAGS given now reach a build
# folder made before; with nothing changed CMake only checks its cache.
configure:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

sample: build
	rm -rf sample
	$(BUILD)/plaxel-sample sample

run: sample
	@echo "At the directory prompt type:  sample"
	@sleep 1
	$(BUILD)/plaxel

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	bash bench/run.sh $(BUILD)

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

package: build
	cmake --build $(BUILD) --target package

clean:
	rm -rf $(BUILD) sample
