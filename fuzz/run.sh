#!/usr/bin/env bash
# Builds the libFuzzer harnesses and runs each for a bounded time.
#
#   fuzz/run.sh                        every harness, FUZZ_SECONDS (60) each
#   FUZZ_SECONDS=300 fuzz/run.sh       longer
#   FUZZ_HARNESSES="fuzz_links" fuzz/run.sh
#
# Environment: FUZZ_SECONDS (default 60), FUZZ_HARNESSES (default all six),
# FUZZ_BUILD_DIR (default build-fuzz), FUZZ_PARALLEL (1: run the harnesses at
# the same time, the default; 0: one after the other), FUZZ_FORK (N > 0: each
# harness runs N worker processes in libFuzzer's fork mode; default 0),
# FUZZ_ARGS (more libFuzzer options), JOBS (build jobs).
#
# Corpora are kept in $FUZZ_BUILD_DIR/corpus/<harness> between runs; the
# seeds are copied afresh from examples/ and tests/ every time. Exits non-zero
# when any harness finds a crash, a leak, a timeout or runs out of memory,
# and prints the path of the input that reproduces it.
set -uo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
fuzzdir="$root/fuzz"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
seconds="${FUZZ_SECONDS:-60}"
harnesses="${FUZZ_HARNESSES:-fuzz_convert_scheme fuzz_convert_style fuzz_read_xsde fuzz_links fuzz_read_lean fuzz_render_scan}"
parallel="${FUZZ_PARALLEL:-1}"
fork="${FUZZ_FORK:-0}"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
packages="cmake make pkg-config qtbase5-dev clang libclang-rt-14-dev"

die() {
    echo "fuzz: $*" >&2
    exit 2
}

install_missing() {
    local missing="" p sudo=""
    for p in $packages; do
        dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
    done
    [ -z "$missing" ] && return 0
    [ "$(id -u)" = 0 ] || sudo=sudo
    echo "fuzz: installing:$missing"
    # shellcheck disable=SC2086
    if ! $sudo apt-get update -qq \
        || ! $sudo env DEBIAN_FRONTEND=noninteractive \
            apt-get install -y -qq --no-install-recommends $missing; then
        die "cannot install:$missing"
    fi
}

build_harnesses() {
    cmake -S "$fuzzdir" -B "$build" -DCMAKE_CXX_COMPILER=clang++ >"$build/logs/configure.log" 2>&1 \
        || { cat "$build/logs/configure.log"; die "configuring failed"; }
    # Two runs sharing a build folder build one after the other.
    local lock=""
    command -v flock >/dev/null 2>&1 && lock="flock $build/logs/build.lock"
    # shellcheck disable=SC2086
    $lock cmake --build "$build" -j "$jobs" --target $harnesses || die "building failed"
}

# A document type declaration with an external entity that names the
# harnesses' canary file (see FuzzSupport.h).
external_entity() {
    printf '<!DOCTYPE %s [<!ENTITY e SYSTEM "file:///dev/shm/modus2sivra-fuzz-canary.txt">]>\n' "$1"
}

# Seeds of one harness: the files that its reader accepts, from the examples
# and the test fixtures (the minimised inputs of earlier findings included),
# and an input that names a local file through an external entity.
make_seeds() {
    local name="$1" dir="$build/seeds/$1" pattern
    rm -rf "$dir"
    mkdir -p "$dir"
    case "$name" in
    fuzz_convert_scheme | fuzz_convert_style | fuzz_read_lean | fuzz_render_scan) pattern='*.xml' ;;
    *) pattern='*.xsde' ;;
    esac
    find "$root/examples" "$root/tests" -type f -name "$pattern" ! -path "$root/tests/fixtures/fuzz/*" \
        -exec cp -t "$dir" {} + 2>/dev/null
    if [ -d "$root/tests/fixtures/fuzz" ]; then
        find "$root/tests/fixtures/fuzz" -type f -name "$name-*" -exec cp -t "$dir" {} +
    fi
    case "$pattern" in
    '*.xml')
        {
            external_entity SDEDocument
            printf '<SDEDocument><Pages><Page title="&e;"><SDEObjects><Type typ="7">'
            printf '<SDE sTag="1" origin="1 1" nodes="1"><Tech DispName="&e;"/></SDE>'
            printf '</Type></SDEObjects></Page></Pages></SDEDocument>\n'
        } >"$dir/external-entity.xml"
        ;;
    *)
        {
            external_entity scheme
            printf '<scheme substation="&e;"><sdeobject rtid="1">'
            printf '<techobject rtid="1001" equip="&e;C0E003E91B4D4C8E9F10A00000000001"/>'
            printf '</sdeobject></scheme>\n'
        } >"$dir/external-entity.xsde"
        ;;
    esac
}

start_harness() {
    local name="$1" options=()
    [ "$fork" -gt 0 ] 2>/dev/null && options+=("-fork=$fork")
    # shellcheck disable=SC2206
    options+=(${FUZZ_ARGS:-})
    mkdir -p "$build/corpus/$name" "$build/artifacts/$name"
    make_seeds "$name"
    timeout --kill-after=30 $((seconds + 300)) \
        "$build/$name" \
        -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
        -dict="$fuzzdir/modus.dict" -print_final_stats=1 \
        -artifact_prefix="$build/artifacts/$name/" \
        "${options[@]}" \
        "$build/corpus/$name" "$build/seeds/$name" >"$build/logs/$name.log" 2>&1
    echo $? >"$build/logs/$name.rc"
}

report_harness() {
    local name="$1" log="$build/logs/$1.log" rc stats executions cov ft artifact
    rc="$(cat "$build/logs/$name.rc" 2>/dev/null || echo 1)"
    executions="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
    stats="$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -1)"
    [ -z "$executions" ] && executions="$(sed -nE 's/^#([0-9]+).*/\1/p' <<<"$stats")"
    cov="$(sed -nE 's/.*cov: ([0-9]+).*/\1/p' <<<"$stats")"
    ft="$(sed -nE 's/.*ft: ([0-9]+).*/\1/p' <<<"$stats")"
    printf '%-22s executions: %-10s cov: %-6s ft: %-7s %s\n' "$name" "${executions:-?}" \
        "${cov:-?}" "${ft:-?}" "$([ "$rc" = 0 ] && echo ok || echo FAILED)"
    [ "$rc" = 0 ] && return 0

    artifact="$(sed -nE 's/.*Test unit written to (.*)$/\1/p' "$log" | tail -1)"
    grep -E '^(==[0-9]+==ERROR|SUMMARY:|.*runtime error:|fuzz invariant broken|qFatal:)' "$log" \
        | head -5 | sed 's/^/    /'
    if [ -n "$artifact" ]; then
        echo "    reproducer: $artifact"
        echo "    reproduce:  $build/$name $artifact"
        echo "    minimise:   $build/$name -minimize_crash=1 -runs=10000 $artifact"
    else
        echo "    no reproducer written (exit code $rc); see $log"
        tail -20 "$log" | sed 's/^/    /'
    fi
    return 1
}

command -v apt-get >/dev/null 2>&1 && command -v dpkg >/dev/null 2>&1 && install_missing
command -v clang++ >/dev/null 2>&1 || die "clang++ not found"
mkdir -p "$build/logs"
build_harnesses

scratch="$(mktemp -d "$([ -d /dev/shm ] && [ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")/modus2sivra-fuzz-run.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
export MODUS2SIVRA_FUZZ_TMP="$scratch"
export MODUS2SIVRA_ELEMENT_LIBRARY=
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

echo "fuzz: $seconds s per harness: $harnesses"
for name in $harnesses; do
    rm -f "$build/logs/$name.rc"
    if [ "$parallel" = 1 ]; then
        start_harness "$name" &
    else
        start_harness "$name"
    fi
done
wait

status=0
for name in $harnesses; do
    report_harness "$name" || status=1
done
echo "fuzz: logs in $build/logs, corpora in $build/corpus"
exit $status
