# Sourced: the environment every Wine run of the project has, in one place
# (the test runner, the prefix maker, the demo, the screenshots, and in the
# kit as wine/wine-env.sh its run.sh and make-prefix.sh): 32-bit Wine, its
# debug channels quiet and no .NET or Gecko installer unless the caller set
# them otherwise, and the Chinese locale when the system has it, so that
# GBK texts reach the profile functions and message boxes unchanged (ANSI
# code page 936). wine_locale is 1 when it has, 0 otherwise.
export WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
wine_locale=0
if locale -a 2>/dev/null | grep -qi '^zh_CN\.utf8$'; then
  export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
  wine_locale=1
fi
