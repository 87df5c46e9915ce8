#!/bin/sh
# Installs what is needed, builds, creates the database with demo data when it is missing,
# and starts the program (under Xvfb when there is no display).
set -e
cd "$(dirname "$0")/.."
./scripts/packages.sh
./scripts/build.sh -DSELVORA_WERROR=OFF
if [ ! -f build/Selvora.FDB ]; then
    ./build/selvora-createdb build/Selvora.FDB --demo
fi
if [ -n "$DISPLAY" ]; then
    exec ./build/Selvora
fi
echo "No display: starting under Xvfb on :99 (screenshot: DISPLAY=:99 import -window root shot.png)"
Xvfb :99 -screen 0 1280x900x24 >/dev/null 2>&1 &
sleep 1
DISPLAY=:99 exec ./build/Selvora
