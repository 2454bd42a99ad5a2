#pragma once
// The player's command line: switches and options with a short and a long name, written
// "-short", "--long", with the value as the next word or after "=", and at most one
// free parameter, the game file. "--" ends the options.

#include <map>
#include <string>
#include <vector>

class TCommandLine {
public:
    enum TKind {
        eSwitch,
        eOption,
        eNumberOption,
    };
    struct TEntry {
        const char* shortName;
        const char* longName;
        TKind kind;
        const char* help;
    };
    // The player's options, in the order of the usage text.
    static const std::vector<TEntry>& Entries();

    // Parses the words after the program name. On an error or a help request, returns
    // false with the reason (when there is one) and the usage in errorText.
    bool Parse(int argc, const char* const* argv, std::string& errorText);
    // The last Parse stopped at "-h", "--help" or "-?": errorText is the usage alone.
    bool IsHelpRequested() const { return m_HelpRequested; }

    bool Found(const char* shortName) const;
    // The value of an option found on the command line.
    bool GetValue(const char* shortName, std::string& value) const;
    bool GetNumber(const char* shortName, long& value) const;
    bool HasParameter() const { return m_HasParameter; }
    const std::string& GetParameter() const { return m_Parameter; }

    static std::string Usage(const std::string& programName);

private:
    std::map<std::string, std::string> m_Found; // short name -> value ("" for switches)
    std::map<std::string, long> m_Numbers;
    bool m_HasParameter = false;
    std::string m_Parameter;
    bool m_HelpRequested = false;
};
