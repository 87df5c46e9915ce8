#!/bin/sh
# Installs what is missing, builds the program and the database tool, makes the demo database
# when there is none, and starts the program (under Xvfb when there is no display).
# The database, the parameters file and the log live in the data folder SELVORA_DATA_DIR
# (by default ~/.local/share/selvora), outside build/: a rebuild or rm -rf build leaves them be.
set -e
cd "$(dirname "$0")/.."
./scripts/packages.sh
# Configured once; later runs build only what changed in the two targets started here.
if [ ! -f build/CMakeCache.txt ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build build --target Selvora selvora-createdb

SELVORA_DATA_DIR=${SELVORA_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/selvora}
export SELVORA_DATA_DIR
mkdir -p "$SELVORA_DATA_DIR"
if [ ! -f "$SELVORA_DATA_DIR/Selvora.FDB" ]; then
    ./build/selvora-createdb "$SELVORA_DATA_DIR/Selvora.FDB" --demo
fi
echo "Data folder: $SELVORA_DATA_DIR"
if [ -n "$DISPLAY" ]; then
    exec ./build/Selvora
fi
echo "No display: starting under Xvfb on :99 (screenshot: DISPLAY=:99 import -window root shot.png)"
Xvfb :99 -screen 0 1280x900x24 >/dev/null 2>&1 &
sleep 1
DISPLAY=:99 exec ./build/Selvora
