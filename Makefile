# SPDX-License-Identifier: MIT
# The two ways in: `make play` and `make test`. Both install what is missing first.
#   make play [ARGS="--scene Scene01"]   set up, build a release build, start the game
#   make test                            set up, build with sanitizers and the page, run every
#                                        test (the browser tests too)
#   make web                             the game for the browser, into build/web
#   make web-test                        the browser tests, in headless chromium
#   make bench-web                       a late round timed in the browser and on the desktop
#   make bench-web-start                 the page's start-up over 15 fresh loads
#   make bench-start                     the desktop program's start-up over 15 launches
#   make bench-replay                    a 30-minute match recorded, then verified on one core
#   make bench-server                    the ranking service's requests per second, slow clients beside
#   make setup                           installs the Debian packages the build and tests need
#   make install PREFIX=/opt/zamborel    the release programs under PREFIX (bin/, share/zamborel/,
#                                        the menu entry, icons, man pages); never installs packages
#   make deb                             a Debian package in build/deb/package (games layout)
#   make fuzz [FUZZ_SECONDS=600] [FUZZ_AT_ONCE=2]   every fuzz target, long
JOBS ?= $(shell nproc)
RELEASE := build/release
# The sanitized tests and the fuzz targets: one clang tree, each object built once.
SANITIZE := build/sanitize
DEB_LAYOUT := -DZB_GAMES_LAYOUT=ON -DCMAKE_INSTALL_PREFIX=/usr
FUZZ_SECONDS ?= 600
FUZZ_AT_ONCE ?= 2

PREFIX ?= /usr/local

# A compiler cache outside the tree (ccache's own folder) makes a second build of the
# same sources, in this checkout or a fresh clone anywhere, mostly a copy. Paths are
# kept relative to the checkout so that two clones share their entries.
CCACHE := $(shell command -v ccache 2>/dev/null)
ifneq ($(CCACHE),)
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
LAUNCHER := -DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE) -DCMAKE_C_COMPILER_LAUNCHER=$(CCACHE)
endif

.PHONY: play test setup release sanitize sanitize-tree deb fuzz-build fuzz bench web web-page web-test bench-web bench-web-start bench-start bench-server bench-replay install clean

setup:
	@bash scripts/setup-deps.sh

release: setup
	@cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DZB_BUILD_TESTS=OFF $(LAUNCHER) >/dev/null
	@cmake --build $(RELEASE) -j $(JOBS)

play: release
	./$(RELEASE)/zamborel $(ARGS)

# Built by clang with ASan and UBSan (clang's "undefined" includes float-to-int
# overflow); the readers of outside input also carry the fuzzer's coverage, and their
# fuzz targets link libFuzzer.
sanitize-tree: setup
	@if [ -f $(SANITIZE)/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang' $(SANITIZE)/CMakeCache.txt; then \
	  echo "$(SANITIZE) was built by another compiler: built anew by clang"; rm -rf $(SANITIZE); fi
	@cmake -S . -B $(SANITIZE) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
	  -DZB_SANITIZE=ON -DZB_FUZZ=ON -DZB_BUILD_BENCH=OFF -DZB_WEB_PAGE=$(CURDIR)/build/web $(DEB_LAYOUT) $(LAUNCHER) >/dev/null

sanitize: sanitize-tree
	@cmake --build $(SANITIZE) -j $(JOBS)

fuzz-build: sanitize-tree
	@cmake --build $(SANITIZE) -j $(JOBS) --target zb_fuzzers

# Every test: the sanitized programs and scenarios, the real window under Xvfb, the
# browser tests (label web: the page in build/web, served by the sanitized
# zamborel-server) and a short run of each fuzz target, all at once.
test: sanitize web-page
	@cd $(SANITIZE) && SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp ctest --output-on-failure -j $(JOBS)

fuzz: fuzz-build
	@bash scripts/fuzz.sh $(SANITIZE) $(FUZZ_SECONDS) $(FUZZ_AT_ONCE)

# Serve it with build/release/zamborel-server --web build/web.
web: release web-page

web-page:
	@bash scripts/setup-web.sh
	@JOBS=$(JOBS) bash scripts/build-web.sh build/web

# The page served by zamborel-server --web, driven in headless chromium; screenshots in
# build/web-shots.
WEB_ENV = ZB_SERVER=$(CURDIR)/$(RELEASE)/zamborel-server ZB_WEB_DIR=$(CURDIR)/build/web \
  ZB_SHOTS=$(CURDIR)/build/web-shots NODE_PATH=$(CURDIR)/build/web-test/node_modules

web-test: web
	@$(WEB_ENV) node --test tests/web/*.test.js

bench-web: web
	@$(WEB_ENV) ZB_PROGRAM=$(CURDIR)/$(RELEASE)/zamborel node bench/browser_late_round.js

bench-web-start: web
	@$(WEB_ENV) node bench/browser_start_up.js 15

bench-replay: release
	@bash bench/replay_speed.sh Scene01 10 $(RELEASE)/zamborel

# The programs a player runs and what goes with them, nothing else: no benchmarks, no
# tests, no package manager (a missing library stops the configure step with its name;
# make setup installs it).
INSTALL_TREE := build/install
install:
	@cmake -S . -B $(INSTALL_TREE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DZB_BUILD_TESTS=OFF -DZB_BUILD_BENCH=OFF \
	  -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	@cmake --build $(INSTALL_TREE) -j $(JOBS) --target zamborel zamborel-server zb_install_extras
	cmake --install $(INSTALL_TREE) --prefix $(PREFIX)

# The Debian package: Debian's games layout under /usr, the libraries' packages declared.
# The sanitized tree is laid out the same, so its tests package and install it too.
DEB_TREE := build/deb
deb: setup
	@cmake -S . -B $(DEB_TREE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DZB_BUILD_TESTS=OFF -DZB_BUILD_BENCH=OFF \
	  $(DEB_LAYOUT) >/dev/null
	@cmake --build $(DEB_TREE) -j $(JOBS) --target zamborel zamborel-server zb_install_extras
	@cd $(DEB_TREE) && cpack -G DEB >/dev/null
	@ls $(DEB_TREE)/package/*.deb

bench: release
	./$(RELEASE)/zamborel-bench

# Reads and sends at 1, 50 and 500 clients, alone and beside 40 slow clients.
bench-server: release
	./$(RELEASE)/zamborel-server-bench $(ARGS)

# Launch to the first presented menu frame, in a window under Xvfb (first launch and
# with the start-up cache, then a bare SDL window for the floor), then headless.
bench-start: release
	@xvfb-run -a -s "-screen 0 1280x720x24" sh -c './$(RELEASE)/zamborel-startup-bench && ./$(RELEASE)/zamborel-startup-bench --floor'
	@./$(RELEASE)/zamborel-startup-bench --headless

clean:
	rm -rf build
