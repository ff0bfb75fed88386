# The two commands the README names.
#   make run   installs what is missing, builds everything and plays the demo
#   make test  installs what is missing, builds everything and runs all tests
# SANITIZE=address,undefined builds into build-sanitize with those sanitizers.

SANITIZE ?=
BUILD ?= $(if $(SANITIZE),build-sanitize,build)
JOBS ?= $(shell nproc)

.PHONY: run test build deps

deps:
	./scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=$(SANITIZE)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/kvengine $(BUILD)/demo

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
