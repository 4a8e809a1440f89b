#!/usr/bin/env bash
# Installs the Debian packages the build and its checks need when any of them is missing.
set -euo pipefail
need=(cmake ninja-build g++ clang libclang-rt-dev clang-format python3 pkg-config libgtest-dev libgmock-dev libbenchmark-dev libeigen3-dev libcairo2-dev fonts-dejavu-core)
missing=()
for p in "${need[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
