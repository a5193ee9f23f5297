#!/usr/bin/env bash
# Entry point for a fresh machine: `./build.sh run` or `./build.sh test`. Brings make itself
# on Debian/Ubuntu when it is missing; the Makefile installs everything else it needs.
set -euo pipefail
cd "$(dirname "$0")"

if ! command -v make >/dev/null 2>&1; then
  if command -v apt-get >/dev/null 2>&1; then
    sudo=""
    [ "$(id -u)" = 0 ] || sudo="sudo"
    echo "Installing make (apt-get)..."
    # A fresh system may have no package lists yet.
    $sudo apt-get update -qq || true
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends make
  else
    echo "make is needed: install it with your system's package manager, then run: make ${1:-run}" >&2
    exit 1
  fi
fi
exec make "${@:-run}"
