#!/usr/bin/env python3
"""Compiler launcher for clang builds of the engine.

The engine stores its narrow literals as CP932 bytes (-fexec-charset=CP932),
which clang does not support. For such a compile this launcher preprocesses
the source, rewrites every non-ASCII byte run inside narrow string and
character literals as CP932 octal escapes, and compiles the result with the
remaining flags. Other compiles run unchanged.
"""
import os
import subprocess
import sys
import tempfile

CHARSET_FLAG = "-fexec-charset=CP932"


def transcode(text: str) -> str:
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == '"' or c == "'":
            # A prefix (L, u, U, u8) makes a wide or UTF literal: keep it as it is.
            j = len(out) - 1
            prefix = ""
            while j >= 0 and (out[j].isalnum() or out[j] == "_"):
                prefix = out[j] + prefix
                j -= 1
            if c == "'" and prefix[:1].isdigit():
                # A digit separator (1'000): no literal starts here.
                out.append(c)
                i += 1
                continue
            if prefix not in ("L", "u", "U", "u8", "R", "LR", "uR", "UR", "u8R"):
                prefix = ""  # a keyword right before a narrow literal (return"x")
            raw = prefix.endswith("R")
            wide = prefix.rstrip("R") in ("L", "u", "U", "u8")
            if raw:
                # R"delim( ... )delim"
                k = text.index("(", i)
                delim = text[i + 1:k]
                end = text.index(")" + delim + '"', k)
                body = text[k + 1:end]
                out.append(text[i:k + 1])
                out.append(body)  # raw literals stay as they are
                out.append(")" + delim + '"')
                i = end + len(delim) + 2
                continue
            quote = c
            k = i + 1
            while k < n and text[k] != quote:
                if text[k] == "\\":
                    k += 1
                elif text[k] == "\n":
                    break
                k += 1
            if k >= n or text[k] != quote:
                # Not a literal after all (a digit separator): keep the text.
                out.append(c)
                i += 1
                continue
            body = text[i + 1:k]
            if not wide and not body.isascii():
                parts = []
                for ch in body:
                    if ord(ch) < 0x80:
                        parts.append(ch)
                    else:
                        parts.extend("\\%03o" % b for b in ch.encode("cp932"))
                body = "".join(parts)
            out.append(quote + body + quote)
            i = k + 1
            continue
        out.append(c)
        i += 1
    return "".join(out)


def main() -> int:
    args = sys.argv[1:]
    if CHARSET_FLAG not in args:
        return subprocess.call(args)
    args = [a for a in args if a != CHARSET_FLAG]
    try:
        src = args[args.index("-c") + 1]
        obj = args[args.index("-o") + 1]
    except (ValueError, IndexError):
        return subprocess.call(args)
    # Preprocess with everything but the output (the dependency file is written here).
    pre = [a for a in args]
    oi = pre.index("-o")
    del pre[oi:oi + 2]
    ci = pre.index("-c")
    pre[ci] = "-E"
    result = subprocess.run(pre + ["-MT", obj] if "-MT" not in pre else pre, stdout=subprocess.PIPE)
    if result.returncode != 0:
        return result.returncode
    text = transcode(result.stdout.decode("utf-8"))
    fd, path = tempfile.mkstemp(suffix=".ii", dir=os.path.dirname(os.path.abspath(obj)))
    try:
        with os.fdopen(fd, "w", encoding="utf-8") as f:
            f.write(text)
        comp = []
        skip = 0
        for a in args:
            if skip:
                skip -= 1
                continue
            if a in ("-MF", "-MT", "-MQ", "-I", "-isystem", "-include"):
                skip = 1
                continue
            if a in ("-MD", "-MMD") or a.startswith("-I") or a.startswith("-isystem"):
                continue
            comp.append(a)
        ci = comp.index("-c")
        comp[ci + 1] = path
        comp[ci:ci] = ["-x", "c++-cpp-output"]
        return subprocess.call(comp)
    finally:
        os.unlink(path)


if __name__ == "__main__":
    sys.exit(main())
