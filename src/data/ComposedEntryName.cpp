/*
 * Translates between container kinds, their letters and extensions, and builds and reads the
 * virtual names that point at an entry. MakeComposedEntryName and ParseComposedEntryName are a
 * pair: the parser counts back from the end of the extension, so the widths the first one writes
 * must stay as they are.
 */
#include "data/ComposedEntryName.h"

#include "platform/StringUtil.h"

char ComposedKindLetter(int kind)
{
    switch (kind) {
    case eComposedKindS:
        return 's';
    case eComposedKindC:
        return 'c';
    case eComposedVideo:
        return 'm';
    case eComposedSavegame:
        return 'g';
    case eComposedKindI:
        return 'i';
    case eComposedKindO:
        return 'o';
    default:
        return 'v';
    }
}

// The inverse of ComposedKindLetter; a kind added to one switch needs its case in the other.
int ComposedKindFromLetter(char letter)
{
    switch (letter) {
    case 'v':
        return eComposedMain;
    case 's':
        return eComposedKindS;
    case 'c':
        return eComposedKindC;
    case 'm':
        return eComposedVideo;
    case 'g':
        return eComposedSavegame;
    case 'i':
        return eComposedKindI;
    case 'o':
        return eComposedKindO;
    default:
        return -1;
    }
}

std::string ComposedFileExtension(int kind, int number)
{
    const char* prefix = nullptr;
    switch (kind) {
    case eComposedMain:
        return "qul";
    case eComposedSavegame:
        return std::string();
    case eComposedKindO:
        return "qo";
    case eComposedKindS:
        prefix = "qs";
        break;
    case eComposedKindC:
        prefix = "qc";
        break;
    case eComposedVideo:
        prefix = "qv";
        break;
    case eComposedKindI:
        prefix = "qi";
        break;
    default:
        return "qul";
    }
    // The kinds that set a prefix arrive here: "qi" with number 7 gives "qi007".
    return number < 0 ? std::string(prefix) : Format("%s%03d", prefix, number);
}

TFileName MakeComposedEntryName(const TFileName& source, int kind, int number, int index)
{
    TFileName name(source);
    // The minus sign counts towards the width, so -1 is written as "-01" and still takes three
    // characters.
    name.SetExt(Format("%s#%c#%03d#%05d#", source.GetExt().c_str(), ComposedKindLetter(kind), number, index));
    return name;
}

namespace {

// A whole field of base-10 digits with an optional leading minus sign.
bool ParseField(const std::string& text, int& value)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    // Refuses an empty field and a lone minus sign.
    if (i == text.size())
        return false;
    int v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
    }
    value = negative ? -v : v;
    return true;
}

} // namespace

bool ParseComposedEntryName(const TFileName& name, TComposedEntryName& out)
{
    const std::string& ext = name.GetExt();
    size_t n = ext.size();
    // The suffix is 13 characters long: the first # at n - 13, the letter at n - 12, the number
    // from n - 10, the index from n - 6 and the last # at n - 1. The length check comes first, as
    // n - 13 would wrap around on a shorter extension.
    if (n <= 12 || ext[n - 1] != '#' || ext[n - 13] != '#')
        return false;
    int kind = ComposedKindFromLetter(ext[n - 12]);
    int index, number;
    if (kind < 0 || !ParseField(ext.substr(n - 6, 5), index) || !ParseField(ext.substr(n - 10, 3), number))
        return false;
    out.index = index;
    out.number = number;
    out.kind = kind;
    return true;
}
