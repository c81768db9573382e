#!/usr/bin/env python3
"""Writes the inputs of the differential check into a folder, always the same
for the same arguments:

  generated/   a DBC and an NCF file of bench/generate.py;
  mutated/     windows of the seed files with bytes flipped, deleted, doubled
               and inserted from a dictionary of the lexers' corners;
  numbers/     the first 60 kB of seed files, whose numbers are replaced by numbers of every form
               (long, signed, out of range, exponents, hexadecimal), so that
               each conversion of both parsers meets them;
  random/      short texts of the bytes the lexers care about.

  inputs.py OUT_DIR SEED_FILE... [--count N]
"""

from __future__ import annotations

import argparse
import os
import random
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "bench"))

import generate  # noqa: E402

DICTIONARY = [
    b'"', b"\\", b'\\"', b"\\\\", b"/*", b"*/", b"//", b"/", b"\n", b"\r\n", b"\r", b"\t", b" ", b"\0", b"\x0b",
    b"\x0c", b"\xff", b"\xe9", b"\x80", b"\xef\xbb\xbf", b"e", b"E", b"e+", b"e-", b"E-0", b".", b"-", b"+", b"0x",
    b"0X", b"0", b"007", b"9" * 25, b"1e400", b"-1e400", b"1e-400", b"1e-310", b"2.2250738585072014e-308",
    b"4.9e-324", b"1.7976931348623157e308", b"18446744073709551615", b"18446744073709551616",
    b"9223372036854775807", b"9223372036854775808", b"-9223372036854775808", b"-9223372036854775809",
    b"2147483647", b"2147483648", b"-2147483648", b"-2147483649", b"0xFFFFFFFF", b"0x7FFFFFFF", b"0x" + b"F" * 20,
    b"0x0000000000000000001", b"9007199254740993", b"0.1", b"1e5.5", b"1.2.3", b"1e5e3", b".5", b"5.", b"-.5",
    b"BO_", b"SG_", b"CM_", b"BA_DEF_DEF_REL_", b"VERSION", b"node", b"node_capability_file", b"free_text",
    b"signals", b"encoding", b"{", b"}", b";", b":", b"=", b"|", b"@", b"[", b"]", b"(", b")", b",",
]

NUMBER = re.compile(rb"(?<![A-Za-z0-9_.])[-+]?(?:0[xX][0-9a-fA-F]+|[0-9]*\.?[0-9]+(?:[eE][-+]?[0-9]+)?)")


def random_number(rng: random.Random) -> bytes:
    form = rng.randrange(8)
    sign = rng.choice([b"", b"", b"-", b"+"])
    if form >= 6:  # the usual short forms, and mantissas around 2^53, with exponents around +-22
        digits = str(rng.choice([rng.randrange(0, 10**rng.randrange(1, 8)), 2**53 + rng.randrange(-3, 4)]))
        cut = rng.randrange(len(digits) + 1)
        text = sign + (digits[:cut] + "." + digits[cut:] if form == 7 else digits).encode()
        if rng.random() < 0.5:
            text += rng.choice([b"e", b"E-", b"e+"]) + str(rng.randrange(0, 40)).encode()
        return text if text.strip(b"+-.") else text + b"1"
    if form == 0:
        return b"0x" + "".join(rng.choice("0123456789abcdefABCDEF") for _ in range(rng.randrange(0, 22))).encode()
    if form == 1:  # integers around the edges of 15, 16, 19, 20 digits and of 2^31, 2^53, 2^63, 2^64
        edge = rng.choice([2**31, 2**53, 2**63, 2**64, 10**15, 10**16, 10**19, 10**22])
        return sign + str(edge + rng.randrange(-3, 4)).encode()
    digits = "".join(rng.choice("0123456789") for _ in range(rng.randrange(0, 24)))
    fraction = "".join(rng.choice("0123456789") for _ in range(rng.randrange(0, 24)))
    zeros = "0" * rng.choice([0, 0, 1, 5, 20])
    text = sign + (zeros + digits).encode()
    if form >= 3 or not digits:
        text += b"." + fraction.encode()
    if form >= 4:
        text += rng.choice([b"e", b"E"]) + rng.choice([b"", b"+", b"-"])
        text += str(rng.choice([rng.randrange(0, 30), rng.randrange(0, 400), rng.randrange(290, 330)])).encode()
        if rng.random() < 0.2:
            text += rng.choice([b".5", b"e3", b".", b"e"])
    if not text.strip(b"+-."):
        text += b"1"
    return text


def mutate(rng: random.Random, data: bytes) -> bytes:
    start = rng.randrange(len(data)) if data else 0
    out = bytearray(data[start:start + rng.randrange(1, 4096)])
    for _ in range(rng.randrange(1, 12)):
        op = rng.randrange(5)
        at = rng.randrange(len(out) + 1)
        if op == 0 and out:
            out[min(at, len(out) - 1)] = rng.randrange(256)
        elif op == 1:
            out[at:at] = rng.choice(DICTIONARY)
        elif op == 2:
            del out[at:at + rng.randrange(1, 16)]
        elif op == 3:
            out[at:at] = out[at:at + rng.randrange(1, 64)]
        else:
            del out[at:]
            out += rng.choice(DICTIONARY)
    return bytes(out)


def random_text(rng: random.Random) -> bytes:
    alphabet = [b" ", b"\n", b"\r", b"\t", b'"', b"\\", b"/", b"*", b"0", b"1", b"9", b"x", b"e", b"E", b".", b"-",
                b"+", b"a", b"_", b"A", b"\xe9", b"\0", b";", b":"]
    return b"".join(rng.choice(alphabet + DICTIONARY) for _ in range(rng.randrange(0, 80)))


def write(path: str, data: bytes) -> None:
    with open(path, "wb") as f:
        f.write(data)


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("seeds", nargs="+")
    parser.add_argument("--count", type=int, default=2000, help="files of each random kind")
    args = parser.parse_args()
    rng = random.Random(20240615)
    seeds = []
    for path in sorted(args.seeds):
        with open(path, "rb") as f:
            seeds.append(f.read())
    for folder in ("generated", "mutated", "numbers", "random"):
        os.makedirs(os.path.join(args.out, folder), exist_ok=True)
    for kind in ("dbc", "ncf"):
        generate.write(kind, 2 * generate.MB, os.path.join(args.out, "generated", f"big.{kind}"))
    for i in range(args.count):
        write(os.path.join(args.out, "mutated", f"{i:05}"), mutate(rng, rng.choice(seeds)))
        write(os.path.join(args.out, "random", f"{i:05}"), random_text(rng))
    for i in range(args.count // 10):
        seed = rng.choice(seeds)
        window = seed[:60000]  # from the start, so that an NCF file keeps its header
        write(os.path.join(args.out, "numbers", f"{i:05}"), NUMBER.sub(lambda _: random_number(rng), window))
    return 0


if __name__ == "__main__":
    sys.exit(main())
