# The two commands of the README: `make demo` and `make test`.
BUILD_DIR ?= build
FUZZ_DIR ?= build-fuzz
TSAN_DIR ?= build-tsan
FUZZ_SECONDS ?= 20
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build test demo fuzz clean

all: build

deps:
	./scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	JOBS=$(JOBS) ./scripts/run-fuzzers.sh $(FUZZ_DIR) $(FUZZ_SECONDS)
	JOBS=$(JOBS) ./scripts/run-thread-tests.sh $(TSAN_DIR)

demo: build
	./scripts/run-demo.sh $(BUILD_DIR)

# Longer fuzzing by hand: make fuzz FUZZ_SECONDS=600
fuzz: deps
	JOBS=$(JOBS) ./scripts/run-fuzzers.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_DIR) $(TSAN_DIR)
