// GBK or Big5: the weight of the characters each reading makes.
#include "chinese_evidence.h"

#include <algorithm>
#include <vector>

#include "gb18030.h"
#include "text_encoding.h"

namespace {

// About five hundred of the characters most frequent in Chinese text, in their simplified and
// their traditional forms: the characters real text is mostly made of.
const char kCommonSimplified[] =
    u8"的一是不了人我在有他这中大来上国个到说们为子和你地出道也时年"
    u8"得就那要下以生会自着去之过家学对可她里后小么心多天而能好都然"
    u8"没日于起还发成事只作当想看文无开手十用主行方又如前所本见经头"
    u8"面公同三已老从动两长知民样现分将外但身些与高意进把法此实回二"
    u8"理美点月明其种声全工己话儿者向情部正名定女问力机给等几很业最"
    u8"间新什打便位因重被走电四第门相次东政海口使教西再平真听世气信"
    u8"北少关并内加化由却代军产入先山五太水万市眼体别处总才场师书比"
    u8"住员九笑性通目华报立马命张活难神数件安表原车白应路期叫死常提"
    u8"感金何更反合放做系计或司利受光王果亲界及今京务制解各任至清物"
    u8"台象记边共风战干接它许八特觉望直服毛林题建南度统色字请交爱让"
    u8"认算论百吃义科怎元社术结六功指思非流每青管夫连远资队跟带花快"
    u8"条院变联言权往展该领传近留红治决周保达办运武半候七必城父强步"
    u8"完革深区即求品士转量空甚众技轻程告江语英基派满式李息写呢识极"
    u8"令黄德收脸钱党倒未持取设始版双历越史商千片容研像找友孩站广改"
    u8"议形委早房音火际则首单据导影失拿网香似斯专石若兵弟谁校读志飞"
    u8"观争究包组造落视济喜离虽坐集编宝谈府拉黑且随格尽剑讲布杀微怕"
    u8"母调局根曾准团段终乐切级克精哪官示冷域产品测试软件程序电脑网"
    u8"站公司系统用户文件数据信息服务管理技术页行";
// Only those whose traditional form differs.
const char kCommonTraditional[] =
    u8"這來國個說們為時會著過學對裡後麼沒於還發當無開見經頭從動兩長"
    u8"樣現將與進實點種聲話兒問機給幾業間電門東聽氣關並內卻軍產萬體"
    u8"別處總場師書員華報馬張難數車應計親務臺記邊風戰幹許覺題統請愛"
    u8"讓認論義術結連遠資隊帶條變聯權該領傳紅決達辦運強區轉眾輕語滿"
    u8"寫識極黃臉錢黨設雙歷廣議際則單據導網專誰讀飛觀爭組視濟離雖編"
    u8"寶談隨盡劍講殺調準團終樂級產測試軟體電腦網統檔案資料訊務術灣"
    u8"體繁頁";
// The punctuation Chinese text is full of, the same characters in both code pages at other codes:
// a file of English with “quotes” reads as GBK, where Big5 makes vertical forms of them.
const char kCommonPunctuation[] = u8"，。、；：？！“”‘’（）《》〈〉【】「」『』…—·～";

const std::vector<char16_t>& CommonCharacters() {
    static const std::vector<char16_t> common = [] {
        std::vector<char16_t> built;
        for (const char* text : {kCommonSimplified, kCommonTraditional, kCommonPunctuation}) {
            const std::string_view utf8(text);
            for (std::size_t at = 0; at < utf8.size();) {
                const auto lead = static_cast<unsigned char>(utf8[at]);
                const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
                built.push_back(static_cast<char16_t>(CodePointOf(utf8.substr(at, length))));
                at += length;
            }
        }
        std::sort(built.begin(), built.end());
        built.erase(std::unique(built.begin(), built.end()), built.end());
        return built;
    }();
    return common;
}

bool IsCommon(std::uint16_t character) {
    const std::vector<char16_t>& common = CommonCharacters();
    return character != 0 &&
           std::binary_search(common.begin(), common.end(), static_cast<char16_t>(character));
}

// Weights: a common character 3, one of the frequent range 1, punctuation and symbols 0, a
// rare one -1 or -2, a code without a character -5 (text does not hold it).
constexpr int kCommonWeight = 3;
constexpr int kNoCharacterWeight = -5;

int GbkWeight(unsigned lead, unsigned trail, std::uint16_t character) {
    if (character == 0) return kNoCharacterWeight;
    if (IsCommon(character)) return kCommonWeight;
    if (trail >= 0xA1) {                              // the GB2312 part of GBK
        if (lead >= 0xB0 && lead <= 0xD7) return 1;   // its first level: the frequent characters
        if (lead >= 0xA1 && lead <= 0xA9) return 0;   // punctuation, kana, Greek, box lines
        if (lead >= 0xD8 && lead <= 0xF7) return -1;  // its second level
    }
    if (character >= 0xE000 && character <= 0xF8FF) return kNoCharacterWeight;  // user-defined
    return -2;  // GBK's own additions: rare and traditional characters
}

int Big5Weight(unsigned pair, std::uint16_t character) {
    if (character == 0) return kNoCharacterWeight;
    if (IsCommon(character)) return kCommonWeight;
    if (pair >= 0xA440 && pair <= 0xC67E) return 1;  // 常用字, the frequent characters
    if (pair >= 0xA140 && pair <= 0xA3BF) return 0;  // punctuation and symbols
    return -1;                                       // 次常用字 and the rest
}

}  // namespace

void ChineseEvidence::Feed(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t at = 0; at < bytes.size();) {
        if (p[at] < 0x81 || p[at] == 0xFF) {
            ++at;
            continue;
        }
        if (at + 3 < bytes.size() && IsGb18030FourByte(p + at)) {
            fourByte_ = true;
            at += 4;
            continue;
        }
        if (at + 1 >= bytes.size()) break;
        const unsigned pair = static_cast<unsigned>(p[at]) << 8 | p[at + 1];
        gbkWeight_ += GbkWeight(p[at], p[at + 1], gbk_[pair]);
        big5Weight_ += Big5Weight(pair, big5_[pair]);
        doubleByte_ = true;
        at += 2;
    }
}

ChineseVerdict ChineseEvidence::Verdict() const {
    // The system's code page is the likelier one: GBK needs only to be ahead, Big5 by more
    // than one common character (one of either reading's is common by chance often enough).
    constexpr std::int64_t kBig5Lead = kCommonWeight;
    if (fourByte_ || !doubleByte_) return ChineseVerdict::Gbk;
    if (gbkWeight_ > big5Weight_) return ChineseVerdict::Gbk;
    if (big5Weight_ - gbkWeight_ > kBig5Lead) return ChineseVerdict::Big5;
    return ChineseVerdict::GbkOrBig5;
}

bool ChineseEvidence::Settled() const {
    constexpr std::int64_t kSettledLead = 20 * kCommonWeight;
    const std::int64_t lead = big5Weight_ - gbkWeight_;
    return fourByte_ || lead >= kSettledLead || -lead >= kSettledLead;
}
