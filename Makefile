# The two ways in: `make play` and `make test`. Both install what is missing first.
#   make play [ARGS="--scene Scene01"]   set up, build a release build, start the game
#   make test                            set up, build with sanitizers, run every test
#   make web                             the game for the browser, into build/web
#   make web-test                        the browser tests, in headless chromium
#   make bench-web                       a late round timed in the browser and on the desktop
#   make install PREFIX=/opt/zamborel    the release build under PREFIX (bin/, share/zamborel/)
JOBS ?= $(shell nproc)
RELEASE := build/release
SANITIZE := build/sanitize

PREFIX ?= /usr/local

.PHONY: play test setup release sanitize bench web web-test bench-web install clean

setup:
	@bash scripts/setup-deps.sh

release: setup
	@cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DZB_BUILD_TESTS=OFF >/dev/null
	@cmake --build $(RELEASE) -j $(JOBS)

play: release
	./$(RELEASE)/zamborel $(ARGS)

sanitize: setup
	@cmake -S . -B $(SANITIZE) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZB_SANITIZE=ON -DZB_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(SANITIZE) -j $(JOBS)

test: sanitize
	@cd $(SANITIZE) && SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

# Serve it with build/release/zamborel-server --web build/web.
web: release
	@bash scripts/setup-web.sh
	@JOBS=$(JOBS) bash scripts/build-web.sh build/web

# The page served by zamborel-server --web, driven in headless chromium; screenshots in
# build/web-shots.
WEB_ENV = ZB_SERVER=$(CURDIR)/$(RELEASE)/zamborel-server ZB_WEB_DIR=$(CURDIR)/build/web \
  ZB_SHOTS=$(CURDIR)/build/web-shots NODE_PATH=$(CURDIR)/build/web-test/node_modules

web-test: web
	@$(WEB_ENV) node --test tests/web/game.test.js

bench-web: web
	@$(WEB_ENV) ZB_PROGRAM=$(CURDIR)/$(RELEASE)/zamborel node bench/browser_late_round.js

install: release
	cmake --install $(RELEASE) --prefix $(PREFIX)

bench: release
	./$(RELEASE)/zamborel-bench

clean:
	rm -rf build
