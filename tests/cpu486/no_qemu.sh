#!/usr/bin/env bash
# Stands in for qemu-i386 where the build found none.
echo "qemu-i386 not found: scripts/setup-deps.sh installs qemu-user" >&2
exit 1
