#!/usr/bin/env bash
# Builds the catalogue parse fuzzer and runs it.
# The system's sources need GCC (their literals are compiled to code page 936 with
# -fexec-charset=GBK, which clang lacks), so the libraries come from a GCC build directory. The
# driver and the regular-expression helper (plain ASCII, and where the engine's matcher is
# instantiated) are compiled by clang with libFuzzer's coverage and AddressSanitizer; linked
# first, the helper replaces the library's copy. The dictionary holds the patterns' literals.
#
# Usage: fuzz/catalogue_fuzz.sh BUILD_DIR [libFuzzer options, e.g. -max_total_time=300]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
shift

ninja -C "$build" zorvane_catalogue
out="$build/fuzz"
mkdir -p "$out/corpus"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address -I"$root" -I"$build/generated" \
  "$root/fuzz/catalogue_parse_fuzz.cpp" "$root/catalogue/regex_scan.cpp" \
  "$build/libzorvane_catalogue.a" "$build/libzorvane_net.a" \
  "$build/libzorvane_platform_inet.a" "$build/libzorvane_platform_codepage.a" \
  -lboost_regex -lcurl -lpthread -o "$out/catalogue_parse_fuzz"
exec "$out/catalogue_parse_fuzz" -dict="$root/fuzz/catalogue.dict" -max_len=4096 "$@" "$out/corpus"
