# The project's commands: `make run`, `make live`, `make test`, `make fuzz` and `make format` (see README.md).
# They install what a fresh machine lacks, so CI needs nothing else.

JOBS ?= $(shell nproc)
PACKAGES := cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev liberfa-dev libnova-dev libbenchmark-dev \
            libx11-dev xvfb xdotool x11-apps clang-format
# make fuzz only: clang with libFuzzer.
FUZZ_PACKAGES := clang libclang-rt-14-dev
# make fuzz: seconds per target and targets run at once.
FUZZ_SECONDS ?= 120
FUZZ_JOBS ?= $(JOBS)

.PHONY: deps fuzz-deps test release-check run live bench clean ephemeris catalogs fuzz format

deps: PACKAGES_NEEDED = $(PACKAGES)
fuzz-deps: PACKAGES_NEEDED = $(FUZZ_PACKAGES)
deps fuzz-deps:
	@missing=""; for p in $(PACKAGES_NEEDED); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  if [ "$$(id -u)" = 0 ]; then apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	  else sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; fi; \
	fi

# The debug build of the tests turns every warning into an error, so that the
# build stays without warnings.
build/debug/build.ninja: CMakeLists.txt | deps
	cmake -S . -B build/debug -G Ninja --log-level=WARNING -DCMAKE_BUILD_TYPE=Debug -DFERRIMO_SANITIZE=ON -DFERRIMO_WERROR=ON

# The fuzz targets of tests/fuzz for make fuzz: clang with libFuzzer,
# AddressSanitizer and UBSan (make test replays their inputs in build/debug).
build/fuzz/build.ninja: CMakeLists.txt | deps fuzz-deps
	cmake -S . -B build/fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DFERRIMO_FUZZ=ON -DFERRIMO_TESTS=OFF

build/release/build.ninja: CMakeLists.txt | deps
	cmake -S . -B build/release -G Ninja --log-level=WARNING -DCMAKE_BUILD_TYPE=Release -DFERRIMO_TESTS=OFF

# The demo: make_demo writes a Noctivue 2 working folder, its data disc and a
# 1.x folder into a fresh folder build/demo.next.*; run_demo runs the program
# on them under the scripted user, saves a picture of every screen there, and
# once the program has run moves them into build/demo. A run refused because
# another Ferrimo runs, or because a program works in build/demo/work (it
# holds that folder's lock; run_demo then runs nothing), leaves build/demo
# (the last demo's pictures) as it was.
run: deps build/release/build.ninja
	cmake --build build/release -j $(JOBS) --target ferrimo make_demo run_demo
	@next=$$(mktemp -d build/demo.next.XXXXXX) || exit 1; \
	echo "build/release/make_demo $$next"; build/release/make_demo "$$next" || { rm -rf "$$next"; exit 1; }; \
	echo "build/release/run_demo $$next build/demo"; build/release/run_demo "$$next" build/demo; status=$$?; \
	rm -rf "$$next"; [ $$status -eq 0 ] || exit $$status
	@echo "pictures of the demo: build/demo/*.png"

# The program for a person: a demo of its own in build/live (the pictures of
# `make run` in build/demo stay), written once the X display that DISPLAY
# names answers, then the importer in its working folder at that display
# (README.md: an X session, or Xvfb with a VNC server). A second make live
# while the first one's program runs, or while any program works in
# build/live/work (make_demo refuses then, status 2), ends before it writes
# the folder anew under it.
live: deps build/release/build.ninja
	cmake --build build/release -j $(JOBS) --target ferrimo make_demo
	@xdotool getdisplaygeometry >/dev/null 2>&1 || \
	  { echo "make live: no X display answers at DISPLAY=\"$$DISPLAY\" (README.md: The live window)"; exit 1; }
	@mkdir -p build; exec 9>build/live.lock; \
	flock -n 9 || { echo "make live: another make live runs the program in build/live; this one ends and leaves that folder as it is"; exit 2; }; \
	echo "build/release/make_demo build/live"; build/release/make_demo build/live || exit $$?; \
	echo "cd build/live/work && FERRIMO_DISPLAY=live FERRIMO_DRIVES=E=../disc ../../release/ferrimo"; \
	cd build/live/work && FERRIMO_DISPLAY=live FERRIMO_DRIVES=E=../disc ../../release/ferrimo

# One build (build/debug: g++ with AddressSanitizer, UBSan and -Werror), then
# ctest: the unit and end-to-end tests, and every fuzz target over its seeds
# and saved crash inputs through the replay main. Quiet when all passes: a
# summary line for each; a failing test shows its whole output
# (tools/run_tests.sh).
test: deps build/debug/build.ninja
	@sh tools/run_tests.sh build/debug $(JOBS)

# The release build of `make run` (the program, its tools, the optimiser's
# warnings) in a folder of its own with every warning as an error; CI runs it
# after make test (.ci/run), so that `make run` stays without warnings.
release-check: deps
	cmake -S . -B build/release-check -G Ninja --log-level=WARNING -DCMAKE_BUILD_TYPE=Release -DFERRIMO_TESTS=OFF \
	  -DFERRIMO_WERROR=ON
	@cmake --build build/release-check -j $(JOBS) >build/release-check/build.log 2>&1 || \
	  { grep -v -e '^\[[0-9]*/[0-9]*\] ' build/release-check/build.log; \
	    echo "make release-check: the release build has a warning or an error (build/release-check/build.log)"; exit 1; }
	@echo "the release build has no warning"

# Formats every C++ source of the tree with its .clang-format (clang-format
# 14); make test fails on a file that differs (tools/format.sh).
format: deps
	@JOBS=$(JOBS) sh tools/format.sh fix .

# Every fuzz target for FUZZ_SECONDS, FUZZ_JOBS at a time; corpora grow in
# build/fuzz/corpus, findings land in build/fuzz/findings.
fuzz: deps fuzz-deps build/fuzz/build.ninja
	cmake --build build/fuzz -j $(JOBS) --target fuzz_all
	sh tests/fuzz/run_long.sh build/fuzz $(FUZZ_SECONDS) $(FUZZ_JOBS)

bench: deps
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DFERRIMO_TESTS=OFF -DFERRIMO_BENCH=ON
	cmake --build build/bench -j $(JOBS)
	for b in build/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

# Regenerates data/ephemeris/ from the tables of Debian's python3-pymeeus
# (installed when missing). Not part of run or test: the files are committed.
ephemeris:
	@dpkg -s python3-pymeeus >/dev/null 2>&1 || { \
	  if [ "$$(id -u)" = 0 ]; then apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq python3-pymeeus; \
	  else sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq python3-pymeeus; fi; }
	/usr/bin/python3 tools/make_ephemeris.py data/ephemeris

# Regenerates data/catalogs/ from the tables of Debian's xplanet and kstars-data
# (installed when missing), with the boundary precession of the program's own
# library (tool_boundary_frame). Not part of run or test: the files are
# committed.
CATALOG_PACKAGES := xplanet kstars-data
catalogs: deps build/release/build.ninja
	@missing=""; for p in $(CATALOG_PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  if [ "$$(id -u)" = 0 ]; then apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	  else sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; fi; \
	fi
	cmake --build build/release -j $(JOBS) --target tool_boundary_frame
	rm -rf build/catalogs && mkdir -p build/catalogs
	/usr/bin/python3 tools/make_catalogs.py build/catalogs build/release/tool_boundary_frame 2>build/catalogs.log || \
	  { tail -n 1 build/catalogs.log; exit 1; }
	@grep -c "not converted" build/catalogs.log | sed 's/^/source records not converted (build\/catalogs.log): /'
	for d in cat0 cat1 cat2 mp mpel; do rm -rf data/catalogs/$$d && cp -r build/catalogs/$$d data/catalogs/$$d; done

clean:
	rm -rf build
