#!/usr/bin/env bash
# Configures and builds into ${LUMBO_BUILD_DIR:-build} with all cores. Extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${LUMBO_BUILD_DIR:-build}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=${LUMBO_BUILD_TYPE:-RelWithDebInfo} "$@"
cmake --build "$BUILD" -j"$(nproc)"
