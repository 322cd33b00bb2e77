#!/usr/bin/env bash
# Checks the names declared in src/ against the naming style of .clang-tidy (types in CamelCase,
# functions and methods in camelBack). Needs a configured and built build folder (default build/),
# for its compile_commands.json and the generated Qt sources.
#
#     scripts/check_names.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build}"
[ -f "$build/compile_commands.json" ] || {
  echo "check_names.sh: no $build/compile_commands.json; configure and build first" >&2
  exit 2
}
mapfile -t files < <(git ls-files 'src/*.cpp')
jobs="$(nproc)"
if ! printf '%s\0' "${files[@]}" | xargs -0 -P "$jobs" -n 8 clang-tidy -p "$build" --quiet \
  --header-filter="^$(pwd)/src/" >"$build/check_names.log" 2>/dev/null; then
  grep -E "warning:|error:" "$build/check_names.log" | sort -u >&2
  echo "check_names.sh: names that break the naming style (see above)" >&2
  exit 1
fi
echo "${#files[@]} sources of src/ follow the naming style"
