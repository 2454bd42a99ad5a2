#include "data/XmlPullCursor.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

enum : uint8_t { kSpace = 1, kSymbol = 2, kStartSymbol = 4, kSpecialInValue = 8 };

struct TCharTable {
    uint8_t bits[256] = {};
    constexpr TCharTable()
    {
        for (int c = 0; c < 256; ++c) {
            bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
            if (letter || c == '_' || c == ':')
                bits[c] |= kSymbol | kStartSymbol;
            if ((c >= '0' && c <= '9') || c == '-' || c == '.')
                bits[c] |= kSymbol;
        }
        for (int c : {' ', '\t', '\n', '\r'})
            bits[c] |= kSpace;
        for (int c : {'\t', '\n', '\r', '&'})
            bits[c] |= kSpecialInValue;
    }
};

constexpr TCharTable kChars;

bool Is(const char* p, const char* end, uint8_t kind)
{
    return p < end && (kChars.bits[static_cast<uint8_t>(*p)] & kind) != 0;
}

const char* SkipSpace(const char* p, const char* end)
{
    while (Is(p, end, kSpace))
        ++p;
    return p;
}

const char* SkipName(const char* p, const char* end)
{
    while (Is(p, end, kSymbol))
        ++p;
    return p;
}

// The first `terminator` at or after p; null when there is none.
const char* Find(const char* p, const char* end, const char* terminator)
{
    size_t length = std::strlen(terminator);
    while (p < end) {
        p = static_cast<const char*>(std::memchr(p, terminator[0], size_t(end - p)));
        if (!p || size_t(end - p) < length)
            return nullptr;
        if (std::memcmp(p, terminator, length) == 0)
            return p;
        ++p;
    }
    return nullptr;
}

bool EqualNoCase(const char* p, const char* end, const char* text)
{
    for (; *text; ++p, ++text) {
        if (p >= end || (*p | ' ') != *text)
            return false;
    }
    return true;
}

void AppendUtf8(uint32_t c, std::string& out)
{
    // Written as pugixml writes a character reference, code points out of range too.
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(uint8_t(0xC0 | (c >> 6)));
        out += char(uint8_t(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out += char(uint8_t(0xE0 | (c >> 12)));
        out += char(uint8_t(0x80 | ((c >> 6) & 0x3F)));
        out += char(uint8_t(0x80 | (c & 0x3F)));
    } else {
        out += char(uint8_t(0xF0 | (c >> 18)));
        out += char(uint8_t(0x80 | ((c >> 12) & 0x3F)));
        out += char(uint8_t(0x80 | ((c >> 6) & 0x3F)));
        out += char(uint8_t(0x80 | (c & 0x3F)));
    }
}

// Decodes the reference at v[i] == '&' into out; returns where decoding goes on. A
// reference that is not one is kept as it stands.
size_t DecodeReference(const char* v, size_t length, size_t i, std::string& out)
{
    auto at = [&](size_t k) { return k < length ? v[k] : '\0'; };
    size_t k = i + 1;
    auto keep = [&] {
        out.append(v + i, k - i);
        return k;
    };
    auto replace = [&](char c) {
        out += c;
        return k + 1;
    };
    switch (at(k)) {
    case '#': {
        uint32_t code = 0;
        bool hex = at(k + 1) == 'x';
        k += hex ? 2 : 1;
        if (at(k) == ';')
            return keep();
        for (;; ++k) {
            char c = at(k);
            if (static_cast<unsigned>(c - '0') <= 9)
                code = (hex ? 16 : 10) * code + uint32_t(c - '0');
            else if (hex && static_cast<unsigned>((c | ' ') - 'a') <= 5)
                code = 16 * code + uint32_t((c | ' ') - 'a' + 10);
            else if (c == ';')
                break;
            else
                return keep();
        }
        AppendUtf8(code, out);
        return k + 1;
    }
    case 'a':
        ++k;
        if (at(k) == 'm') {
            if (at(++k) == 'p' && at(++k) == ';')
                return replace('&');
        } else if (at(k) == 'p') {
            if (at(++k) == 'o' && at(++k) == 's' && at(++k) == ';')
                return replace('\'');
        }
        return keep();
    case 'g':
        if (at(++k) == 't' && at(++k) == ';')
            return replace('>');
        return keep();
    case 'l':
        if (at(++k) == 't' && at(++k) == ';')
            return replace('<');
        return keep();
    case 'q':
        if (at(++k) == 'u' && at(++k) == 'o' && at(++k) == 't' && at(++k) == ';')
            return replace('"');
        return keep();
    default:
        return keep();
    }
}

// An attribute value as pugixml gives it: references decoded, each tab and line
// break (CR LF as one) a space.
void DecodeValue(const char* v, size_t length, std::string& out)
{
    out.clear();
    size_t i = 0;
    while (i < length) {
        char c = v[i];
        if (c == '&') {
            i = DecodeReference(v, length, i, out);
            continue;
        }
        if (c == '\r' || c == '\n' || c == '\t') {
            out += ' ';
            i += (c == '\r' && i + 1 < length && v[i + 1] == '\n') ? 2 : 1;
            continue;
        }
        out += c;
        ++i;
    }
}

// The field id a name stands for: "T" and the id in decimal without leading zeros;
// -1 for any other name.
int32_t FieldIdOfName(const char* name, uint32_t length)
{
    if (length < 2 || length > 10 || name[0] != 'T' || name[1] == '0')
        return -1;
    int32_t id = 0;
    for (uint32_t i = 1; i < length; ++i) {
        unsigned digit = static_cast<unsigned char>(name[i]) - '0';
        if (digit > 9)
            return -1;
        id = id * 10 + int32_t(digit);
    }
    return id;
}

// The key of a name as TXMLPullCursor::FieldKeyOfId gives it for its id; 0 for names
// of other ids or none.
uint32_t FieldKeyOfName(const char* name, uint32_t length)
{
    if (length < 2 || length > 5 || name[0] != 'T' || name[1] == '0')
        return 0;
    uint32_t key = 0;
    for (uint32_t i = 1; i < length; ++i) {
        if (static_cast<unsigned char>(name[i]) - unsigned('0') > 9)
            return 0;
        key |= uint32_t(static_cast<unsigned char>(name[i])) << (8 * (i - 1));
    }
    return key;
}

#if defined(__SSE2__)
// Bit i set where byte i of the 16 at p equals c.
unsigned Matches(__m128i bytes, char c)
{
    return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
}

// Bit i set where an odd number of the bits up to and including i are set.
uint64_t PrefixParity64(uint64_t bits)
{
    bits ^= bits << 1;
    bits ^= bits << 2;
    bits ^= bits << 4;
    bits ^= bits << 8;
    bits ^= bits << 16;
    bits ^= bits << 32;
    return bits;
}
#endif

// Whether the n bytes at a and b are the same; b stands after a. The short names a
// project writes are compared eight bytes at a time where those bytes are in the text.
inline bool SameName(const char* a, const char* b, size_t n, const char* end)
{
    if (n <= 8 && end - b >= 8) {
        uint64_t x;
        uint64_t y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        const uint64_t mask = n == 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * n)) - 1;
        return ((x ^ y) & mask) == 0;
    }
    return std::memcmp(a, b, n) == 0;
}

// The first `c` at or after p; null when there is none before `end`. Mostly near:
// searched here before asking memchr.
const char* FindNear(const char* p, const char* end, char c)
{
#if defined(__SSE2__)
    if (end - p >= 16) {
        unsigned found = Matches(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), c);
        if (found)
            return p + __builtin_ctz(found);
        p += 16;
    }
#endif
    return static_cast<const char*>(std::memchr(p, c, size_t(end - p)));
}

// The '>' that closes the start tag whose name begins at q: the first outside quoted
// values. Null when there is none before `end`.
const char* FindTagClose(const char* q, const char* end)
{
    char quote = 0;
#if defined(__SSE2__)
    while (end - q >= 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        unsigned closes = Matches(bytes, '>');
        unsigned doubleQuotes = Matches(bytes, '"');
        unsigned singleQuotes = Matches(bytes, '\'');
        if (!singleQuotes && quote != '\'') {
            // Values in double quotes only: a '>' is inside one where the quotes before
            // it are odd in number, counting an open one from before.
            unsigned inside = unsigned(PrefixParity64(doubleQuotes)) & 0xFFFFu;
            if (quote)
                inside ^= 0xFFFFu;
            unsigned outside = closes & ~inside;
            if (outside)
                return q + __builtin_ctz(outside);
            if (__builtin_popcount(doubleQuotes) & 1)
                quote = quote ? 0 : '"';
        } else {
            for (unsigned events = closes | doubleQuotes | singleQuotes; events; events &= events - 1) {
                const char* at = q + __builtin_ctz(events);
                if (quote) {
                    if (*at == quote)
                        quote = 0;
                } else if (*at == '>') {
                    return at;
                } else {
                    quote = *at;
                }
            }
        }
        q += 16;
    }
#endif
    for (; q < end; ++q) {
        if (quote) {
            if (*q == quote)
                quote = 0;
        } else if (*q == '>') {
            return q;
        } else if (*q == '"' || *q == '\'') {
            quote = *q;
        }
    }
    return nullptr;
}

#if defined(__SSE2__)
// Where the 64 bytes of a block hold each of the bytes a skim looks at.
struct TBlockMasks {
    uint64_t opens, closes, doubleQuotes, slashes;
    // '!', '?' and single quotes: in a tag outside a double-quoted value, markup that
    // is not a plain tag (a comment, CDATA, a processing instruction), a single-quoted
    // value or an error.
    uint64_t specials;
};

inline TBlockMasks BlockMasksSse2(const char* p)
{
    TBlockMasks masks{};
    for (int i = 0; i < 4; ++i) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        const int shift = 16 * i;
        masks.opens |= uint64_t(Matches(bytes, '<')) << shift;
        masks.closes |= uint64_t(Matches(bytes, '>')) << shift;
        masks.doubleQuotes |= uint64_t(Matches(bytes, '"')) << shift;
        masks.slashes |= uint64_t(Matches(bytes, '/')) << shift;
        const __m128i specials = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('!')),
                                                  _mm_cmpeq_epi8(bytes, _mm_set1_epi8('?'))),
            _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\'')));
        masks.specials |= uint64_t(unsigned(_mm_movemask_epi8(specials))) << shift;
    }
    return masks;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define QZ_SKIM_TARGET __attribute__((target("avx2,popcnt,bmi,pclmul")))

// PrefixParity64 in one carry-less multiplication.
QZ_SKIM_TARGET inline uint64_t PrefixParityClmul(uint64_t bits)
{
    const __m128i product =
        _mm_clmulepi64_si128(_mm_set_epi64x(0, int64_t(bits)), _mm_set1_epi8(static_cast<char>(0xFF)), 0);
    return uint64_t(_mm_cvtsi128_si64(product));
}

QZ_SKIM_TARGET inline uint64_t Matches32(__m256i bytes, char c)
{
    return uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(c))));
}

// The same, 32 bytes a step, on processors that have them.
QZ_SKIM_TARGET inline TBlockMasks BlockMasksAvx2(const char* p)
{
    TBlockMasks masks{};
    for (int i = 0; i < 2; ++i) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * i));
        const int shift = 32 * i;
        masks.opens |= Matches32(bytes, '<') << shift;
        masks.closes |= Matches32(bytes, '>') << shift;
        masks.doubleQuotes |= Matches32(bytes, '"') << shift;
        masks.slashes |= Matches32(bytes, '/') << shift;
        const __m256i specials = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('!')),
                                                     _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('?'))),
            _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\'')));
        masks.specials |= uint64_t(uint32_t(_mm256_movemask_epi8(specials))) << shift;
    }
    return masks;
}
#endif

// Where a skim by blocks stands at a block's start.
struct TBlockSkimState {
    size_t depth = 0;
    bool inTag = false;       // after a tag's '<'
    bool quoted = false;      // in a double-quoted value of that tag
    bool inEndTag = false;    // the tag is an end tag
    bool slashBefore = false; // the byte before the block is '/'
};

enum TBlockSkim { eBlocksNearEnd, eBlocksEnded, eBlocksUnsure };

// The tags of 64 bytes at a time from `atOut` on, counted without a branch per tag,
// while more than 64 bytes are left before `end`. Only plain blocks are taken: tags and
// text alternate, the text holds no double quote, a start tag no single-quoted value, an
// end tag no quote, and nothing is a comment, CDATA or a processing instruction; at the
// first other block the answer is unsure, and `atOut` is that block. `textAtOut` with
// `depthAtTextOut` is the last place between tags passed. Ended: `ended` is the '<' of
// the end tag that closes depth 0.
template <TBlockMasks (*Masks)(const char*), uint64_t (*Parity)(uint64_t)>
__attribute__((always_inline)) inline TBlockSkim SkimBlocks(const char*& atOut, const char* end,
    TBlockSkimState& stateOut, const char*& textAtOut, size_t& depthAtTextOut, const char*& ended)
{
    // Worked on in locals, which the compiler keeps in registers: through the references
    // every block would store and load them again, as they might alias.
    const char* at = atOut;
    TBlockSkimState state = stateOut;
    const char* textAt = textAtOut;
    size_t depthAtText = depthAtTextOut;
    auto leave = [&](TBlockSkim result) {
        atOut = at;
        stateOut = state;
        textAtOut = textAt;
        depthAtTextOut = depthAtText;
        return result;
    };
    const uint64_t all = ~uint64_t(0);
    for (; end - at > 64; at += 64) {
        const TBlockMasks m = Masks(at);
        // In a value from its opening quote on; right as long as the text holds no quote.
        const uint64_t quoted = Parity(m.doubleQuotes) ^ (state.quoted ? all : 0);
        const uint64_t opens = m.opens & ~quoted;
        const uint64_t closes = m.closes & ~quoted;
        const uint64_t boundaries = opens | closes;
        // From a tag's '<' up to before its '>'.
        const uint64_t inTag = Parity(boundaries) ^ (state.inTag ? all : 0);
        const uint64_t slashAfter = (m.slashes >> 1) | (uint64_t(at[64] == '/') << 63);
        // The first byte these are wrong at is caught by one of the tests, as what
        // comes before it was read right. A '!' or '?' right after a '<', in this block
        // or the next, stands in what would be a tag, as a single quote would.
        if (((opens & ~inTag) | (closes & inTag) | (m.doubleQuotes & ~inTag) | (m.specials & inTag & ~quoted)) != 0)
            return leave(eBlocksUnsure);
        const uint64_t endOpens = opens & slashAfter;
        // Each end tag's '>': the first boundary after its '<', reached by a carry
        // through the bytes between.
        const uint64_t endCloses = (~boundaries + (endOpens << 1) + (state.inEndTag ? 1 : 0)) & boundaries;
        const uint64_t inEndTag = Parity(endOpens | endCloses) ^ (state.inEndTag ? all : 0);
        // An end tag ends at its first '>', quoted or not.
        if (m.doubleQuotes & inEndTag)
            return leave(eBlocksUnsure);
        const uint64_t startOpens = opens & ~endOpens;
        const uint64_t emptyCloses = closes & ((m.slashes << 1) | uint64_t(state.slashBefore)) & ~endCloses;
        const int ends = __builtin_popcountll(endOpens);
        // A start tag still open from the block before may close empty here.
        if (size_t(ends) + (state.inTag ? 1 : 0) > state.depth) {
            for (uint64_t each = endOpens; each; each &= each - 1) {
                const int place = __builtin_ctzll(each);
                const uint64_t before = (uint64_t(1) << place) - 1;
                const int64_t open = int64_t(state.depth) + __builtin_popcountll(startOpens & before) -
                    __builtin_popcountll(emptyCloses & before) - __builtin_popcountll(endOpens & before);
                if (open == 0) {
                    ended = at + place;
                    return leave(eBlocksEnded);
                }
            }
        }
        const size_t depthBefore = state.depth;
        state.depth = size_t(
            int64_t(state.depth) + __builtin_popcountll(startOpens) - __builtin_popcountll(emptyCloses) - ends);
        state.inTag = (inTag >> 63) != 0;
        state.quoted = (quoted >> 63) != 0;
        state.inEndTag = (inEndTag >> 63) != 0;
        state.slashBefore = (m.slashes >> 63) != 0;
        if (!state.inTag) {
            textAt = at + 64;
            depthAtText = state.depth;
        } else if (closes) {
            const int last = 63 - __builtin_clzll(closes);
            const uint64_t within = (uint64_t(2) << last) - 1;
            textAt = at + last + 1;
            depthAtText = size_t(int64_t(depthBefore) + __builtin_popcountll(startOpens & within) -
                __builtin_popcountll(emptyCloses & within) - __builtin_popcountll(endOpens & within));
        }
    }
    return leave(eBlocksNearEnd);
}

using TSkimBlocksFunction = TBlockSkim (*)(const char*&, const char*, TBlockSkimState&, const char*&, size_t&, const char*&);

TBlockSkim SkimBlocksSse2(const char*& at, const char* end, TBlockSkimState& state, const char*& textAt,
    size_t& depthAtText, const char*& ended)
{
    return SkimBlocks<BlockMasksSse2, PrefixParity64>(at, end, state, textAt, depthAtText, ended);
}

#if defined(__x86_64__) && defined(__GNUC__)
QZ_SKIM_TARGET TBlockSkim SkimBlocksAvx2(const char*& at, const char* end, TBlockSkimState& state,
    const char*& textAt, size_t& depthAtText, const char*& ended)
{
    return SkimBlocks<BlockMasksAvx2, PrefixParityClmul>(at, end, state, textAt, depthAtText, ended);
}
#endif

TSkimBlocksFunction ChooseSkimBlocks()
{
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi") &&
        __builtin_cpu_supports("pclmul"))
        return SkimBlocksAvx2;
#endif
    return SkimBlocksSse2;
}

// Chosen at the first skim rather than at start-up, so that no order of static
// initialisation can meet it unset.
std::atomic<TSkimBlocksFunction> g_SkimBlocks{nullptr};

TSkimBlocksFunction SkimBlocksFunction()
{
    TSkimBlocksFunction skim = g_SkimBlocks.load(std::memory_order_relaxed);
    if (!skim) {
        skim = ChooseSkimBlocks();
        g_SkimBlocks.store(skim, std::memory_order_relaxed);
    }
    return skim;
}
#endif

// The closing quote of the value that starts at v, before `end`; null when there is
// none. `plain` is cleared where the value may hold something to convert: a reference,
// or a tab or line break (any control byte is taken as one, to decode).
const char* ScanValue(const char* v, const char* end, char quote, bool& plain)
{
    const char* q = v;
#if defined(__SSE2__)
    const __m128i controls = _mm_set1_epi8(0x1F);
    bool special = false;
    while (end - q >= 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        unsigned closes = Matches(bytes, quote);
        unsigned specials = Matches(bytes, '&') |
            unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, controls), bytes)));
        if (closes) {
            unsigned before = (closes & (0u - closes)) - 1;
            plain = !special && !(specials & before);
            return q + __builtin_ctz(closes);
        }
        special = special || specials;
        q += 16;
    }
    if (special)
        plain = false;
#endif
    uint8_t bits = 0;
    for (; q < end; ++q) {
        const char c = *q;
        if (c == quote) {
            if (bits & kSpecialInValue)
                plain = false;
            return q;
        }
        bits |= kChars.bits[static_cast<uint8_t>(c)];
    }
    return nullptr;
}

#if defined(__SSE2__)
// The key of the 1 to 8 decimal digits at p (not starting with 0), four bytes
// readable there: their bytes when they are four at most, else 0.
inline uint32_t DigitsKey(const char* p, unsigned count)
{
    static constexpr uint32_t kMasks[9] = {0, 0xFFu, 0xFFFFu, 0xFFFFFFu, 0xFFFFFFFFu, 0, 0, 0, 0};
    uint32_t bytes;
    std::memcpy(&bytes, p, 4);
    return bytes & kMasks[count];
}

// Where the 64 bytes at p hold what an attribute written the common way is told by.
struct TAttributeMasks {
    uint64_t quotes = 0, equals = 0, digits = 0;
    uint64_t specials = 0; // '&' and control bytes: a value holding one is decoded
};

inline TAttributeMasks AttributeMasks(const char* p)
{
    TAttributeMasks masks;
    for (int i = 0; i < 4; ++i) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        const int shift = 16 * i;
        const __m128i values = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
        masks.quotes |= uint64_t(Matches(bytes, '"')) << shift;
        masks.equals |= uint64_t(Matches(bytes, '=')) << shift;
        masks.digits |= uint64_t(unsigned(_mm_movemask_epi8(
                            _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values))))
            << shift;
        masks.specials |= uint64_t(Matches(bytes, '&') |
                              unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(
                                  _mm_min_epu8(bytes, _mm_set1_epi8(0x1F)), bytes))))
            << shift;
    }
    return masks;
}

// From q, a space before an attribute, reads the attributes written the way a project
// writes them (one space, "T" and 1 to 8 digits, '=', a value in double quotes) with
// their bytes looked at 64 at a time. Returns where the reading byte by byte goes on:
// q when it read none, else a space before an attribute written otherwise, or what
// follows the last value read.
template <typename TAttributes>
const char* ReadCommonAttributes(const char* q, const char* end, TAttributes* out)
{
    // A window's digits are read eight bytes at a time up to its last byte.
    while (end - q >= 80) {
        const char* w = q;
        const TAttributeMasks m = AttributeMasks(w);
        // Each attribute takes at least six bytes, and one starts at most at 60.
        typename TAttributes::value_type* put = out ? out->Room(11) : nullptr;
        auto leave = [&](const char* at) {
            if (out)
                out->Commit(put);
            return at;
        };
        unsigned k = 0; // w[k] is the space before the attribute
        for (;;) {
            if (k > 60)
                break;
            const unsigned from = k + 2; // the first digit
            if (w[k + 1] != 'T' || w[from] == '0')
                return leave(w + k);
            const uint64_t equals = m.equals >> from;
            if (!equals)
                break;
            const unsigned count = unsigned(__builtin_ctzll(equals));
            const uint64_t wanted = (uint64_t(1) << count) - 1;
            if (count - 1 > 7 || ((m.digits >> from) & wanted) != wanted)
                return leave(w + k);
            const unsigned equal = from + count;
            if (equal > 61)
                break;
            if (!((m.quotes >> (equal + 1)) & 1))
                return leave(w + k);
            const uint64_t closes = m.quotes >> (equal + 2);
            if (!closes)
                break;
            const unsigned value = equal + 2;
            const unsigned close = value + unsigned(__builtin_ctzll(closes));
            if (out) {
                put->name = w + k + 1;
                put->nameLength = count + 1;
                put->fieldKey = DigitsKey(w + from, count);
                put->value = w + value;
                put->valueLength = close - value;
                put->plain = ((m.specials >> value) & ((uint64_t(1) << (close - value)) - 1)) == 0;
                ++put;
            }
            // w[64] is still in the text.
            if (w[close + 1] != ' ')
                return leave(w + close + 1);
            k = close + 1;
        }
        if (out)
            out->Commit(put);
        // Past this window: the next starts at the attribute; one that does not fit a
        // window of its own is left to the reading byte by byte.
        if (k == 0)
            return w;
        q = w + k;
    }
    return q;
}
#endif

} // namespace

void TXMLPullCursor::TAttributeList::Grow(size_t least)
{
    const size_t capacity = std::max<size_t>(least, m_Capacity * 2);
    auto items = std::make_unique<TAttribute[]>(capacity);
    std::copy(begin(), end(), items.get());
    m_Items = std::move(items);
    m_Capacity = capacity;
}

int32_t TXMLPullCursor::FieldIdOf(const TAttribute& attribute)
{
    return FieldIdOfName(attribute.name, attribute.nameLength);
}

bool TXMLPullCursor::FindLongFieldAttribute(int id, std::string_view& text)
{
    const TAttribute* attribute = FindLoaded(
        [id](const TAttribute& a) { return a.fieldKey == 0 && FieldIdOfName(a.name, a.nameLength) == id; });
    if (!attribute)
        return false;
    text = Value(*attribute);
    return true;
}

bool TXMLPullCursor::IsLongFieldElement(int id) const
{
    const TFrame& frame = m_Path.back();
    return frame.fieldKey == 0 && FieldIdOfName(frame.name, frame.nameLength) == id;
}

void TXMLPullCursor::UseBaselineSkim(bool baseline)
{
#if defined(__SSE2__)
    g_SkimBlocks.store(baseline ? SkimBlocksSse2 : ChooseSkimBlocks());
#else
    (void)baseline;
#endif
}

bool TXMLPullCursor::IsUtf8(const void* data, size_t size)
{
    const auto* d = static_cast<const uint8_t*>(data);
    if (size >= 3 && d[0] == 0xEF && d[1] == 0xBB && d[2] == 0xBF)
        return true;
    if ((size >= 1 && d[0] == 0) || (size >= 2 && d[1] == 0))
        return false;
    if (size >= 2 && ((d[0] == 0xFE && d[1] == 0xFF) || (d[0] == 0xFF && d[1] == 0xFE)))
        return false;
    // A declaration may name Latin-1.
    const char* begin = static_cast<const char*>(data);
    const char* end = begin + size;
    if (size < 4 || std::memcmp(begin, "<?xm", 4) != 0)
        return true;
    const char* close = Find(begin, end, "?>");
    const char* stop = close ? close : end;
    const char* encoding = Find(begin, stop, "encoding");
    if (!encoding)
        return true;
    const char* p = SkipSpace(encoding + 8, stop);
    if (p >= stop || *p != '=')
        return true;
    p = SkipSpace(p + 1, stop);
    if (p >= stop || (*p != '"' && *p != '\''))
        return true;
    char quote = *p++;
    const char* valueEnd = static_cast<const char*>(std::memchr(p, quote, size_t(stop - p)));
    if (!valueEnd)
        return true;
    size_t length = size_t(valueEnd - p);
    return !((length == 10 && EqualNoCase(p, valueEnd, "iso-8859-1")) || (length == 6 && EqualNoCase(p, valueEnd, "latin1")));
}

TXMLPullCursor::TOpenResult TXMLPullCursor::Open(const void* data, size_t size, TCheckMode mode, size_t nulFree)
{
    Close();
    if (!IsUtf8(data, size))
        return eTreeNeeded;
    const char* begin = static_cast<const char*>(data);
    const char* end = begin + size;
    if (size >= 3 && std::memcmp(begin, "\xEF\xBB\xBF", 3) == 0)
        begin += 3;
    // As pugixml reads it: the text ends at the first NUL byte or before the last
    // byte, and that last byte can only close a tag there.
    m_EndChar = '\0';
    if (end > begin) {
        m_EndChar = end[-1];
        --end;
        const char* from = std::max(begin, std::min(end, static_cast<const char*>(data) + std::min(nulFree, size)));
        if (const void* nul = std::memchr(from, 0, size_t(end - from)))
            end = static_cast<const char*>(nul);
    }
    m_Begin = begin;
    m_End = end;
    m_CheckState = eChecking;
    m_CheckFrom = m_Begin;
    m_CheckOpen.clear();
    m_CheckSawElement = false;
    TOpenResult result = mode == eCheckFirst ? CheckRest() : eOpened;
    // A checked document has a root element to go to; the way to it is checked here
    // when the check goes along with the reading.
    if (result == eOpened && !Rewind())
        result = m_CheckState == eCheckNeedsTree ? eTreeNeeded : eMalformed;
    if (result != eOpened)
        Close();
    return result;
}

void TXMLPullCursor::Close()
{
    m_Begin = nullptr;
    m_End = nullptr;
    m_Path.clear();
    m_RootChildEnds.clear();
    m_Attributes.clear();
    m_AttributesLoaded = false;
    m_AttributeHint = 0;
    m_CheckState = eCheckDone;
    m_CheckFrom = nullptr;
    m_CheckOpen.clear();
}

TXMLPullCursor::TOpenResult TXMLPullCursor::CheckRest()
{
    while (m_CheckState == eChecking) {
        TTag tag;
        CheckToken(NextTag(m_CheckFrom, tag, nullptr), tag);
    }
    return m_CheckState == eCheckDone ? eOpened : m_CheckState == eCheckNeedsTree ? eTreeNeeded : eMalformed;
}

void TXMLPullCursor::CheckToken(TToken token, const TTag& tag)
{
    // Only the names of the open elements are kept, to match their end tags, and where
    // the root's children end, so that passing over one is no second scan.
    switch (token) {
    case eStartTag:
        m_CheckSawElement = true;
        if (m_CheckOpen.size() == 1)
            m_RootChildEnds.emplace_back(tag.begin, tag.empty ? tag.next : nullptr);
        if (!tag.empty)
            m_CheckOpen.emplace_back(tag.name, tag.nameLength);
        m_CheckFrom = tag.next;
        return;
    case eEndTag:
        if (m_CheckOpen.empty() || m_CheckOpen.back().second != tag.nameLength ||
            !SameName(m_CheckOpen.back().first, tag.name, tag.nameLength, m_End)) {
            m_CheckState = eCheckFailed;
            return;
        }
        m_CheckOpen.pop_back();
        if (m_CheckOpen.size() == 1)
            m_RootChildEnds.back().second = tag.next;
        m_CheckFrom = tag.next;
        return;
    case eFinished:
        // The last byte passed over must not open a tag.
        m_CheckState = m_CheckOpen.empty() && m_CheckSawElement && m_EndChar != '<' ? eCheckDone : eCheckFailed;
        return;
    case eDocumentType:
        m_CheckState = eCheckNeedsTree;
        return;
    case eError:
        m_CheckState = eCheckFailed;
        return;
    }
}

TXMLPullCursor::TToken TXMLPullCursor::ScanTag(const char* p, TTag& tag, TAttributeList* attributes)
{
    if (m_CheckState == eCheckDone)
        return NextTag(p, tag, attributes);
    if (m_CheckState != eChecking)
        return eError;
    TToken token = NextTag(p, tag, attributes);
    // A scan from a checked place meets the tags after it in document order; the first
    // not yet checked is the next to check. Scans from farther on (past an element
    // passed over unchecked) are checked later, when a walk or CheckRest gets there.
    bool next = token == eStartTag || token == eEndTag ? tag.begin >= m_CheckFrom : true;
    if (p <= m_CheckFrom && next) {
        CheckToken(token, tag);
        if (m_CheckState == eCheckFailed || m_CheckState == eCheckNeedsTree)
            return eError;
    }
    return token;
}

TXMLPullCursor::TToken TXMLPullCursor::NextTag(const char* p, TTag& tag, TAttributeList* attributes)
{
    const char* end = m_End;
    for (;;) {
        if (p >= end)
            return eFinished;
        if (*p != '<') {
            p = FindNear(p, end, '<');
            if (!p)
                return eFinished;
        }
        if (p >= end)
            return eFinished;
        const char* q = p + 1;
        if (Is(q, end, kStartSymbol))
            return ReadStartTag(p, tag, attributes);
        char c = q < end ? *q : '\0';
        if (c == '/') {
            tag.begin = p;
            tag.name = q + 1;
            const char* nameEnd = SkipName(tag.name, end);
            tag.nameLength = uint32_t(nameEnd - tag.name);
            q = SkipSpace(nameEnd, end);
            if (!ClosesWith(q, '>'))
                return eError;
            tag.empty = false;
            tag.next = After(q);
            return eEndTag;
        }
        if (c == '?') {
            const char* target = q + 1;
            if (!Is(target, end, kStartSymbol))
                return eError;
            const char* close = FindClose(SkipName(target, end), "?>");
            if (!close)
                return eError;
            p = close;
            continue;
        }
        if (c == '!') {
            q = p + 2;
            if (q < end && *q == '-') {
                const char* close = q + 1 < end && q[1] == '-' ? FindClose(q + 2, "-->") : nullptr;
                if (!close)
                    return eError;
                p = close;
                continue;
            }
            if (q < end && *q == '[') {
                const char* close = size_t(end - q) >= 7 && std::memcmp(q, "[CDATA[", 7) == 0
                    ? FindClose(q + 7, "]]>")
                    : nullptr;
                if (!close)
                    return eError;
                p = close;
                continue;
            }
            if (size_t(end - q) >= 7 && std::memcmp(q, "DOCTYPE", 7) == 0)
                return eDocumentType;
        }
        return eError;
    }
}

bool TXMLPullCursor::ClosesWith(const char* q, char c) const
{
    return q < m_End ? *q == c : q == m_End && m_EndChar == c;
}

const char* TXMLPullCursor::After(const char* q) const
{
    return q < m_End ? q + 1 : m_End;
}

const char* TXMLPullCursor::FindClose(const char* p, const char* terminator) const
{
    // Counts, not pointers past the end, keep every step inside the buffer.
    const size_t length = std::strlen(terminator);
    while (size_t(m_End - p) >= length - 1) {
        p = static_cast<const char*>(std::memchr(p, terminator[0], size_t(m_End - p)));
        if (!p || size_t(m_End - p) < length - 1)
            return nullptr;
        if (std::memcmp(p, terminator, length - 1) == 0 && ClosesWith(p + length - 1, terminator[length - 1]))
            return After(p + length - 1);
        ++p;
    }
    return nullptr;
}

const char* TXMLPullCursor::SkipContent(const char* p) const
{
    const char* end = m_End;
    size_t depth = 0;
#if defined(__SSE2__)
    // Plain bytes are skimmed 64 at a time; from where they are not, tag by tag up to
    // the end of the block that was not plain.
    const char* byTags = p;
#endif
    while (p < end) {
#if defined(__SSE2__)
        if (p >= byTags && end - p > 64) {
            TBlockSkimState state;
            state.depth = depth;
            const char* at = p;
            const char* ended = nullptr;
            const TBlockSkim skim = SkimBlocksFunction()(at, end, state, p, depth, ended);
            if (skim == eBlocksEnded) {
                // Read below, as the end tag at depth 0.
                p = ended;
                depth = 0;
            }
            byTags = skim == eBlocksUnsure ? at + 64 : end;
        }
#endif
        p = FindNear(p, end, '<');
        if (!p || end - p < 2)
            return m_End;
        const char* q = p + 1;
        if (*q == '/') {
            const char* close = FindNear(q, end, '>');
            if (!close)
                return m_End;
            if (depth == 0)
                return close + 1;
            --depth;
            p = close + 1;
        } else if (*q == '?') {
            p = FindClose(q + 1, "?>");
        } else if (*q == '!') {
            if (end - q >= 3 && q[1] == '-' && q[2] == '-')
                p = FindClose(q + 3, "-->");
            else if (end - q >= 8 && std::memcmp(q + 1, "[CDATA[", 7) == 0)
                p = FindClose(q + 8, "]]>");
            else
                return m_End;
        } else {
            const char* close = FindTagClose(q, end);
            if (!close)
                return m_End;
            depth += close[-1] == '/' ? 0 : 1;
            p = close + 1;
        }
        if (!p)
            return m_End;
    }
    return m_End;
}

TXMLPullCursor::TToken TXMLPullCursor::ReadStartTag(const char* p, TTag& tag, TAttributeList* attributes)
{
    const char* end = m_End;
    tag.begin = p;
    tag.name = p + 1;
    const char* q = SkipName(tag.name, end);
    tag.nameLength = uint32_t(q - tag.name);
    tag.empty = false;
    if (attributes)
        attributes->clear();
    bool space = Is(q, end, kSpace);
    for (;;) {
#if defined(__SSE2__)
        if (space && *q == ' ') {
            const char* read = ReadCommonAttributes(q, end, attributes);
            if (read != q) {
                q = read;
                const uint8_t next = kChars.bits[static_cast<uint8_t>(*q)];
                if (next & kStartSymbol)
                    return eError;
                space = (next & kSpace) != 0;
            }
        }
#endif
        if (space)
            q = SkipSpace(q, end);
        if (q >= end) {
            if (!ClosesWith(q, '>'))
                return eError;
            tag.next = After(q);
            return eStartTag;
        }
        const char c = *q;
        if (c == '>') {
            tag.next = q + 1;
            return eStartTag;
        }
        if (c == '/') {
            if (!ClosesWith(q + 1, '>'))
                return eError;
            tag.empty = true;
            tag.next = After(q + 1);
            return eStartTag;
        }
        if (!space || !(kChars.bits[static_cast<uint8_t>(c)] & kStartSymbol))
            return eError;
        TAttribute attribute;
        attribute.name = q;
        // Attributes written the common way were read above: the others by the rules.
        q = SkipName(q, end);
        const uint32_t fieldKey = FieldKeyOfName(attribute.name, uint32_t(q - attribute.name));
        attribute.nameLength = uint32_t(q - attribute.name);
        if (q < end && *q != '=')
            q = SkipSpace(q, end);
        if (q >= end || *q != '=')
            return eError;
        ++q;
        if (q < end && *q != '"' && *q != '\'')
            q = SkipSpace(q, end);
        if (q >= end || (*q != '"' && *q != '\''))
            return eError;
        const char quote = *q++;
        attribute.value = q;
        bool plain = true;
        q = ScanValue(q, end, quote, plain);
        if (!q)
            return eError;
        attribute.valueLength = uint32_t(q - attribute.value);
        // The checking pass needs only where the value ends.
        if (attributes) {
            attribute.plain = plain;
            attribute.fieldKey = fieldKey;
            attributes->push_back(attribute);
        }
        ++q;
        // The next attribute needs white space before it; '/' and '>' do not.
        if (q >= end) {
            space = false;
            continue;
        }
        const uint8_t next = kChars.bits[static_cast<uint8_t>(*q)];
        if (next & kStartSymbol)
            return eError;
        space = (next & kSpace) != 0;
    }
}

bool TXMLPullCursor::FindChild(TFrame& frame, const char* from, TFrame& child)
{
    TTag tag;
    TToken token = ScanTag(from, tag, &m_Attributes);
    if (token != eStartTag) {
        // The checked document gives here the frame's end tag, or its end.
        frame.end = token == eEndTag ? tag.next : m_End;
        return false;
    }
    MakeChild(tag, child);
    m_AttributesLoaded = true;
    m_AttributeHint = 0;
    return true;
}

void TXMLPullCursor::MakeChild(const TTag& tag, TFrame& child)
{
    child.tag = tag.begin;
    child.name = tag.name;
    child.nameLength = tag.nameLength;
    child.fieldKey = FieldKeyOfName(tag.name, tag.nameLength);
    child.empty = tag.empty;
    child.content = tag.next;
    child.resume = tag.next;
    child.end = tag.empty ? tag.next : nullptr;
}

void TXMLPullCursor::FindEnd(TFrame& frame)
{
    if (frame.end)
        return;
    // A child of the root whose end the check has met ends there; an element none of
    // whose children was looked at (a table the start-up read passes over) is passed
    // over by counting tags; a check along with the reading meets its tags on a later
    // walk, or in CheckRest.
    auto known = std::lower_bound(m_RootChildEnds.begin(), m_RootChildEnds.end(), frame.tag,
        [](const std::pair<const char*, const char*>& entry, const char* tag) { return entry.first < tag; });
    if (known != m_RootChildEnds.end() && known->first == frame.tag && known->second) {
        frame.end = known->second;
        return;
    }
    if (frame.resume == frame.content) {
        frame.end = SkipContent(frame.content);
        return;
    }
    size_t depth = 0;
    const char* p = frame.resume;
    TTag tag;
    for (;;) {
        TToken token = ScanTag(p, tag, nullptr);
        if (token == eStartTag) {
            depth += tag.empty ? 0 : 1;
        } else if (token == eEndTag) {
            if (depth == 0) {
                frame.end = tag.next;
                return;
            }
            --depth;
        } else {
            frame.end = m_End; // not reached in a checked document
            return;
        }
        p = tag.next;
    }
}

void TXMLPullCursor::Enter(const TFrame& frame)
{
    m_Path.push_back(frame);
}

void TXMLPullCursor::ForgetAttributes()
{
    m_AttributeHint = 0;
    m_AttributesLoaded = false;
    m_Attributes.clear();
}

bool TXMLPullCursor::Rewind()
{
    if (!m_Begin)
        return false;
    m_Path.clear();
    TFrame document;
    document.content = m_Begin;
    document.resume = m_Begin;
    document.end = m_End;
    m_Path.push_back(document);
    TFrame root;
    if (!FindChild(m_Path.back(), m_Begin, root)) {
        m_Path.clear();
        return false;
    }
    Enter(root);
    return true;
}

std::string_view TXMLPullCursor::Name() const
{
    if (m_Path.size() < 2)
        return {};
    return std::string_view(m_Path.back().name, m_Path.back().nameLength);
}

void TXMLPullCursor::LoadAttributes()
{
    if (m_AttributesLoaded)
        return;
    TTag tag;
    ReadStartTag(m_Path.back().tag, tag, &m_Attributes);
    m_AttributesLoaded = true;
}

std::string_view TXMLPullCursor::Decoded(const TAttribute& attribute)
{
    DecodeValue(attribute.value, attribute.valueLength, m_Value);
    return m_Value;
}

const char* TXMLPullCursor::FindAttribute(const char* name)
{
    if (m_Path.size() < 2)
        return nullptr;
    size_t length = std::strlen(name);
    const TAttribute* attribute = FindLoaded([&](const TAttribute& a) {
        return a.nameLength == length && std::memcmp(a.name, name, length) == 0;
    });
    if (!attribute)
        return nullptr;
    std::string_view value = Value(*attribute);
    if (value.data() != m_Value.data())
        m_Value.assign(value.data(), value.size());
    return m_Value.c_str();
}

bool TXMLPullCursor::FirstChild()
{
    if (m_Path.size() < 2 || m_Path.back().empty)
        return false;
    TFrame child;
    if (!FindChild(m_Path.back(), m_Path.back().content, child))
        return false;
    Enter(child);
    return true;
}

bool TXMLPullCursor::Parent()
{
    if (m_Path.size() < 3)
        return false;
    FindEnd(m_Path.back());
    const char* childEnd = m_Path.back().end;
    m_Path.pop_back();
    m_Path.back().resume = childEnd;
    ForgetAttributes();
    return true;
}

bool TXMLPullCursor::NextSibling()
{
    if (m_Path.size() < 2)
        return false;
    TFrame& current = m_Path.back();
    FindEnd(current);
    TFrame& parent = m_Path[m_Path.size() - 2];
    parent.resume = current.end;
    TFrame next;
    if (!FindChild(parent, current.end, next))
        return false;
    m_Path.back() = next;
    return true;
}

void TXMLPullCursor::GetAttributes(TXMLAttributeList& out)
{
    out.clear();
    if (m_Path.size() < 2)
        return;
    TAttributeList attributes;
    TTag tag;
    ReadStartTag(m_Path.back().tag, tag, &attributes);
    std::string value;
    for (const TAttribute& attribute : attributes) {
        DecodeValue(attribute.value, attribute.valueLength, value);
        out.emplace_back(std::string(attribute.name, attribute.nameLength), value.c_str());
    }
}
