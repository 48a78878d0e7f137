#!/usr/bin/env bash
# Builds everything and runs every check: formatters and linters in check mode,
# the front end's unit tests, the native unit tests, the window tests under
# Xvfb and the end-to-end tests in headless Chromium. Exits non-zero on the
# first failing stage; ends with one line counting the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
# A build folder of its own: start.sh builds the shipped configuration in build/release, and the
# two sharing one folder rebuilt everything whenever one ran after the other.
build="$root/build/check"
reports="$root/build/reports"
# Test processes in proportion to the machine; each stage below says why it takes its share.
cores=$(nproc)

./scripts/deps.sh

stage() { printf '\n==> %s\n' "$*"; }

stage "front end: format, lint, types, folder layers"
(cd web && npx prettier --check . && npx eslint . --max-warnings 0 && npx tsc --noEmit -p tsconfig.json)
node scripts/web-layers.mjs

stage "native: configure and build (builds the front end into dist/ and embeds it)"
# The desktop sign-in window test gets its own build of the front end and account origin for the
# stand-in account service on a fixed loopback port. The port follows the checkout's path, so runs
# from different checkouts on one machine do not share it.
standin_port=$((20000 + $(printf '%s' "$root" | cksum | cut -d' ' -f1) % 10000))
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQB_STANDIN_ACCOUNT_PORT="$standin_port"
cmake --build "$build"
mkdir -p "$reports"

stage "native: format"
mapfile -t cxx_files < <(git ls-files -co --exclude-standard -- 'src/*' 'config/*' 'tests/*' 'tools/*' 'bench/*' |
  grep -E '\.(cpp|h|hpp|cc)$' || true)
if [ ${#cxx_files[@]} -gt 0 ]; then clang-format --dry-run --Werror "${cxx_files[@]}"; fi

stage "front end: unit tests"
(cd web && npx vitest run --passWithNoTests --reporter=default --reporter=json --outputFile.json="$reports/vitest-unit.json")

stage "native: unit tests"
# The native unit tests are small processes without a window: one per core.
ctest --test-dir "$build" -L unit -j "$cores" --output-on-failure --output-junit "$reports/ctest-unit.xml"

stage "native: window tests (Xvfb)"
# One at a time: each test starts a web engine of several processes, the sign-in tests share the
# stand-in service's fixed port, and the single-instance tests start further copies of the program.
xvfb-run -a -s "-screen 0 1600x1000x24" \
  ctest --test-dir "$build" -L window -j 1 --output-on-failure --output-junit "$reports/ctest-window.xml"

stage "front end: end-to-end tests (headless Chromium)"
(cd web && npx vitest run --config vitest.e2e.config.ts --passWithNoTests --reporter=default --reporter=json \
  --outputFile.json="$reports/vitest-e2e.json")

stage "summary"
node scripts/summary.mjs "$reports"
