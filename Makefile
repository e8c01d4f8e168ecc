# SPDX-License-Identifier: GPL-3.0-or-later
# Two entry points: `make run` builds and starts the program, `make test` builds and runs every test
# (the browser edition included: `make web` builds it, and its tests compare it with the native
# programs).
# `make package` builds the Debian package; `make package-check` also checks it with lintian.
# CMAKE_ARGS adds configuration options (CI: -DKV_WERROR=ON). `make tsan` runs the tests of what runs
# on threads under ThreadSanitizer (in $(BUILD)-tsan); `make tidy` runs clang-tidy over src/.
BUILD ?= build
JOBS ?= $(shell nproc)
SOURCES = $(shell git ls-files '*.cpp' '*.h' '*.inc')

.PHONY: deps configure build run test tsan tidy bench package package-check clean format format-check web

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run.sh $(BUILD)

test: build web
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 300 -j $(JOBS)

# Both need clang and its tools, which CI installs besides the build's packages.
tsan:
	@scripts/install-deps.sh ci
	@JOBS=$(JOBS) scripts/thread-check.sh $(BUILD)-tsan

tidy: configure
	@scripts/install-deps.sh ci
	@JOBS=$(JOBS) scripts/tidy.sh $(BUILD)

# A Debian package of the installed program in $(BUILD): kestrovane_<version>_<arch>.deb.
package: build
	@cd $(BUILD) && cpack

package-check: package
	@scripts/lint-package.sh $(BUILD)

bench: build
	@for b in $(BUILD)/bench/bench_*; do "$$b"; done

# Formats every source file with the repository's .clang-format; format-check only reports.
format:
	@clang-format -i $(SOURCES)

format-check:
	@clang-format --dry-run --Werror $(SOURCES)

clean:
	rm -rf $(BUILD)

# The browser edition in $(BUILD)/web: the page, its WebAssembly module and the node command line,
# built with emscripten against libjpeg and lcms2 from Debian's sources ($(BUILD)/web-deps, kept).
WEB_BUILD = $(BUILD)/web-build
web:
	@scripts/install-deps.sh web
	@JOBS=$(JOBS) scripts/build-web-deps.sh $(BUILD)/web-deps
	@NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DKV_WEB=ON -DKV_WEB_DEPS=$(abspath $(BUILD))/web-deps -DKV_WEB_OUTPUT=$(abspath $(BUILD))/web >/dev/null
	@NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD) -j $(JOBS)
