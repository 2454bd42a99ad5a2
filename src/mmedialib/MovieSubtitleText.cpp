/*
 * Turns ASS event lines into the plain text to be drawn. ConvertAssSubtitle cuts its input at line
 * feeds, EventText finds where the text field of a line begins and PlainText strips the markup
 * from it. Lines with too few fields or no visible text are skipped and leave no blank line
 * behind.
 */
#include "mmedialib/MovieSubtitleText.h"

namespace {

constexpr std::string_view kDialoguePrefix = "Dialogue:";

// The text field of one event line; false when the line has too few fields.
bool EventText(std::string_view line, std::string_view& text)
{
    // Only the commas before the text are counted, so commas inside it survive:
    // "0,0,Default,,0,0,0,,Hi, you" passes eight and gives "Hi, you".
    int commas = line.substr(0, kDialoguePrefix.size()) == kDialoguePrefix ? 9 : 8;
    size_t at = 0;
    for (; commas > 0; --commas) {
        size_t comma = line.find(',', at);
        if (comma == std::string_view::npos)
            return false;
        at = comma + 1;
    }
    text = line.substr(at);
    return true;
}

std::string PlainText(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '{') {
            size_t end = text.find('}', i);
            // An unclosed brace drops the rest of the text.
            if (end == std::string_view::npos)
                break;
            i = end;
        } else if (c == '\\') {
            if (i + 1 >= text.size())
                break;
            char next = text[++i];
            if (next == 'N' || next == 'n')
                out += '\n';
            else if (next == 'h')
                out += ' ';
        } else if (c != '\r') {
            out += c;
        }
    }
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

} // namespace

std::string ConvertAssSubtitle(std::string_view ass)
{
    std::string result;
    size_t start = 0;
    while (start < ass.size()) {
        size_t end = ass.find('\n', start);
        std::string_view line = ass.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Without a final line feed the last line reaches to the end, and start becomes the size
        // so that the loop stops.
        start = end == std::string_view::npos ? ass.size() : end + 1;
        std::string_view text;
        if (!EventText(line, text))
            continue;
        std::string plain = PlainText(text);
        if (plain.empty())
            continue;
        if (!result.empty())
            result += '\n';
        result += plain;
    }
    return result;
}
