#!/bin/sh
# Installs what is needed, builds and runs every test.
set -e
cd "$(dirname "$0")/.."
./scripts/packages.sh
# A Firebird server on 127.0.0.1 for the tests that run over one.
./scripts/firebird-server.sh
# Warnings are errors here: the code stays clean of them.
./scripts/build.sh -DSELVORA_WERROR=ON
cd build
ctest --output-on-failure -j2
