/*
 * Brings differently written language codes to one form so that they can be compared as plain
 * strings. A code is stripped of white space, put in lower case and looked up in a fixed table,
 * whose bibliographic column serves as the common form. Comparison normalises both sides the same
 * way, so codes the table does not know can still match each other.
 */
#include "mmedialib/MovieLanguage.h"

#include <cctype>

namespace {

// One language with its two-letter code and both three-letter codes. All three are filled in for
// each row, with the same text twice where the three-letter forms agree, so the lookup needs no
// null check.
struct TLanguageCodes {
    const char* two;
    const char* bibliographic;
    const char* terminological;
};

// Every language with a two-letter code; the two three-letter forms differ for twenty.
constexpr TLanguageCodes kLanguages[] = {
    {"aa", "aar", "aar"}, {"ab", "abk", "abk"}, {"ae", "ave", "ave"}, {"af", "afr", "afr"}, {"ak", "aka", "aka"},
    {"am", "amh", "amh"}, {"an", "arg", "arg"}, {"ar", "ara", "ara"}, {"as", "asm", "asm"}, {"av", "ava", "ava"},
    {"ay", "aym", "aym"}, {"az", "aze", "aze"}, {"ba", "bak", "bak"}, {"be", "bel", "bel"}, {"bg", "bul", "bul"},
    {"bh", "bih", "bih"}, {"bi", "bis", "bis"}, {"bm", "bam", "bam"}, {"bn", "ben", "ben"}, {"bo", "tib", "bod"},
    {"br", "bre", "bre"}, {"bs", "bos", "bos"}, {"ca", "cat", "cat"}, {"ce", "che", "che"}, {"ch", "cha", "cha"},
    {"co", "cos", "cos"}, {"cr", "cre", "cre"}, {"cs", "cze", "ces"}, {"cu", "chu", "chu"}, {"cv", "chv", "chv"},
    {"cy", "wel", "cym"}, {"da", "dan", "dan"}, {"de", "ger", "deu"}, {"dv", "div", "div"}, {"dz", "dzo", "dzo"},
    {"ee", "ewe", "ewe"}, {"el", "gre", "ell"}, {"en", "eng", "eng"}, {"eo", "epo", "epo"}, {"es", "spa", "spa"},
    {"et", "est", "est"}, {"eu", "baq", "eus"}, {"fa", "per", "fas"}, {"ff", "ful", "ful"}, {"fi", "fin", "fin"},
    {"fj", "fij", "fij"}, {"fo", "fao", "fao"}, {"fr", "fre", "fra"}, {"fy", "fry", "fry"}, {"ga", "gle", "gle"},
    {"gd", "gla", "gla"}, {"gl", "glg", "glg"}, {"gn", "grn", "grn"}, {"gu", "guj", "guj"}, {"gv", "glv", "glv"},
    {"ha", "hau", "hau"}, {"he", "heb", "heb"}, {"hi", "hin", "hin"}, {"ho", "hmo", "hmo"}, {"hr", "hrv", "hrv"},
    {"ht", "hat", "hat"}, {"hu", "hun", "hun"}, {"hy", "arm", "hye"}, {"hz", "her", "her"}, {"ia", "ina", "ina"},
    {"id", "ind", "ind"}, {"ie", "ile", "ile"}, {"ig", "ibo", "ibo"}, {"ii", "iii", "iii"}, {"ik", "ipk", "ipk"},
    {"io", "ido", "ido"}, {"is", "ice", "isl"}, {"it", "ita", "ita"}, {"iu", "iku", "iku"}, {"ja", "jpn", "jpn"},
    {"jv", "jav", "jav"}, {"ka", "geo", "kat"}, {"kg", "kon", "kon"}, {"ki", "kik", "kik"}, {"kj", "kua", "kua"},
    {"kk", "kaz", "kaz"}, {"kl", "kal", "kal"}, {"km", "khm", "khm"}, {"kn", "kan", "kan"}, {"ko", "kor", "kor"},
    {"kr", "kau", "kau"}, {"ks", "kas", "kas"}, {"ku", "kur", "kur"}, {"kv", "kom", "kom"}, {"kw", "cor", "cor"},
    {"ky", "kir", "kir"}, {"la", "lat", "lat"}, {"lb", "ltz", "ltz"}, {"lg", "lug", "lug"}, {"li", "lim", "lim"},
    {"ln", "lin", "lin"}, {"lo", "lao", "lao"}, {"lt", "lit", "lit"}, {"lu", "lub", "lub"}, {"lv", "lav", "lav"},
    {"mg", "mlg", "mlg"}, {"mh", "mah", "mah"}, {"mi", "mao", "mri"}, {"mk", "mac", "mkd"}, {"ml", "mal", "mal"},
    {"mn", "mon", "mon"}, {"mr", "mar", "mar"}, {"ms", "may", "msa"}, {"mt", "mlt", "mlt"}, {"my", "bur", "mya"},
    {"na", "nau", "nau"}, {"nb", "nob", "nob"}, {"nd", "nde", "nde"}, {"ne", "nep", "nep"}, {"ng", "ndo", "ndo"},
    {"nl", "dut", "nld"}, {"nn", "nno", "nno"}, {"no", "nor", "nor"}, {"nr", "nbl", "nbl"}, {"nv", "nav", "nav"},
    {"ny", "nya", "nya"}, {"oc", "oci", "oci"}, {"oj", "oji", "oji"}, {"om", "orm", "orm"}, {"or", "ori", "ori"},
    {"os", "oss", "oss"}, {"pa", "pan", "pan"}, {"pi", "pli", "pli"}, {"pl", "pol", "pol"}, {"ps", "pus", "pus"},
    {"pt", "por", "por"}, {"qu", "que", "que"}, {"rm", "roh", "roh"}, {"rn", "run", "run"}, {"ro", "rum", "ron"},
    {"ru", "rus", "rus"}, {"rw", "kin", "kin"}, {"sa", "san", "san"}, {"sc", "srd", "srd"}, {"sd", "snd", "snd"},
    {"se", "sme", "sme"}, {"sg", "sag", "sag"}, {"si", "sin", "sin"}, {"sk", "slo", "slk"}, {"sl", "slv", "slv"},
    {"sm", "smo", "smo"}, {"sn", "sna", "sna"}, {"so", "som", "som"}, {"sq", "alb", "sqi"}, {"sr", "srp", "srp"},
    {"ss", "ssw", "ssw"}, {"st", "sot", "sot"}, {"su", "sun", "sun"}, {"sv", "swe", "swe"}, {"sw", "swa", "swa"},
    {"ta", "tam", "tam"}, {"te", "tel", "tel"}, {"tg", "tgk", "tgk"}, {"th", "tha", "tha"}, {"ti", "tir", "tir"},
    {"tk", "tuk", "tuk"}, {"tl", "tgl", "tgl"}, {"tn", "tsn", "tsn"}, {"to", "ton", "ton"}, {"tr", "tur", "tur"},
    {"ts", "tso", "tso"}, {"tt", "tat", "tat"}, {"tw", "twi", "twi"}, {"ty", "tah", "tah"}, {"ug", "uig", "uig"},
    {"uk", "ukr", "ukr"}, {"ur", "urd", "urd"}, {"uz", "uzb", "uzb"}, {"ve", "ven", "ven"}, {"vi", "vie", "vie"},
    {"vo", "vol", "vol"}, {"wa", "wln", "wln"}, {"wo", "wol", "wol"}, {"xh", "xho", "xho"}, {"yi", "yid", "yid"},
    {"yo", "yor", "yor"}, {"za", "zha", "zha"}, {"zh", "chi", "zho"}, {"zu", "zul", "zul"},
};

} // namespace

// Works in two passes: clean the text, then search the table from the start for a row in which one
// of the three codes equals it. For example " FR " becomes "fr", matches the French row and gives
// "fre"; "fra" and "fre" end there as well.
std::string NormaliseLanguageCode(std::string_view code)
{
    std::string lower;
    for (char c : code) {
        // White space is dropped wherever it stands, not just at the ends. The casts are needed
        // because the character functions are undefined for negative values, which a plain char
        // can hold for bytes above 127.
        if (!std::isspace(static_cast<unsigned char>(c)))
            lower += char(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const TLanguageCodes& language : kLanguages) {
        // The whole text must equal a code, so a longer tag such as "en-us" matches no row and
        // comes back as it is, in lower case.
        if (lower == language.two || lower == language.bibliographic || lower == language.terminological)
            return language.bibliographic;
    }
    // Reached by codes the table does not hold and by text that was empty or only white space,
    // which gives an empty result.
    return lower;
}

// Because both sides are reduced to the bibliographic form, "de" and "DEU" are the same language:
// each becomes "ger".
bool IsSameLanguage(std::string_view a, std::string_view b)
{
    std::string first = NormaliseLanguageCode(a);
    // The check for empty keeps two streams without a language from counting as a match. Testing
    // one side is enough, as an empty second code cannot equal a first that is not empty.
    return !first.empty() && first == NormaliseLanguageCode(b);
}
