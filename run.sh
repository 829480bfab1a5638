#!/usr/bin/env bash
# Installs what is missing, builds the console and starts it.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
cmake -S . -B build/run -DCMAKE_BUILD_TYPE=Release -DVANTRELO_TESTS=OFF -DVANTRELO_BENCH=OFF >/dev/null
cmake --build build/run -j"$(nproc)"
exec build/run/app/vantrelo "$@"
