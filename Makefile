# A thin front over scripts/install-deps, CMake and npm.
BUILD_DIR ?= build
CMAKE_BUILD_TYPE ?= RelWithDebInfo
# Where `make install` puts the program; DESTDIR stages it elsewhere.
PREFIX ?= $(HOME)/.local

# The project's own Node.js, when scripts/use-node fetched one, comes first
# for every target; the system's node is used when it is new enough.
export PATH := $(CURDIR)/.tools/bin:$(PATH)

.PHONY: deps configure build run install uninstall test test-web test-host test-scripts test-e2e lint bench clean

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(CMAKE_BUILD_TYPE) -DTAVREL_TESTS=ON >/dev/null

build: configure
	@cmake --build $(BUILD_DIR)

run: build
	@if [ -x $(BUILD_DIR)/tavrel ]; then exec $(BUILD_DIR)/tavrel; \
	else echo "The desktop host is not built yet; the page is in $(BUILD_DIR)/page."; exit 1; fi

install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

uninstall:
	@cmake -D "TAVREL_UNINSTALL_ROOT=$(DESTDIR)$(PREFIX)" -P packaging/uninstall.cmake

lint: deps
	npx tsc -p tsconfig.json
	npx eslint --max-warnings=0 --no-error-on-unmatched-pattern web tests bench scripts
	npx prettier --check web

test-web: deps
	npm test

test-host: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j4

test-scripts:
	@for t in tests/scripts/*.test.sh; do "$$t" || exit 1; done

test-e2e: build
	scripts/run-e2e

test: build lint test-web test-host test-scripts test-e2e

bench: build
	npm run bench
	@for b in bench/*.sh; do [ -x "$$b" ] && "$$b" || true; done

clean:
	rm -rf $(BUILD_DIR)
