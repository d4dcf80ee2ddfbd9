# The generated corpora of the benchmarks, made once in $work, and the two helpers every
# benchmark times with (sourced by all of them): 20,000 small files, 512 MiB and 64 MiB of ASCII words with needle,
# 256 MiB of Chinese text in GBK and in UTF-8 with 旧公司 about once per KB (and in Big5, traditional, with 舊公司), and 512 MiB of
# words where gamma and lorem come every few words and needle about once per KB.
make_corpora() {
  python3 - "$work" <<'PY'
import os, random, sys
work = sys.argv[1]
random.seed(1)
line = b"the quick brown fox jumps over the lazy dog 0123456789 "
def filler(n):
    reps = n // len(line) + 1
    return (line * reps)[:n]
# 1: 20,000 small files (about 4 KB each) in 400 folders, a match every ~1 KB.
small = os.path.join(work, "small.pristine")
if not os.path.isdir(small):
    for d in range(400):
        folder = os.path.join(small, "d%03d" % (d // 20), "s%03d" % d)
        os.makedirs(folder, exist_ok=True)
        for f in range(50):
            body = b"".join(filler(random.randint(900, 1100)) + b"needle" for _ in range(4))
            with open(os.path.join(folder, "f%02d.txt" % f), "wb") as out:
                out.write(body)
# 2: one 512 MB file with a match every ~1 KB.   3: one 64 MB file with a match every 16 bytes.
for name, size, spacing in (("big", 512 << 20, 1024), ("dense", 64 << 20, 16)):
    folder = os.path.join(work, name + ".pristine")
    if os.path.isdir(folder):
        continue
    os.makedirs(folder)
    chunk = filler(spacing - 6) + b"needle"
    block = chunk * ((1 << 20) // len(chunk) + 1)
    with open(os.path.join(folder, "data.txt"), "wb") as out:
        written = 0
        while written < size:
            piece = block[: min(len(block), size - written)]
            out.write(piece)
            written += len(piece)
# 6: 512 MiB of words: gamma and lorem every few words, needle about once per KB.
folder = os.path.join(work, "words.pristine")
if not os.path.isdir(folder):
    os.makedirs(folder)
    rng = random.Random(3)
    vocabulary = ["the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "alpha",
                  "beta", "delta", "ipsum", "dolor", "sit", "amet", "gamma", "lorem"]
    words, length = [], 0
    while length < (1 << 20):
        word = "needle" if rng.random() < 1 / 170 else rng.choice(vocabulary)
        words.append(word)
        length += len(word) + 1
    block = (" ".join(words) + "\n").encode()
    with open(os.path.join(folder, "data.txt"), "wb") as out:
        for _ in range((512 << 20) // len(block)):
            out.write(block)
# 4, 5 and 7: 256 MiB of Chinese text, GBK and UTF-8, 旧公司 about once per KB; Big5, 舊公司.
chars = ("的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子说产种面而方后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机当使点从业本去把性好应开它合还因由其些然前外天政四日那社义事平形相全表间样与关各重新线内数正心反你明看原又么利比或但质气第向道命此变条只没结解问意建月公无系军很情者最立代想已通并提直题党程展五果料象员革位入常文总次品式活设及管特件长求老头基资边流路级少图山统接知较将组见计别她手角期根论运农指几九区强放决西被干做必战先回则任取据处队南给色光门即保治北造百规热领七海口东导器压志世金增争济阶油思术极交受联什认六共权收证改清己美再采转更单风切打白教速花带安场身车例真务具万每目至达走积示议声报斗完类八离华名确才科张信马节话米整空元况今集温传土许步群广石记需段研界拉林律叫且究观越织装影算低持音众书布复容儿须际商非验连断深难近矿千周委素技备半办青省列习响约支般史感劳便团往酸历市克何除消构府称太准精值号率族维划选标写存候毛亲快效斯院查江型眼王按格养易置派层片始却专状育厂京识适属圆包火住调满县局照参红细引听该铁价严")
# The same characters in their traditional forms (OpenCC's s2tw), for Big5.
traditional = ("的一是在不了有和人這中大為上個國我以要他時來用們生到作地於出就分對成會可主發年動同工也能下過子說產種面而方後多定行學法所民得經十三之進著等部度家電力裡如水化高自二理起小物現實加量都兩體制機當使點從業本去把性好應開它合還因由其些然前外天政四日那社義事平形相全表間樣與關各重新線內數正心反你明看原又麼利比或但質氣第向道命此變條只沒結解問意建月公無系軍很情者最立代想已通並提直題黨程展五果料象員革位入常文總次品式活設及管特件長求老頭基資邊流路級少圖山統接知較將組見計別她手角期根論運農指幾九區強放決西被幹做必戰先回則任取據處隊南給色光門即保治北造百規熱領七海口東導器壓志世金增爭濟階油思術極交受聯什認六共權收證改清己美再採轉更單風切打白教速花帶安場身車例真務具萬每目至達走積示議聲報鬥完類八離華名確才科張信馬節話米整空元況今集溫傳土許步群廣石記需段研界拉林律叫且究觀越織裝影算低持音眾書布覆容兒須際商非驗連斷深難近礦千周委素技備半辦青省列習響約支般史感勞便團往酸歷市克何除消構府稱太準精值號率族維劃選標寫存候毛親快效斯院查江型眼王按格養易置派層片始卻專狀育廠京識適屬圓包火住調滿縣局照參紅細引聽該鐵價嚴")
rng = random.Random(2)
for name, encoding in (("gbk", "gbk"), ("utf8", "utf-8"), ("big5", "big5")):
    folder = os.path.join(work, name + ".pristine")
    if os.path.isdir(folder):
        continue
    os.makedirs(folder)
    common, old = (traditional, "舊公司") if encoding == "big5" else (chars, "旧公司")
    text = []
    length = 0
    while length < (1 << 20):
        piece = "".join(rng.choice(common) for _ in range(rng.randint(150, 190)))
        piece += old + "。\n" if rng.random() < 0.5 else "，" + old
        text.append(piece)
        length += len(piece.encode(encoding))
    block = "".join(text).encode(encoding)
    with open(os.path.join(folder, "data.txt"), "wb") as out:
        # Whole blocks only: a block cut in the middle of a character would make the UTF-8
        # file invalid (and so, rightly, no UTF-8 file for --text).
        for _ in range((256 << 20) // len(block)):
            out.write(block)
PY
}

# A fresh copy of a corpus for one timed command, synced to the disk first.
restore() {  # corpus
  rm -rf "$work/$1.run"
  cp -a "$work/$1.pristine" "$work/$1.run"
  sync
}

seconds() {  # command...: prints the wall time of one run
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  python3 -c "print($end - $start)"
}
