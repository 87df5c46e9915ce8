#!/bin/sh
# Installs what is needed, builds and runs every test.
set -e
cd "$(dirname "$0")/.."
./scripts/packages.sh
./scripts/build.sh
cd build
ctest --output-on-failure -j2
