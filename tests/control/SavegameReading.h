#pragma once
// What the savegame tests share: a state buffer of a given text, and a savegame
// container read by hand, without the player's container code.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "data/Md5.h"
#include "data/MemoryBuffer.h"
#include "data/Passwords.h"
#include "data/XmlStringWriter.h"

// A state buffer as the XML writer leaves it (which names no file).
class TTextWriter : public TBufferedProjectFileWriter {
public:
    explicit TTextWriter(const std::string& text, const std::string& name = "state.xml") : m_Name(name)
    {
        m_Buffer << text;
    }
    TMemoryBuffer& GetBuffer() override { return m_Buffer; }
    const TFileName& GetBufferFileName() const override { return m_Name; }

private:
    TMemoryBuffer m_Buffer;
    TFileName m_Name;
};

inline uint32_t BigEndian32(const std::string& bytes, size_t at)
{
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
        uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
}

// The container read by hand: "QUL3", the entry count, the table enciphered with the
// savegame password's key between "HDR" and "END", then the entries.
struct TReadSavegame {
    std::vector<std::string> entries;
    std::vector<uint32_t> flags;
    std::string error;
};

inline TReadSavegame ReadByHand(const std::string& path)
{
    TReadSavegame out;
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.size() < 8 || bytes.compare(0, 4, "QUL3") != 0) {
        out.error = "no QUL3";
        return out;
    }
    const std::string key = Md5HexDigestOfString(GetSavegamePassword()).substr(0, 16);
    auto decipher = [&](std::string text) {
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = char(text[i] ^ key[i % 16]);
        return text;
    };
    const uint32_t count = BigEndian32(bytes, 4);
    const size_t tableSize = count * 16 + 6;
    if (bytes.size() < 8 + tableSize) {
        out.error = "table cut short";
        return out;
    }
    const std::string table = decipher(bytes.substr(8, tableSize));
    if (table.compare(0, 3, "HDR") != 0 || table.compare(3 + count * 16, 3, "END") != 0) {
        out.error = "no HDR ... END";
        return out;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = BigEndian32(table, 3 + i * 16);
        const uint32_t stored = BigEndian32(table, 3 + i * 16 + 4);
        const uint32_t flags = BigEndian32(table, 3 + i * 16 + 12);
        std::string data = bytes.substr(8 + tableSize + offset, stored);
        out.entries.push_back(flags == 2 ? decipher(data) : data);
        out.flags.push_back(flags);
    }
    return out;
}

