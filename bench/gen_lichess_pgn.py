#!/usr/bin/env python3
"""Writes a seeded, Lichess-style PGN file for reader benchmarks.

The moves are plausible SAN tokens, not legal games: the reader benchmark only measures
syntax. Usage: gen_lichess_pgn.py OUT_PATH SIZE_MB [SEED]
"""
import random
import sys

FILES = "abcdefgh"
PIECES = ["N", "B", "R", "Q", "K"]
NAMES = ["DrNykterstein", "penguingim1", "Zhigalko_Sergei", "nihalsarin2004", "Msb2", "Arka50",
         "muisback", "Alexander_Zubov", "RebeccaHarris", "Fins", "Kastorcito", "Ogrilla", "kingscrusher-yt"]
OPENINGS = [("B01", "Scandinavian Defense"), ("C50", "Italian Game"), ("A45", "Indian Game"),
            ("B20", "Sicilian Defense"), ("D02", "Queen's Pawn Game: London System"),
            ("C00", "French Defense: Normal Variation"), ("A00", "Van't Kruijs Opening")]
CONTROLS = ["60+0", "180+0", "180+2", "300+0", "300+3", "600+0", "900+10", "1800+0"]


def san(rng):
    r = rng.random()
    sq = rng.choice(FILES) + str(rng.randint(1, 8))
    if r < 0.35:
        tok = sq
    elif r < 0.45:
        tok = rng.choice(FILES) + "x" + sq
    elif r < 0.92:
        tok = rng.choice(PIECES) + ("x" if rng.random() < 0.3 else "") + sq
    elif r < 0.96:
        tok = "O-O" if rng.random() < 0.8 else "O-O-O"
    else:
        tok = rng.choice(FILES) + "8=Q"
    if rng.random() < 0.08:
        tok += "+"
    return tok


def clock(seconds):
    return "%d:%02d:%02d" % (seconds // 3600, seconds // 60 % 60, seconds % 60)


def game(rng, n):
    eco, opening = rng.choice(OPENINGS)
    control = rng.choice(CONTROLS)
    base = int(control.split("+")[0])
    result = rng.choice(["1-0", "0-1", "1/2-1/2"])
    white, black = rng.sample(NAMES, 2)
    lines = [
        '[Event "Rated %s game"]' % ("Blitz" if base < 480 else "Rapid"),
        '[Site "https://lichess.org/%08x"]' % rng.getrandbits(32),
        '[Date "2024.%02d.%02d"]' % (rng.randint(1, 12), rng.randint(1, 28)),
        '[Round "-"]',
        '[White "%s"]' % white,
        '[Black "%s"]' % black,
        '[Result "%s"]' % result,
        '[UTCDate "2024.%02d.%02d"]' % (rng.randint(1, 12), rng.randint(1, 28)),
        '[UTCTime "%02d:%02d:%02d"]' % (rng.randint(0, 23), rng.randint(0, 59), rng.randint(0, 59)),
        '[WhiteElo "%d"]' % rng.randint(800, 3000),
        '[BlackElo "%d"]' % rng.randint(800, 3000),
        '[WhiteRatingDiff "%+d"]' % rng.randint(-9, 9),
        '[BlackRatingDiff "%+d"]' % rng.randint(-9, 9),
        '[ECO "%s"]' % eco,
        '[Opening "%s"]' % opening,
        '[TimeControl "%s"]' % control,
        '[Termination "%s"]' % rng.choice(["Normal", "Time forfeit"]),
    ]
    plies = rng.randint(10, 120)
    with_clock = rng.random() < 0.8
    with_eval = with_clock and rng.random() < 0.15
    parts = []
    left = [base, base]
    for ply in range(plies):
        if ply % 2 == 0:
            parts.append("%d." % (ply // 2 + 1))
        elif with_clock:
            parts.append("%d..." % (ply // 2 + 1))
        parts.append(san(rng))
        if with_clock:
            left[ply % 2] = max(0, left[ply % 2] - rng.randint(0, 12))
            if with_eval:
                parts.append("{ [%%eval %.2f] [%%clk %s] }" % (rng.uniform(-3, 3), clock(left[ply % 2])))
            else:
                parts.append("{ [%%clk %s] }" % clock(left[ply % 2]))
    parts.append(result)
    return "\n".join(lines) + "\n\n" + " ".join(parts) + "\n\n"


def main():
    out, size_mb = sys.argv[1], float(sys.argv[2])
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    target = int(size_mb * 1024 * 1024)
    written = 0
    n = 0
    with open(out, "w", encoding="utf-8", newline="\n") as f:
        while written < target:
            text = game(rng, n)
            f.write(text)
            written += len(text)
            n += 1
    print("%s: %d games, %d bytes" % (out, n, written))


if __name__ == "__main__":
    main()
