# Two entry points: `make run` and `make test`. Both install what is missing first. `make screens` pictures every
# place of the program (build/screens/index.html) after `make test`'s set-up; `make journeys` runs the journeys
# through the program on the build `make run` starts.
SHELL := /bin/bash
JOBS ?= $(shell nproc)

.PHONY: setup build build-test run test journeys screens bench package clean

setup:
	@bash scripts/setup.sh

build: setup
	@cmake --preset dev >/dev/null
	@cmake --build --preset dev -j $(JOBS)

build-test: setup
	@cmake --preset test >/dev/null
	@cmake --build --preset test -j $(JOBS)

run: build
	@bash scripts/run.sh

test: build-test
	@bash scripts/test.sh

# The journeys through the program (tests/app/journeys/), on the program as `make run` builds it: the dev
# build's compiler and options, no test hooks, the stand-in's seed on its plain http listener as scripts/run.sh has it.
journeys: setup
	@cmake --preset journeys >/dev/null
	@cmake --build --preset journeys -j $(JOBS) --target tests_journeys
	@ctest --test-dir build/journeys -R '^tests_journeys$$' --timeout 1500 --output-on-failure

screens: setup
	@JOBS=$(JOBS) bash scripts/screens.sh

bench: setup
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench -j $(JOBS)

# The Debian package the updater fetches (vemaris_<version>_amd64.deb), from the Release build of `make run`.
package: build
	@cd build/dev && cpack -G DEB
	@ls -1 build/dev/vemaris_*_amd64.deb

clean:
	rm -rf build
