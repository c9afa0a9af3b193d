#!/usr/bin/env python3
"""Copies C++ sources with their non-ASCII narrow string literals spelled as code page 936 escapes.

GCC compiles the system's sources with -fexec-charset=GBK, so a literal written "分页" holds the GBK
bytes D2 B3 B7 D6 in the program. Clang has no such option; the copies made here hold those very
bytes as hex escapes ("\\xB7\\xD6" "\\xD2\\xB3"), so clang builds code that behaves like GCC's and
can carry the fuzzers' coverage and sanitizer instrumentation. UTF-8 literals (u8"...") and the
other wide forms stay as written; comments are left alone.

Usage: gbk_literals.py SOURCE_ROOT OUTPUT_ROOT PATH... (files or folders, relative to SOURCE_ROOT)
Files whose copy would not change are rewritten only when missing, so timestamps stay useful.
When g++ is at hand, every converted run is compiled with GCC's own -fexec-charset=GBK and the
bytes compared, so the copies cannot drift from what GCC makes of the sources.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
PREFIX = re.compile(r"(u8|u|U|L)?(R)?$")


CONVERTED = {}  # non-ASCII run -> its GBK bytes, checked against GCC at the end


def escape_chunk(text):
    """A run of literal text as GBK escapes; the run is closed and reopened after the escapes so a
    following hex digit cannot join the last escape."""
    data = text.encode("gbk")
    CONVERTED[text] = data
    return "".join("\\x%02X" % byte for byte in data)


def check_against_gcc():
    """Compiles every converted run with GCC's own -fexec-charset=GBK and compares the bytes."""
    if not CONVERTED or shutil.which("g++") is None:
        return
    runs = sorted(CONVERTED)
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "runs.cpp")
        with open(source, "w", encoding="utf-8") as handle:
            handle.write("#include <cstdio>\n#include <cstring>\nconst char* runs[] = {\n")
            handle.writelines('"%s",\n' % run for run in runs)
            handle.write("};\nint main() { for (const char* r : runs) { for (std::size_t k = 0; k < std::strlen(r); ++k)"
                         " std::printf(\"%02X\", (unsigned char)r[k]); std::printf(\"\\n\"); } }\n")
        program = os.path.join(folder, "runs")
        subprocess.run(["g++", "-finput-charset=UTF-8", "-fexec-charset=GBK", source, "-o", program], check=True)
        lines = subprocess.run([program], check=True, capture_output=True, text=True).stdout.split()
    for run, line in zip(runs, lines):
        if bytes.fromhex(line) != CONVERTED[run]:
            sys.exit("gbk_literals.py: GCC spells %r as %s, not %s" % (run, line, CONVERTED[run].hex()))


def rewrite_literal(body, raw):
    """The text between the quotes of a narrow literal, with every non-ASCII run as escapes."""
    if all(ord(c) < 0x80 for c in body):
        return None
    if raw:
        raise ValueError("non-ASCII text in a raw literal")
    pieces = []
    run = []
    for c in body:
        if ord(c) >= 0x80:
            run.append(c)
            continue
        if run:
            pieces.append(escape_chunk("".join(run)) + '" "')
            run = []
        pieces.append(c)
    if run:
        pieces.append(escape_chunk("".join(run)))
    return "".join(pieces)


def _word_before(source, i):
    j = i
    while j > 0 and (source[j - 1].isalnum() or source[j - 1] == "_"):
        j -= 1
    return source[j:i]


def rewrite(source):
    out = []
    i = 0
    n = len(source)
    while i < n:
        c = source[i]
        if source.startswith("//", i):
            end = source.find("\n", i)
            end = n if end == -1 else end
            out.append(source[i:end])
            i = end
        elif source.startswith("/*", i):
            end = source.find("*/", i + 2)
            end = n if end == -1 else end + 2
            out.append(source[i:end])
            i = end
        elif c == "'" and i > 0 and source[i - 1].isalnum() and not PREFIX.match(_word_before(source, i)):
            out.append(c)  # a digit separator, as in 50'000
            i += 1
        elif c == '"' or c == "'":
            # The prefix letters just before the quote, if they form a literal prefix.
            j = i
            while j > 0 and (source[j - 1].isalnum() or source[j - 1] == "_"):
                j -= 1
            prefix = source[j:i]
            match = PREFIX.match(prefix) if prefix else None
            if prefix and not match:
                match = None
            encoding = match.group(1) if match else None
            raw = bool(match and match.group(2))
            if raw and c == '"':
                open_paren = source.index("(", i)
                delimiter = source[i + 1 : open_paren]
                close = source.index(")" + delimiter + '"', open_paren)
                body = source[open_paren + 1 : close]
                end = close + len(delimiter) + 2
                if encoding is None:
                    rewrite_literal(body, True)  # refuses non-ASCII
                out.append(source[i:end])
                i = end
                continue
            k = i + 1
            while k < n and source[k] != c:
                k += 2 if source[k] == "\\" else 1
            body = source[i + 1 : k]
            if encoding is None:
                if c == "'" and any(ord(ch) >= 0x80 for ch in body):
                    raise ValueError("non-ASCII character literal")
                replaced = rewrite_literal(body, False) if c == '"' else None
                if replaced is not None:
                    out.append('"' + replaced + '"')
                    i = k + 1
                    continue
            out.append(source[i : k + 1])
            i = k + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    source_root, output_root = sys.argv[1], sys.argv[2]
    files = []
    for path in sys.argv[3:]:
        full = os.path.join(source_root, path)
        if os.path.isdir(full):
            for name in sorted(os.listdir(full)):
                if name.endswith(SUFFIXES):
                    files.append(os.path.join(path, name))
        else:
            files.append(path)
    for path in files:
        with open(os.path.join(source_root, path), encoding="utf-8") as handle:
            original = handle.read()
        try:
            copy = rewrite(original)
        except ValueError as error:
            sys.exit("%s: %s" % (path, error))
        target = os.path.join(output_root, path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        if os.path.exists(target):
            with open(target, encoding="utf-8") as handle:
                if handle.read() == copy:
                    continue
        with open(target, "w", encoding="utf-8") as handle:
            handle.write(copy)
    check_against_gcc()


if __name__ == "__main__":
    main()
