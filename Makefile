# Quick start:   make demo   (installs what is missing, builds, converts the examples)
#                make test   (the same set-up, then the whole test suite)
# Other targets: make check (the layout of every C++ file, the includes of
# src/ against the layers, no type index compared with a literal outside the
# type table, clang-tidy on the files changed since main or, on
# main, since the previous commit; TIDY_BASE=COMMIT for another base),
# make build, make asan (tests under AddressSanitizer and
# UndefinedBehaviorSanitizer with leak detection), make host-check (a host
# program built against the installed package and as a subproject), make bench
# (the benchmarks), make fuzz (each libFuzzer harness for FUZZ_SECONDS, default 60),
# make clean.

BUILD_DIR  ?= build
ASAN_DIR   ?= build-asan
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
BUILD_TYPE ?= RelWithDebInfo
# clang-tidy processes of `make check`.
TIDY_JOBS  ?= 4
# libexpat1-dev: the library reads every scheme with expat (docs/performance.md
# says why); libpugixml-dev serves the benchmarks only (bench_dom's lean floor).
# fonts-dejavu-core gives the pictures of `render` and the previews their text.
PACKAGES   := cmake make g++ pkg-config qtbase5-dev libbenchmark-dev libpugixml-dev libexpat1-dev \
              fonts-dejavu-core
# For the tests only: the batch report is loaded in a headless browser
# (tests/tools/tst_report_browser, see docs/batch.md).
TEST_PACKAGES := chromium
# For `make check` only: the format check, clang-tidy on changed files and
# the include-layer check (docs/architecture.md, "Habits").
CHECK_PACKAGES := clang-format clang-tidy python3
SUDO       := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
CLI        := $(BUILD_DIR)/tools/modus2sivra

.PHONY: deps test-deps check-deps check build demo test asan host-check bench fuzz clean

deps:
	@missing=""; \
	for p in $(PACKAGES) $(EXTRA_PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	    echo "Installing:$$missing"; \
	    $(SUDO) apt-get update -qq && \
	    $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	fi

$(BUILD_DIR)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

build: deps $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

demo: build
	@mkdir -p $(BUILD_DIR)/demo
	$(CLI) convert examples/substation-scheme.xml -o $(BUILD_DIR)/demo/substation-scheme.sivra.xml \
	    --xsde examples/substation-scheme.xsde --audit $(BUILD_DIR)/demo/substation-scheme.audit.json \
	    --preview $(BUILD_DIR)/demo/preview
	$(CLI) render $(BUILD_DIR)/demo/substation-scheme.sivra.xml -o $(BUILD_DIR)/demo/substation-scheme.png
	$(CLI) convert examples/substation-scheme.xml -o $(BUILD_DIR)/demo/substation-scheme.bound.sivra.xml \
	    --bind-terminals
	$(CLI) convert examples/transformers-tables.xml -o $(BUILD_DIR)/demo/transformers-tables.sivra.xml
	$(CLI) convert examples/two-pages-container.xml -o $(BUILD_DIR)/demo/two-pages-container.sivra.xml
	$(CLI) convert examples/substation-composite.xml -o $(BUILD_DIR)/demo/substation-composite.sivra.xml \
	    --xsde examples/substation-composite.xsde
	$(CLI) convert examples/Network-XStyle.xml -o $(BUILD_DIR)/demo/Network-XStyle.sivra.xml
	@echo "Results in $(BUILD_DIR)/demo/"

test-deps:
	@$(MAKE) --no-print-directory deps EXTRA_PACKAGES="$(TEST_PACKAGES)"

test: test-deps build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

check-deps:
	@$(MAKE) --no-print-directory deps EXTRA_PACKAGES="$(CHECK_PACKAGES)"

check: check-deps
	.ci/format-check.sh
	.ci/check-layers.py --self-test
	.ci/check-layers.py
	.ci/check-type-literals.py --self-test
	.ci/check-type-literals.py
	TIDY_JOBS=$(TIDY_JOBS) .ci/tidy-changed.py --build-dir $(BUILD_DIR) $(TIDY_BASE)

asan: deps
	cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DMODUS2SIVRA_SANITIZE=ON -DMODUS2SIVRA_BUILD_BENCH=OFF
	cmake --build $(ASAN_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && \
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	ctest --output-on-failure -j $(JOBS)

STAGE          = $(CURDIR)/$(BUILD_DIR)/stage
STAGE_LIBS     = $(STAGE)/lib:$(STAGE)/lib/x86_64-linux-gnu
STAGE_PKG_PATH = $(STAGE)/lib/pkgconfig:$(STAGE)/lib/x86_64-linux-gnu/pkgconfig

# host-check also compiles the host by hand through pkg-config, as a
# Makefile-based host would, against the staged package: the pkg-config file
# must give the staging folder's paths, whatever prefix it was configured for.
host-check: build
	rm -rf $(BUILD_DIR)/stage $(BUILD_DIR)/host-installed $(BUILD_DIR)/host-subproject \
	    $(BUILD_DIR)/host-pkgconfig
	cmake --install $(BUILD_DIR) --prefix $(CURDIR)/$(BUILD_DIR)/stage
	cmake -S examples/host -B $(BUILD_DIR)/host-installed -DCMAKE_PREFIX_PATH=$(CURDIR)/$(BUILD_DIR)/stage
	cmake --build $(BUILD_DIR)/host-installed -j $(JOBS)
	LD_LIBRARY_PATH=$(STAGE_LIBS) $(BUILD_DIR)/host-installed/host examples/substation-scheme.xml $(BUILD_DIR)/host-installed/out.xml
	cmake -S examples/host -B $(BUILD_DIR)/host-subproject -DMODUS2SIVRA_SOURCE_DIR=$(CURDIR)
	cmake --build $(BUILD_DIR)/host-subproject -j $(JOBS)
	$(BUILD_DIR)/host-subproject/host examples/substation-scheme.xml $(BUILD_DIR)/host-subproject/out.xml
	PKG_CONFIG_PATH=$(STAGE_PKG_PATH) pkg-config --exists --print-errors schmodusconverter
	mkdir -p $(BUILD_DIR)/host-pkgconfig
	PKG_CONFIG_PATH=$(STAGE_PKG_PATH) sh -c 'c++ -std=c++17 -fPIC examples/host/main.cpp \
	    $$(pkg-config --cflags --libs schmodusconverter) -o $(BUILD_DIR)/host-pkgconfig/host'
	LD_LIBRARY_PATH=$(STAGE_LIBS) \
	    $(BUILD_DIR)/host-pkgconfig/host examples/substation-scheme.xml $(BUILD_DIR)/host-pkgconfig/out.xml
	test -f $(STAGE)/share/modus2sivra/SchemeElementLibrary.xml
	@# Every installed header compiles on its own with only the installed ones.
	@for h in $(STAGE)/include/schmodusconverter/*.h; do \
	    echo "#include \"$$(basename $$h)\"" | PKG_CONFIG_PATH=$(STAGE_PKG_PATH) sh -c \
	        'c++ -std=c++17 -fPIC -fsyntax-only -x c++ - $$(pkg-config --cflags schmodusconverter)' \
	        || { echo "host-check: $$h does not compile on its own"; exit 1; }; \
	done; echo "host-check: $$(ls $(STAGE)/include/schmodusconverter | wc -l) installed headers compile on their own"

# The DOM floor against the conversion (Google Benchmark table), the lean
# trees against their floor, the batch throughput for 1 and 4 workers, then
# the smaller programs, last the targets as ratios to the lean floor
# (TARGETS_ARGS=--million adds the 1,000,000-object scheme, a few minutes).
BENCH_FILTER ?= BM_(Convert|QtDomFloor|FastDomFloor|LeanFloor)/(10000|100000|0)/
BENCH_JOBS   ?= 1,4
# The lean trees: the pugixml floor, two tokenizers, output tree and writer.
LEAN_FILTER  ?= BM_(LeanFloor|Tokenize.*|Output.*)/
TARGETS_ARGS ?=

bench: build
	$(BUILD_DIR)/bench/bench_dom --benchmark_filter='$(BENCH_FILTER)'
	$(BUILD_DIR)/bench/bench_dom --benchmark_filter='$(LEAN_FILTER)'
	$(BUILD_DIR)/bench/bench_batch --jobs $(BENCH_JOBS)
	$(BUILD_DIR)/bench/bench_convert
	$(BUILD_DIR)/bench/bench_addlinks
	$(BUILD_DIR)/bench/bench_topology
	$(BUILD_DIR)/bench/bench_hostile
	$(BUILD_DIR)/bench/bench_render
	$(BUILD_DIR)/bench/bench_targets $(TARGETS_ARGS)

fuzz:
	fuzz/run.sh

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) build-fuzz
