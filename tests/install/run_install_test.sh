#!/usr/bin/env bash
# Usage: run_install_test.sh <build dir> <consumer source dir> <scratch dir>
#                            <README>
set -euo pipefail
build=$1 consumer=$2 scratch=$3 readme=$4
rm -rf "$scratch"
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

# The README's example, as an application would paste it, plus one call of
# it so that the link resolves every operation it uses.
snippet=$scratch/readme_example.cc
mkdir -p "$scratch"
awk '/<!-- tests\/install compiles the next block/ {found = 1; next}
     found && /^```cpp$/ {copy = 1; next}
     copy && /^```$/ {exit}
     copy {print}' "$readme" > "$snippet"
if [ ! -s "$snippet" ]; then
  echo "install test: no example block in $readme" >&2
  exit 1
fi
cat >> "$snippet" <<'CODE'

void RunReadmeExample() {
  MyRoom room;
  room.Start(0);
  room.Stop();
}
CODE

cmake -S "$consumer" -B "$scratch/cmake-build" -G Ninja \
  -DCMAKE_PREFIX_PATH="$prefix" -DREADME_EXAMPLE="$snippet" >/dev/null
cmake --build "$scratch/cmake-build" >/dev/null
LD_LIBRARY_PATH=$prefix/lib "$scratch/cmake-build/zvrtc_consumer"

flags=$(PKG_CONFIG_PATH=$prefix/lib/pkgconfig pkg-config --cflags --libs ZVRTCStreaming)
# shellcheck disable=SC2086
c++ -std=c++17 -Wall -Wextra -Wnon-virtual-dtor -Werror "$consumer/main.cc" \
  "$snippet" -o "$scratch/pkgconfig-consumer" $flags
LD_LIBRARY_PATH=$prefix/lib "$scratch/pkgconfig-consumer"
echo "install test: find_package and pkg-config consumers ran"
