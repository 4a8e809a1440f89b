#!/usr/bin/env bash
# Installs the Debian packages the build and its checks need when any of them is missing.
set -euo pipefail
need=(cmake ninja-build g++ clang libclang-rt-dev clang-format python3 pkg-config libgtest-dev libgmock-dev libbenchmark-dev libeigen3-dev libcairo2-dev fonts-dejavu-core locales)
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
# A decimal-comma locale for the tests of locale-independent number reading
# (they build it themselves when it is missing, more slowly).
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo -n"
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "de_DE.UTF-8 not generated; the locale tests build it themselves"
fi
