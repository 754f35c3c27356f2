# make run    install what is missing, build, and open the program in a window
# make test   install what the tests need, build, and run every test
# make bench  build and run the benchmarks
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
RUN_DIR := $(BUILD_DIR)/run
JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: all build run test bench clean

all: build

build:
	scripts/install-deps.sh build
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The program reads back.gif from its working directory.
run: build
	mkdir -p $(RUN_DIR)
	cp -p assets/back.gif $(RUN_DIR)/back.gif
	cd $(RUN_DIR) && ../foodweb $(ARGS)

test:
	scripts/install-deps.sh test
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS)
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
