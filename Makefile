# The entry points do all set-up on a fresh Debian 12 machine:
#   make run   installs what is missing, builds, starts the program on its default database
#   make test  installs what is missing, builds, runs the whole suite through ctest, then does
#              what make sanitize does
#   make sanitize  builds the suite again under AddressSanitizer and UndefinedBehaviorSanitizer
#              (build-sanitize/) and runs it there
#   make bench builds, runs every benchmark and ends with one table of their figures
BUILD_DIR ?= build
SANITIZE_BUILD_DIR ?= build-sanitize
JOBS ?= $(shell nproc)
CMAKE_ARGS ?=

# ccache hits across different checkout folders (CI clones into a fresh one).
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: all deps configure build run test sanitize bench clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_ARGS)

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/app/quellora

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) --timeout 300
	@$(MAKE) --no-print-directory sanitize

sanitize: deps
	@cmake -S . -B $(SANITIZE_BUILD_DIR) -G Ninja -DQUELLORA_SANITIZE=ON -DQUELLORA_BUILD_BENCH=OFF $(CMAKE_ARGS)
	@cmake --build $(SANITIZE_BUILD_DIR) -j $(JOBS)
	ctest --test-dir $(SANITIZE_BUILD_DIR) --output-on-failure -j $(JOBS) --timeout 900

bench: build
	@bash scripts/run-benches.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_BUILD_DIR)
