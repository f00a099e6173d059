#!/usr/bin/env bash
# `link` for the kit's Makefile.msc: lld-link, finding the stand-ins for the
# C runtime and the system import libraries in VXL_MSVC_LIB.
# make exports LINK, which link (and lld-link) would read as more arguments.
unset LINK CL
exec lld-link "/libpath:${VXL_MSVC_LIB:?}" "$@"
