# The two commands of the README: `make demo` and `make test`.
BUILD_DIR ?= build
FUZZ_DIR ?= build-fuzz
TSAN_DIR ?= build-tsan
FUZZ_SECONDS ?= 20
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# The build of both commands stops at the first undefined behaviour, so every unit test
# (and the demo) runs under UndefinedBehaviorSanitizer. SANITIZE= makes a plain build,
# SANITIZE=address,undefined adds AddressSanitizer (see tests/sanitizers/).
SANITIZE ?= undefined
CONFIGURE_FLAGS := -DQZ_SANITIZE=$(SANITIZE) $(CMAKE_FLAGS)

# Stamps in the build folder: the package check runs again when its list changes, and
# CMake configures again when the folder is new or SANITIZE or CMAKE_FLAGS changed (the
# build itself runs CMake again when a CMake file changed).
DEPS_STAMP := $(BUILD_DIR)/.qz-deps
FLAGS_STAMP := $(BUILD_DIR)/.qz-cmake-flags

.PHONY: all deps configure build test demo fuzz clean FORCE

all: build

deps:
	./scripts/install-deps.sh

$(DEPS_STAMP): scripts/install-deps.sh
	./scripts/install-deps.sh
	@mkdir -p $(@D) && touch $@

# Rewritten only when the settings differ, so that its time tells when they changed.
$(FLAGS_STAMP): FORCE
	@mkdir -p $(@D)
	@echo '$(CONFIGURE_FLAGS)' | cmp -s - $@ || echo '$(CONFIGURE_FLAGS)' >$@

$(BUILD_DIR)/build.ninja: $(FLAGS_STAMP) | $(DEPS_STAMP)
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CONFIGURE_FLAGS)

configure: $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	JOBS=$(JOBS) ./scripts/run-fuzzers.sh $(FUZZ_DIR) $(FUZZ_SECONDS)
	JOBS=$(JOBS) ./scripts/run-thread-tests.sh $(TSAN_DIR)

# Only the player and the demo game: the tests and benchmarks are for `make test`.
demo: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target qzplayer demo_game
	./scripts/run-demo.sh $(BUILD_DIR)

# Longer fuzzing by hand: make fuzz FUZZ_SECONDS=600
fuzz: deps
	JOBS=$(JOBS) ./scripts/run-fuzzers.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_DIR) $(TSAN_DIR)
