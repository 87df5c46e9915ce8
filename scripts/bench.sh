#!/bin/sh
# The screen bench in one command: builds what it needs (RelWithDebInfo), makes or reuses the
# registers of 10,000 / 100,000 / 1,000,000 students, times every action in the real main
# window, and writes bench/screen-table.md and the screen section of bench/RESULTS.md.
#
#   scripts/bench.sh [--sizes "10000 100000 1000000"] [--runs 5] [--no-server]
#                    [--server-sizes "10000 100000"] [--report-sizes "..."]
#                    [--tree DIR] [--table FILE] [--no-results]
#
# --tree DIR: time the program built from another source tree (a worktree of an older commit);
#   the bench's own files are copied into it for that build. --table: where the table goes.
# Environment: SELVORA_BENCH_CACHE (the registers' folder, default ~/.cache/selvora-bench),
# SELVORA_BENCH_BUILD (the build folder inside the tree, default build-bench), ISC_PASSWORD
# (SYSDBA's password of the server, default plumbirch).
set -e
REPO=$(cd "$(dirname "$0")/.." && pwd)
TREE=$REPO
SIZES="10000 100000 1000000"
SERVER_SIZES=
REPORT_SIZES=
RUNS=5
SERVER=1
TABLE=
RESULTS=1
while [ $# -gt 0 ]; do
    case $1 in
    --sizes) SIZES=$2; shift ;;
    --server-sizes) SERVER_SIZES=$2; shift ;;
    --report-sizes) REPORT_SIZES=$2; shift ;;
    --runs) RUNS=$2; shift ;;
    --no-server) SERVER=0 ;;
    --tree) TREE=$(cd "$2" && pwd); shift ;;
    --table) TABLE=$2; shift ;;
    --no-results) RESULTS=0 ;;
    *) echo "bench.sh: unknown argument $1" >&2; exit 2 ;;
    esac
    shift
done
[ -n "$TABLE" ] || TABLE=$REPO/bench/screen-table.md
[ -n "$SERVER_SIZES" ] || SERVER_SIZES=$SIZES
[ -n "$REPORT_SIZES" ] || REPORT_SIZES=$SIZES
BUILD=$TREE/${SELVORA_BENCH_BUILD:-build-bench}
CACHE=${SELVORA_BENCH_CACHE:-$HOME/.cache/selvora-bench}
export ISC_USER=${ISC_USER:-SYSDBA}
export ISC_PASSWORD=${ISC_PASSWORD:-plumbirch}
export LC_ALL=C.UTF-8
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

# The bench's own tools: isql-fb for the reference, python3 for the tables, LibreOffice for
# the report's reference.
if ! command -v isql-fb >/dev/null || ! command -v python3 >/dev/null ||
    ! command -v soffice >/dev/null; then
    apt-get install -y firebird3.0-utils python3 libreoffice-calc-nogui
fi

# An older tree gets the bench's files for this build only.
if [ "$TREE" != "$REPO" ]; then
    cp "$REPO"/bench/ScreenFixture.* "$REPO"/bench/TcpRelay.* "$REPO"/bench/bench_screen.cpp \
        "$TREE"/bench/
    cp "$REPO"/app/FrameTimer.* "$TREE"/app/
    grep -q ScreenFixture "$TREE"/bench/CMakeLists.txt ||
        sed -i 's/^add_library(sv_benchfixture STATIC BenchFixture.cpp BenchFixture.h)$/add_library(sv_benchfixture STATIC BenchFixture.cpp BenchFixture.h ScreenFixture.cpp ScreenFixture.h TcpRelay.cpp TcpRelay.h)/' \
            "$TREE"/bench/CMakeLists.txt
fi

export CCACHE_BASEDIR=$TREE CCACHE_NOHASHDIR=true
if [ ! -f "$BUILD/build.ninja" ]; then
    launcher=
    command -v ccache >/dev/null &&
        launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
    # shellcheck disable=SC2086
    cmake -S "$TREE" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $launcher
fi
targets=bench_screen
[ -f "$TREE/bench/bench_report_stream.cpp" ] && targets="$targets bench_report_stream"
# shellcheck disable=SC2086
cmake --build "$BUILD" --target $targets -j2

OUT=$(mktemp -d /tmp/selvora-bench-run.XXXXXX)
echo "bench.sh: figures go to $OUT"
for size in $SIZES; do
    echo "== $size students"
    "$BUILD/bench/bench_screen" --size "$size" --runs "$RUNS" --cache "$CACHE" \
        >>"$OUT/screen.jsonl"
    "$BUILD/bench/bench_screen" --size "$size" --memory --cache "$CACHE" >>"$OUT/screen.jsonl"
    if [ -x "$BUILD/bench/bench_report_stream" ] && echo " $REPORT_SIZES " | grep -q " $size "; then
        # LibreOffice takes many minutes over a million rows: its reference is taken below that.
        noref=
        [ "$size" -ge 1000000 ] && noref=--no-ref
        # shellcheck disable=SC2086
        "$BUILD/bench/bench_report_stream" --students "$size" --cache "$CACHE" $noref \
            >>"$OUT/report.jsonl" ||
            echo "bench.sh: bench_report_stream failed at $size" >&2
    fi
done

# Over the server: the file must be the server's to open, so the server's registers live in a
# folder of their own that the server's account owns.
if [ "$SERVER" = 1 ] && "$REPO/scripts/firebird-server.sh"; then
    SCACHE=${SELVORA_BENCH_SERVER_CACHE:-/var/tmp/selvora-bench-server}
    install -d -m 0775 "$SCACHE"
    for size in $SERVER_SIZES; do
        echo "== $size students over the server"
        "$BUILD/bench/bench_screen" --size "$size" --runs "$RUNS" --cache "$SCACHE" \
            --server 3050 --prepare-only
        chown -R firebird:firebird "$SCACHE"
        "$BUILD/bench/bench_screen" --size "$size" --runs "$RUNS" --cache "$SCACHE" \
            --server 3050 >>"$OUT/server.jsonl"
        "$BUILD/bench/bench_screen" --size "$size" --runs "$RUNS" --cache "$SCACHE" \
            --server 3050 --delay 20 >>"$OUT/delay.jsonl"
    done
fi

# Added latency by the kernel: a namespace of its own with netem on its loopback.
{
    if ip netns add selvora-bench-probe 2>&1; then
        if ip netns exec selvora-bench-probe tc qdisc add dev lo root netem delay 20ms 2>&1; then
            echo "ip netns and tc netem work here."
        else
            echo "ip netns add works, but \`tc qdisc add dev lo root netem delay 20ms\` in it"
            echo "fails (above): this kernel ($(uname -r)) has no netem queueing discipline and"
            echo "no modules to load one, so the 20 ms each way are added by the bench's relay."
        fi
        ip netns del selvora-bench-probe
    else
        echo "ip netns add fails (above): the 20 ms each way are added by the bench's relay."
    fi
} >"$OUT/netns.txt" 2>&1 || true

set --
[ "$RESULTS" = 1 ] && set -- --results "$REPO/bench/RESULTS.md"
PROGRAM="commit $(git -C "$TREE" rev-parse --short HEAD)"
[ -n "$(git -C "$TREE" status --porcelain --untracked-files=no -- . ':!bench' ':!app/FrameTimer.*')" ] &&
    PROGRAM="$PROGRAM with changes not yet committed"
python3 "$REPO/bench/screen_table.py" --table "$TABLE" "$@" --program "$PROGRAM" \
    --server "$OUT/server.jsonl" \
    --delay "$OUT/delay.jsonl" --netns "$OUT/netns.txt" --report "$OUT/report.jsonl" \
    "$OUT/screen.jsonl"
echo "bench.sh: wrote $TABLE"
