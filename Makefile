# make run    install what the program needs, build it (tests off), open the window
# make test   install what the tests need, build, and run every test
# make install PREFIX=P   install the program under P (default /usr/local)
# make uninstall          remove what make install put in place, and the
#                         folders it created where they are left empty
# make package            build/foodweb_VERSION_ARCH.deb, with CPack
# make bench  build and run the benchmarks
# make fuzz   build the fuzz targets and run each for FUZZ_SECONDS
# make web    build the page into WEB_DIR (WEB_SINGLE_FILE=1: one foodweb.html)
# make serve-web  serve WEB_DIR on 127.0.0.1 (WEB_PORT) and print the address
# INSTALL_DEPS=0  any of them without scripts/install-deps.sh: no package is
#                 checked or installed (the tests build so)
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
BENCH_DIR ?= build-bench
FUZZ_DIR ?= build-fuzz
RUN_BUILD_DIR ?= build-run
RUN_CMAKE_FLAGS ?=
PREFIX ?= /usr/local
FUZZ_SECONDS ?= 60
FUZZ_WORKERS ?= 1
RUN_DIR := $(RUN_BUILD_DIR)/run
JOBS ?= $(shell nproc)
ARGS ?=
WEB_DIR ?= build-web
WEB_SINGLE_FILE ?=
WEB_PORT ?= 8000
INSTALL_DEPS ?= 1
DEPS = $(if $(filter 0,$(INSTALL_DEPS)),@echo "packages not checked (INSTALL_DEPS=0):",scripts/install-deps.sh)

.PHONY: all build program run install uninstall package test bench clean sanitize-test fuzz web serve-web

all: program

# The whole tree, tests included.
build:
	$(DEPS) test
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The program alone, tests off, in a build folder of its own: it needs only
# what `install-deps.sh build` installs (a test builds it with the test
# libraries hidden: RUN_CMAKE_FLAGS).
program:
	$(DEPS) build
	cmake -S . -B $(RUN_BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFOODWEB_TESTS=OFF $(RUN_CMAKE_FLAGS)
	cmake --build $(RUN_BUILD_DIR) -j $(JOBS)

# The program reads back.gif from its working directory, and from the build
# tree the source tree's assets/back.gif when there is none there.
run: program
	mkdir -p $(RUN_DIR)
	cd $(RUN_DIR) && ../foodweb $(ARGS)

# The build folder keeps a record of what every install from it put in
# place, for uninstall (scripts/install.sh). PREFIX reaches the script
# through the environment, so that it may hold any character.
install: export PREFIX := $(PREFIX)
install: program
	scripts/install.sh "$(RUN_BUILD_DIR)" "$$PREFIX"

uninstall:
	scripts/uninstall.sh "$(RUN_BUILD_DIR)"

package: program
	$(DEPS) package
	cd $(RUN_BUILD_DIR) && cpack -B $(abspath $(BUILD_DIR))

test:
	$(DEPS) test
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS)
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) sanitize-test
	@if command -v clang++ >/dev/null 2>&1; then $(MAKE) fuzz; else echo "make test: no clang++, the fuzz runs are skipped"; fi

# The unit and end-to-end tests once more, built with AddressSanitizer and
# UndefinedBehaviorSanitizer. Reports go to files (an ASan exit status of 1
# would look like the program's own failure status), and any report fails.
# The tests labelled slow (the run of the real binary on every cut of the
# title picture, some 24 000 processes) are left to the plain pass: under
# the sanitizers that alone takes more than half an hour of a small
# machine, and the loader's own tests cut a picture at every byte
# in-process under the sanitizers here.
SANITIZER_REPORTS = $(abspath $(SANITIZE_DIR))/reports
sanitize-test:
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFOODWEB_SANITIZE=ON -DFOODWEB_WINDOW=OFF
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	rm -rf $(SANITIZER_REPORTS) && mkdir -p $(SANITIZER_REPORTS)
	cd $(SANITIZE_DIR) && \
	  ASAN_OPTIONS=log_path=$(SANITIZER_REPORTS)/asan:exitcode=86:detect_leaks=1:strict_string_checks=1 \
	  UBSAN_OPTIONS=log_path=$(SANITIZER_REPORTS)/ubsan:exitcode=86:print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) -LE slow; status=$$?; \
	  if [ -n "$$(ls -A $(SANITIZER_REPORTS))" ]; then cat $(SANITIZER_REPORTS)/*; \
	    echo "sanitize-test: sanitizer reports above" >&2; exit 1; fi; exit $$status

bench:
	$(DEPS) bench
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DFOODWEB_BENCH=ON -DFOODWEB_TESTS=OFF
	cmake --build $(BENCH_DIR) -j $(JOBS)
	cd $(BENCH_DIR) && bench/run-benchmarks

# libFuzzer with clang, the whole tree instrumented. Longer runs:
#   make fuzz FUZZ_SECONDS=900 FUZZ_WORKERS=6
fuzz:
	CXX=clang++ CC=clang cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFOODWEB_FUZZ=ON \
	  -DFOODWEB_SANITIZE=ON -DFOODWEB_TESTS=OFF -DFOODWEB_WINDOW=OFF \
	  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link -D_GLIBCXX_ASSERTIONS"
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_line_input fuzz_gif_loader make_loader_seeds
	fuzz/run-fuzzers $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZ_WORKERS)

# The page, with Debian's Emscripten: index.html, index.js, index.wasm and
# index.data (the title picture) in WEB_DIR; with WEB_SINGLE_FILE=1 one
# foodweb.html there that also runs from file://. make test builds and
# checks both in Chromium (the CTest label "web").
web:
	$(DEPS) web
	JOBS=$(JOBS) scripts/build-web.sh $(WEB_DIR) $(if $(WEB_SINGLE_FILE),single)

serve-web: web
	scripts/serve-web.py $(WEB_DIR) $(WEB_PORT)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(BENCH_DIR) $(FUZZ_DIR) $(RUN_BUILD_DIR)
