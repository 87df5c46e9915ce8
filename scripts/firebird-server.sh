#!/bin/sh
# Installs the Firebird server from Debian's packages and starts it on 127.0.0.1 without
# systemd, for the tests that run over a server. Running it again changes nothing.
# SYSDBA's password is ISC_PASSWORD's value, as for the program; unset, the program's default.
set -e

VER=3.0
PKG=firebird$VER-server
INIT=/etc/init.d/firebird$VER
DATA=/var/lib/firebird/$VER/data
USER_NAME=${ISC_USER:-SYSDBA}
PASSWORD=${ISC_PASSWORD:-plumbirch}
export DEBIAN_FRONTEND=noninteractive

installed() {
    dpkg-query -W -f '${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

if ! installed "$PKG"; then
    # The first install asks for SYSDBA's password; answer it beforehand. The package's own
    # scripts set it in the security database and make debconf forget it afterwards.
    printf '%s shared/firebird/sysdba_password/first_install password %s\n' "$PKG" "$PASSWORD" |
        debconf-set-selections
    apt-get install -y "$PKG"
fi

# The lock folder is shared by the server and every program that opens a file in-process;
# without systemd's tmpfiles nobody makes it, and a root process would make it root's.
if [ "$(stat -c %U:%G:%a /tmp/firebird 2>/dev/null)" != firebird:firebird:770 ]; then
    install -d -o firebird -g firebird -m 0770 /tmp/firebird
fi

if ! pidof /usr/sbin/fbguard >/dev/null; then
    "$INIT" start
fi

# Wait for the listener, then check that the password is the one the tests will use.
tries=0
while :; do
    if out=$(ISC_USER=$USER_NAME ISC_PASSWORD=$PASSWORD \
        fbsvcmgr 127.0.0.1:service_mgr -info_server_version 2>&1); then
        break
    fi
    case $out in
    *"user name and password"*)
        echo "firebird-server: the server answers, but SYSDBA's password is not ISC_PASSWORD's" \
            "value (or the default); run the tests with ISC_PASSWORD set to it, or change it" \
            "with: dpkg-reconfigure $PKG" >&2
        exit 1
        ;;
    esac
    tries=$((tries + 1))
    if [ "$tries" -ge 60 ]; then
        echo "firebird-server: no answer on 127.0.0.1:3050 after 30 s:" >&2
        echo "$out" >&2
        exit 1
    fi
    sleep 0.5
done

echo "Firebird server: $(echo "$out" | sed -n 's/^Server version: *//p')"
echo "  listening on 127.0.0.1:3050, user $USER_NAME (password: ISC_PASSWORD or the default)"
echo "  databases the server can open: files owned by firebird, e.g. in $DATA"
echo "  a database there: 127.0.0.1:$DATA/NAME.fdb"
echo "  tests over it: SELVORA_TEST_SERVER=127.0.0.1 (ctest runs the server/ entries so)"
echo "  stop / start: $INIT stop / $INIT start"
