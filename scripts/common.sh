# Shared by scripts/run and scripts/test: make sure the toolchain is there and
# configure the build tree.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${QV_BUILD_DIR:-$ROOT/build}"
JOBS="${QV_JOBS:-$(nproc)}"
# The compiler cache (the user's, ~/.cache/ccache by default) sees paths relative
# to the checkout, so another clone on the same machine, CI's among them, reuses it.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ROOT}"

qv_need_packages() {
  local missing=()
  command -v cmake >/dev/null || missing+=(cmake)
  command -v ninja >/dev/null || missing+=(ninja-build)
  command -v g++ >/dev/null || missing+=(g++)
  [ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
  # The host's GUI pictures: PNG files, and glyphs from DejaVu Sans Mono through FreeType.
  [ -f /usr/include/png.h ] || missing+=(libpng-dev)
  [ -f /usr/include/freetype2/ft2build.h ] || missing+=(libfreetype-dev)
  [ -f /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf ] || missing+=(fonts-dejavu-core)
  # The camera-file tool (scripts/camera_file.py) and its test.
  command -v python3 >/dev/null || missing+=(python3)
  # ccache only speeds up rebuilds; take it when the package can be had.
  command -v ccache >/dev/null || [ -n "${QV_NO_CCACHE:-}" ] || missing+=(ccache)
  # CI's guard that the benchmarks still compile (QV_BENCH_CHECK) needs Google Benchmark's headers.
  [ -z "${QV_BENCH_CHECK:-}" ] || [ -f /usr/include/benchmark/benchmark.h ] || missing+=(libbenchmark-dev)
  # The check that every write of a sent field marks it (scripts/net-writes) reads the code with clang-query.
  command -v clang-query >/dev/null || missing+=(clang-tools)
  # LLVM's linker links the libraries and test programs faster than the default one.
  command -v ld.lld >/dev/null || missing+=(lld)
  # The random-draw order check reads the code through clang's syntax tree.
  command -v clang++ >/dev/null || missing+=(clang)
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
    echo "Installing: ${missing[*]}"
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null \
      || { echo "apt-get failed; install these Debian packages: ${missing[*]}" >&2; exit 1; }
  else
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
}

# Configures the build tree when it is new or when a -DNAME=VALUE asked for differs
# from what its cache holds; otherwise the build itself re-runs CMake when a CMake
# file changed, so a build with nothing to do starts at once.
qv_configure() {
  local cache="$BUILD/CMakeCache.txt" setting name value
  if [ -f "$BUILD/build.ninja" ] && [ -f "$cache" ]; then
    for setting in -DCMAKE_BUILD_TYPE=Debug "$@"; do
      name="${setting#-D}" value="${name#*=}" name="${name%%=*}"
      grep -qE "^${name}(:[A-Z]+)?=${value}\$" "$cache" || { qv_configure_now "$@"; return; }
    done
    return 0
  fi
  qv_configure_now "$@"
}

qv_configure_now() {
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug "$@" >/dev/null
}

# Shows a build's progress from ninja's "[N/M]" lines on one line with the time
# taken (a line every tenth when the output is not a terminal); every line goes to log.
qv_progress() {
  local log="$1" start="$2" line done total percent shown=-1 tty=0
  [ -t 1 ] && tty=1
  : >"$log"
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$log"
    [[ "$line" =~ ^\[([0-9]+)/([0-9]+)\] ]] || continue
    done=${BASH_REMATCH[1]} total=${BASH_REMATCH[2]}
    [ "$done" -gt 0 ] || continue
    percent=$((done * 100 / total))
    if [ $tty -eq 1 ]; then
      printf '\r  [%s/%s] %3d%%, %d s' "$done" "$total" "$percent" $((SECONDS - start))
    elif [ $((percent / 10)) -gt "$shown" ]; then
      shown=$((percent / 10))
      printf '  [%s/%s] %d%%, %d s\n' "$done" "$total" "$percent" $((SECONDS - start))
    fi
  done
  if [ $tty -eq 1 ] && [ -n "${total:-}" ]; then printf '\n'; fi
  return 0
}

# Builds the given targets (all when none) with the compiler's lines kept in a log
# of the script's own, build/run.log or build/test.log, so one script's build does
# not overwrite the other's; a failed build shows the end of that log.
qv_build() {
  local log="$BUILD/$(basename "$0").log" start=$SECONDS began targets=() status warnings
  began=$(date +%s.%N)
  [ $# -gt 0 ] && targets=(--target "$@")
  echo "Building ${*:-everything} (the full log goes to ${log#"$ROOT"/})"
  set +e
  cmake --build "$BUILD" -j "$JOBS" "${targets[@]}" 2>&1 | qv_progress "$log" "$start"
  status=${PIPESTATUS[0]}
  set -e
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$log" >&2
    echo "The build failed; the whole log is $log" >&2
    exit 1
  fi
  # Tenths of a second, so a build with nothing to do does not read as a second's work.
  local took
  took=$(awk -v a="$began" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
  # The compiler's warnings stay in the log; the count says whether to look.
  warnings=$(grep -c ': warning: ' "$log" || true)
  if [ "$warnings" -gt 0 ]; then
    echo "Built in $took s ($warnings compiler warning$([ "$warnings" = 1 ] || echo s) in ${log#"$ROOT"/}: grep ': warning: ' ${log#"$ROOT"/})"
  else
    echo "Built in $took s"
  fi
}
