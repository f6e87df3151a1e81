#!/usr/bin/env bash
# Usage: run_install_test.sh <build dir> <consumer source dir> <scratch dir>
set -euo pipefail
build=$1 consumer=$2 scratch=$3
rm -rf "$scratch"
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

cmake -S "$consumer" -B "$scratch/cmake-build" -G Ninja \
  -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$scratch/cmake-build" >/dev/null
LD_LIBRARY_PATH=$prefix/lib "$scratch/cmake-build/zvrtc_consumer"

flags=$(PKG_CONFIG_PATH=$prefix/lib/pkgconfig pkg-config --cflags --libs ZVRTCStreaming)
# shellcheck disable=SC2086
c++ -std=c++17 -Wall -Wextra -Wnon-virtual-dtor -Werror "$consumer/main.cc" \
  -o "$scratch/pkgconfig-consumer" $flags
LD_LIBRARY_PATH=$prefix/lib "$scratch/pkgconfig-consumer"
echo "install test: find_package and pkg-config consumers ran"
