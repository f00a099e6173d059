#!/usr/bin/env bash
# The capture tools as a release build, build/capture-release: without
# sanitizers (whose shadow memory would not fit the capture step's 60 MB
# address-space limit), the C++ runtime linked in and the C library the
# system's, as the kit's Linux vxlcap-info ships. One definition for the
# kit (scripts/package.sh) and the capture step (scripts/test.d/capture.sh):
# configured with one set of flags, a second caller finds it built.
#
#   scripts/capture-release.sh    builds vxlcap-info and replay_count
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
cmake -S . -B build/capture-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVXL_SANITIZE=OFF \
  -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc "-DCMAKE_EXE_LINKER_FLAGS=-static-libstdc++ -static-libgcc" >/dev/null
cmake --build build/capture-release --target vxlcap-info replay_count -j 4 >/dev/null
