#!/usr/bin/env bash
# How well brennic-cli tells GBK, GB18030 and Big5 files apart, on Chinese text no one here
# wrote: Debian's Chinese manual pages (manpages-zh: zh_CN and zh_TW) and the Debian
# Reference (debian-reference-zh-cn, -zh-tw). Each document is saved whole and cut into
# pieces of 50, 200 and 1,000 characters (up to three pieces per length, spread over it), in
# four ways: simplified text in GBK; the same with an emoji every ~80 characters in GB18030;
# the traditional documents in Big5; the simplified documents turned traditional by OpenCC
# (s2tw) in Big5. A piece that the encoding cannot write, or that holds no byte past ASCII (no
# verdict to give), is not saved; the counts say how many.
#
# Each file's verdict is what `brennic-cli -n --to-encoding utf-8 --list` prints for it:
# right (GBK or GB18030 for the first two, Big5 for the others), uncertain ("GBK?", left
# for the user's word), or wrong. uchardet and ICU's detector (where installed) are asked
# the same files; they have no "uncertain".
#
#   bash bench/verdicts.sh [WORKDIR]   (default: build/bench/verdicts)
# Needs: manpages-zh debian-reference-zh-cn debian-reference-zh-tw opencc; for the
# comparison uchardet and libicu-dev.
set -euo pipefail
cd "$(dirname "$0")/.."
work=${1:-build/bench/verdicts}
cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
cli=$PWD/build/bench/bin/brennic-cli
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)

python3 - "$work" <<'PY'
import glob, gzip, os, random, subprocess, sys
work = sys.argv[1]
rng = random.Random(5)

def documents(language):
    man = sorted(glob.glob("/usr/share/man/%s/man*/*.gz" % language))
    for path in man:
        with gzip.open(path, "rb") as f:
            text = f.read().decode("utf-8", "replace")
        yield "man-" + os.path.basename(os.path.dirname(path))[3:] + "-" + os.path.basename(path)[:-3], text
    web = "zh-cn" if language == "zh_CN" else "zh-tw"
    for path in sorted(glob.glob("/usr/share/debian-reference/*.%s.html" % web)):
        with open(path, encoding="utf-8") as f:
            yield "ref-" + os.path.basename(path).split(".")[0], f.read()

def pieces(text):
    yield "whole", [text]
    for length in (50, 200, 1000):
        if len(text) <= length:
            continue
        room = len(text) - length
        starts = sorted({room * k // 3 for k in range(3)})
        yield str(length), [text[s:s + length] for s in starts]

def with_emoji(text):
    out = []
    for i, ch in enumerate(text):
        out.append(ch)
        if i % 80 == 79:
            out.append(rng.choice("😀🎉👍🚀🌏💡"))
    return "".join(out)

def to_traditional(texts):
    # One OpenCC call for all of them: the texts joined by a separator it leaves alone.
    sep = "\n\x1e\x1e\n"
    joined = sep.join(texts)
    done = subprocess.run(["opencc", "-c", "s2tw.json"], input=joined.encode("utf-8"),
                          capture_output=True, check=True).stdout.decode("utf-8")
    out = done.split(sep)
    assert len(out) == len(texts)
    return out

counts = {}
def save(kind, name, length, index, text, encoding):
    key = (kind, length)
    c = counts.setdefault(key, [0, 0, 0])
    try:
        data = text.encode(encoding)
    except UnicodeEncodeError:
        c[1] += 1
        return
    if max(data, default=0) < 0x80:
        c[2] += 1
        return
    folder = os.path.join(work, kind, length)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "%s-%d.txt" % (name, index)), "wb") as f:
        f.write(data)
    c[0] += 1

simplified = list(documents("zh_CN"))
traditional_texts = to_traditional([t for _, t in simplified])
for (name, text), trad in zip(simplified, traditional_texts):
    for length, cut in pieces(text):
        for i, piece in enumerate(cut):
            save("gbk", name, length, i, piece, "gbk")
            save("gb18030", name, length, i, with_emoji(piece), "gb18030")
    for length, cut in pieces(trad):
        for i, piece in enumerate(cut):
            save("big5-opencc", name, length, i, piece, "big5")
for name, text in documents("zh_TW"):
    for length, cut in pieces(text):
        for i, piece in enumerate(cut):
            save("big5", name, length, i, piece, "big5")
with open(os.path.join(work, "saved.txt"), "w") as f:
    for (kind, length), (saved, unwritable, ascii) in sorted(counts.items()):
        f.write("%s %s %d %d %d\n" % (kind, length, saved, unwritable, ascii))
PY

for kind in gbk gb18030 big5 big5-opencc; do
  "$cli" -n -q --to-encoding utf-8 --list "$work/$kind" '*.txt' >"$work/$kind.brennic" 2>&1 || true
  if command -v uchardet >/dev/null; then
    find "$work/$kind" -name '*.txt' -print0 | xargs -0 uchardet >"$work/$kind.uchardet"
  fi
done
if pkg-config --exists icu-i18n 2>/dev/null; then
  g++ -O2 -o "$work/icu_detect" bench/icu_detect.cpp $(pkg-config --cflags --libs icu-uc icu-i18n)
  for kind in gbk gb18030 big5 big5-opencc; do
    find "$work/$kind" -name '*.txt' | "$work/icu_detect" >"$work/$kind.icu"
  done
fi

python3 - "$work" <<'PY'
import collections, os, sys
work = sys.argv[1]
lengths = ["50", "200", "1000", "whole"]
family = {"gbk": "gbk", "gb18030": "gbk", "big5": "big5", "big5-opencc": "big5"}

def tally(kind, verdicts):
    # verdicts: path -> "gbk" | "big5" | "uncertain" | other
    rows = {}
    for length in lengths:
        folder = os.path.join(work, kind, length)
        if not os.path.isdir(folder):
            continue
        files = [os.path.join(folder, n) for n in os.listdir(folder)]
        c = collections.Counter()
        for path in files:
            v = verdicts.get(path, "UTF-8")
            c["right" if v == family[kind] else "uncertain" if v == "uncertain" else "wrong"] += 1
        rows[length] = (len(files), c)
    return rows

def brennic(kind):
    out = {}
    for line in open(os.path.join(work, kind + ".brennic"), encoding="utf-8", errors="replace"):
        parts = line.rstrip("\n").split("\t")
        if len(parts) == 3 and parts[0] == "converted":
            source = parts[1].split(" ")[0]
            out[os.path.abspath(parts[2])] = {"GBK": "gbk", "GB18030": "gbk", "Big5": "big5"}.get(source, source)
        elif len(parts) == 3 and parts[0] == "left":
            out[os.path.abspath(parts[2])] = "uncertain" if parts[1] == "GBK?" else "big5-left"
    return out

def uchardet(kind):
    out = {}
    path = os.path.join(work, kind + ".uchardet")
    if not os.path.exists(path):
        return None
    for line in open(path, encoding="utf-8", errors="replace"):
        name, _, guess = line.rstrip("\n").rpartition(": ")
        g = guess.upper()
        out[name] = "gbk" if g in ("GB18030", "GBK", "GB2312", "HZ-GB-2312") else "big5" if g == "BIG5" else g
    return out

def icu(kind):
    out = {}
    path = os.path.join(work, kind + ".icu")
    if not os.path.exists(path):
        return None
    for line in open(path, encoding="utf-8", errors="replace"):
        name, confidence, file = line.rstrip("\n").split("\t", 2)
        g = name.upper()
        out[file] = "gbk" if g in ("GB18030", "GBK", "GB2312") else "big5" if g == "BIG5" else g
    return out

saved = {}
for line in open(os.path.join(work, "saved.txt")):
    kind, length, s, unwritable, ascii = line.split()
    saved[(kind, length)] = (int(unwritable), int(ascii))

print("| files | length | n | brennic right | uncertain | wrong | uchardet right / wrong | ICU right / wrong |")
print("|---|---|---|---|---|---|---|---|")
for kind in ["gbk", "gb18030", "big5", "big5-opencc"]:
    ours = tally(kind, {k: v for k, v in brennic(kind).items()})
    u = uchardet(kind)
    i = icu(kind)
    uc = tally(kind, u) if u is not None else None
    ic = tally(kind, i) if i is not None else None
    for length in lengths:
        if length not in ours:
            continue
        n, c = ours[length]
        def pct(x):
            return "%.1f%%" % (100.0 * x / n) if n else "-"
        lib = lambda t: "%s / %s" % (pct(t[length][1]["right"]), pct(t[length][1]["wrong"] + t[length][1]["uncertain"])) if t else "-"
        print("| %s | %s | %d | %s | %s | %s (%d) | %s | %s |" % (
            kind, length, n, pct(c["right"]), pct(c["uncertain"]), pct(c["wrong"]), c["wrong"], lib(uc), lib(ic)))
print()
print("not saved (the encoding cannot write a character / nothing past ASCII):")
for (kind, length), (unwritable, ascii) in sorted(saved.items()):
    print("  %s %s: %d / %d" % (kind, length, unwritable, ascii))
wrong = []
for kind in ["gbk", "gb18030", "big5", "big5-opencc"]:
    told = brennic(kind)
    for length in lengths:
        folder = os.path.join(work, kind, length)
        for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
            path = os.path.join(folder, name)
            # Not named at all: its bytes are UTF-8 too, so nothing was converted.
            v = told.get(path, "UTF-8")
            if v not in (family[kind], "uncertain"):
                wrong.append((kind, v, path))
print("\njudged wrong by brennic-cli: %d" % len(wrong))
for w in wrong[:30]:
    print("  %s read as %s: %s" % w)
PY
