#!/usr/bin/env bash
# The packet path's digest test, the check value's own test and the
# decoding's comparison with the C++ one on the 32-bit build compiled as the shipped
# code is (scripts/build-shipped-core.sh); the host suite runs the same test
# as bench.packets_digest.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
scripts/build-shipped-core.sh >/dev/null
build/shipped-core/crc_check
build/shipped-core/decode_check
build/shipped-core/packets_digest
