# The packet fuzz target's sources, relative to the source tree; sourced by
# scripts/test.d/fuzz.sh (the fuzzing build) and scripts/fuzz-coverage.sh
# (the coverage build), so both build the same target.
fuzz_sources=(
  receiver/packets/*.cpp
  receiver/delivery/*.cpp
  receiver/card/*.cpp
  receiver/tuner/tuner.cpp
  receiver/frame/state.cpp
  receiver/frame/entry.cpp
  platform/host/port_io_host.cpp
  platform/host/driver_host.cpp
  sim/broadcast/encoder.cpp
  tests/fuzz/packets_fuzz.cpp
)
# Per-call port budget of the fuzz builds: small, so that inputs reach it.
fuzz_defines=(-DVXL_CALL_PORT_BUDGET=100000)
