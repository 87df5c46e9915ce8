#!/bin/sh
# Debian packages the build, the program and the tests need. Asks apt only when one of them is
# missing, so a second run takes no time.
set -e
export DEBIAN_FRONTEND=noninteractive
set -- \
    build-essential cmake ninja-build pkg-config git \
    qt6-base-dev qt6-base-dev-tools libqt6printsupport6 qt6-translations-l10n \
    firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils \
    libzip-dev libcurl4-openssl-dev libsodium-dev libxlsxwriter-dev \
    xvfb xauth imagemagick fonts-dejavu-core fonts-liberation2 \
    poppler-utils unrtf unzip python3 \
    dpkg-dev fakeroot desktop-file-utils acl passwd util-linux mount e2fsprogs
if [ "$(dpkg-query -W -f '${db:Status-Status}\n' "$@" 2>/dev/null | grep -c '^installed$')" = $# ]; then
    exit 0
fi
apt-get update
apt-get install -y "$@"
