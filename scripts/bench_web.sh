#!/usr/bin/env bash
# The web benchmark: installs its load tool and nginx (only here, not in
# install-deps), builds, and runs bench_web [seconds per measurement].
set -euo pipefail
cd "$(dirname "$0")/.."
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
if ! command -v wrk >/dev/null 2>&1 || ! { command -v nginx >/dev/null 2>&1 || [ -x /usr/sbin/nginx ]; }; then
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends wrk nginx-light
fi
./scripts/build.sh
./build/bench/bench_web "$@"
