# The two commands the README names.
#   make run   installs what is missing, builds everything and plays the demo
#   make test  installs what is missing, builds everything and runs all tests
# SANITIZE=address,undefined builds into build-sanitize with those sanitizers.
#   make deb   builds the Debian packages kvengine and kvengine-demo into
#              build-deb/ (and checks them with lintian)
#   make fuzz  builds the libFuzzer targets (clang, address and undefined
#              sanitizers) into build-fuzz; make replay runs each seed corpus
#              once through them.

SANITIZE ?=
BUILD ?= $(if $(SANITIZE),build-sanitize,build)
JOBS ?= $(shell nproc)

.PHONY: run test build deps fuzz replay deb

deps:
	./scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=$(SANITIZE)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/kvengine $(BUILD)/demo

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

fuzz: deps
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DKV_FUZZ=ON \
	  -DSANITIZE=address,undefined
	cmake --build build-fuzz -j $(JOBS) --target fuzz_targets

replay: fuzz
	./scripts/replay-corpora.sh

deb:
	./scripts/install-deps.sh --package
	./scripts/make-deb.sh
