# Front door: `make` builds into build/, `make run` starts plaxel on a fresh
# sample database, `make test` runs every test, `make install` installs into
# $(DESTDIR)$(PREFIX), `make package` makes build/plaxel_VERSION_ARCH.deb.
# `make windows` cross-builds the Windows programs into build-windows/, and
# `make test-windows` runs their tests under wine. `make release` makes the
# downloads of the commit in build-release/ (packaging/release.sh).
BUILD ?= build
WINDOWS_BUILD ?= build-windows
RELEASE_DIR ?= build-release
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all build configure run test sample bench install package windows test-windows release clean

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

# plaxel.exe, plaxel-db.exe and plaxel-sample.exe, static, with mingw-w64.
# The Linux build named here writes and checks the databases of the Windows
# end-to-end tests.
windows:
	cmake -S . -B $(WINDOWS_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLAXEL_BENCH=OFF -DPLAXEL_HOST_BUILD_DIR=$(abspath $(BUILD)) \
	  $(CMAKE_FLAGS)
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target plaxel plaxel-db plaxel-sample

test-windows: windows build
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	bash tests/windows/run.sh $(WINDOWS_BUILD) -j $(JOBS)

# The Windows archive, the Debian package, the source tarball and their
# SHA256SUMS, built afresh from the commit; the same bytes every time.
release:
	RELEASE_DIR="$(RELEASE_DIR)" JOBS="$(JOBS)" bash packaging/release.sh

clean:
	rm -rf $(BUILD) $(WINDOWS_BUILD) $(RELEASE_DIR) sample
