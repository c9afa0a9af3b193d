#!/usr/bin/env bash
# Builds the picture decoder fuzzer (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) and runs it.
# The decoders hold no code page 936 literals, so clang compiles them all with coverage. The corpus starts
# from the form's own pictures when BUILD_DIR has drawn them.
#
# Usage: fuzz/picture_fuzz.sh BUILD_DIR [libFuzzer options, e.g. -max_total_time=300]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
shift

out="$build/fuzz"
mkdir -p "$out/picture_corpus"
if [ -d "$build/generated/form_pictures" ]; then
  cp -n "$build"/generated/form_pictures/{placeholder.png,window_background.jpg} "$out/picture_corpus/" 2>/dev/null || true
fi
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -I"$root" \
  "$root/fuzz/picture_decode_fuzz.cpp" "$root"/platform/picture/*.cpp \
  -lpng -ljpeg -lgif -lz -o "$out/picture_decode_fuzz"
exec "$out/picture_decode_fuzz" -dict="$root/fuzz/picture.dict" -max_len=20000 -rss_limit_mb=2048 "$@" "$out/picture_corpus"
