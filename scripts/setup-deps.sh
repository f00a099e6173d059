#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need and
# this machine lacks; generates the Chinese locale Wine runs under. Does
# nothing when all is there already. With package names, installs just those
# when missing (the benchmarks' own needs).
#
#   scripts/setup-deps.sh [PACKAGE...]
set -euo pipefail

packages=(cmake ninja-build g++ libgtest-dev googletest libbenchmark-dev clang libclang-rt-14-dev llvm valgrind
          g++-mingw-w64-i686 g++-mingw-w64-i686-win32 wine wine32:i386 xvfb xauth fonts-wqy-zenhei locales imagemagick x11-apps
          fonts-wine fonts-arphic-gbsn00lp fonts-arphic-uming
          xdotool zip unzip make procps fontconfig python3 llvm lld clang-tools-14 g++-multilib fp-compiler
          fpc-source-3.2.2 qemu-user libmosquitto-dev mosquitto mosquitto-clients)
only=$#
[ $# = 0 ] || packages=("$@")

missing=()
for p in "${packages[@]}"; do
  # (a package installed for two architectures answers twice)
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -qx "install ok installed" || missing+=("$p")
done

sudo=""
[ "$(id -u)" = 0 ] || sudo="sudo"

if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
  fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

[ "$only" = 0 ] || exit 0
if ! locale -a 2>/dev/null | grep -qi '^zh_CN\.utf8$'; then
  $sudo localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
fi
