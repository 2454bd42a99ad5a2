#pragma once
// Picture decoders. Each reads a whole picture file that is already in memory (a plain
// file or a container entry, deciphered and decompressed by the caller) and writes its
// pixels into a picture's reserved buffer, honouring the picture's colour key.
// Picture files come from game files: every size, count and index is checked.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

class TPictureMEM;

// Enciphers or deciphers bytes in place with the keyed stream of the containers.
using TPictureCipher = std::function<void(uint8_t* bytes, size_t count, const std::string& key)>;

// The bytes of one picture file and what the decoders need to know about the file.
class TPictureStream {
public:
    TPictureStream(std::span<const uint8_t> bytes, std::string name = {})
        : m_Bytes(bytes), m_Name(std::move(name))
    {
    }

    size_t Read(void* destination, size_t count);
    bool ReadByte(uint8_t& value);
    bool Skip(size_t count);
    bool Seek(size_t position);
    size_t Tell() const { return m_Position; }
    size_t GetSize() const { return m_Bytes.size(); }
    bool IsEof() const { return m_Position >= m_Bytes.size(); }
    std::span<const uint8_t> GetBytes() const { return m_Bytes; }
    const std::string& GetName() const { return m_Name; }

    // Container entries of PNG pictures may store the header's width and height
    // enciphered, keyed by the file name without folder and extension.
    void SetEncipheredPngHeader(std::string key, TPictureCipher cipher)
    {
        m_PngHeaderKey = std::move(key);
        m_Cipher = std::move(cipher);
        m_PngHeaderEnciphered = true;
    }
    bool HasEncipheredPngHeader() const { return m_PngHeaderEnciphered; }
    const std::string& GetPngHeaderKey() const { return m_PngHeaderKey; }
    const TPictureCipher& GetCipher() const { return m_Cipher; }

private:
    std::span<const uint8_t> m_Bytes;
    size_t m_Position = 0;
    std::string m_Name;
    bool m_PngHeaderEnciphered = false;
    std::string m_PngHeaderKey;
    TPictureCipher m_Cipher;
};

enum TPictureFormatKind : int {
    ePictureFormatBase = 0,
    ePictureFormatJPEG = 1,
    ePictureFormatPCX = 2,
    ePictureFormatPNG = 3,
    ePictureFormatGIF = 4,
};

class TPictureFormat {
public:
    explicit TPictureFormat(int kind) : m_Kind(kind) {}
    virtual ~TPictureFormat() = default;

    // True when the file is of this format and its size is known.
    virtual bool ReadHeader(TPictureStream& file, int& width, int& height) = 0;
    // Fills the picture's reserved buffer.
    virtual bool ReadPixels(TPictureStream& file, TPictureMEM& picture) = 0;
    // Releases the decoder's library state.
    virtual bool Finish() { return true; }
    // Whether the decoded file has an alpha channel of its own.
    virtual bool HasAlpha() const { return false; }

    int GetKind() const { return m_Kind; }

    // The decoder for an extension: its first three letters, ignoring case, are PNG,
    // JPG, GIF or PCX; null for anything else.
    static std::unique_ptr<TPictureFormat> Create(const std::string& extension);

private:
    int m_Kind;
};

// The colour-key test shared by the decoders: a picture in colour-key mode gets alpha
// 0 where red, green and blue equal the key (0xBBGGRR), alpha 255 elsewhere.
// One pixel of a fixed layout: Out bytes (3 or 4), in RGB order or else BGR.
template <int Out, bool Rgb>
inline void PutPixel(uint8_t* out, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    out[Rgb ? 0 : 2] = red;
    out[1] = green;
    out[Rgb ? 2 : 0] = blue;
    if constexpr (Out == 4)
        out[3] = alpha;
}

class TColourKey {
public:
    explicit TColourKey(const TPictureMEM& picture);
    bool IsActive() const { return m_Active; }
    bool Matches(uint8_t red, uint8_t green, uint8_t blue) const
    {
        return m_Active && red == m_Red && green == m_Green && blue == m_Blue;
    }
    uint8_t Alpha(uint8_t red, uint8_t green, uint8_t blue) const
    {
        return Matches(red, green, blue) ? 0 : 255;
    }
    // The alpha of a row of 4-byte pixels by the key: 0 for its colour, else 255.
    void SetRowAlpha(uint8_t* row, size_t pixels, bool rgbOrder) const
    {
        const uint8_t first = rgbOrder ? m_Red : m_Blue, last = rgbOrder ? m_Blue : m_Red;
        for (size_t x = 0; x < pixels; ++x, row += 4)
            row[3] = m_Active && row[0] == first && row[1] == m_Green && row[2] == last ? 0 : 255;
    }

private:
    bool m_Active = false;
    uint8_t m_Red = 0, m_Green = 0, m_Blue = 0;
};

// A palette of 256 colours (0xBBGGRR) as pixels in a picture's layout, four bytes each
// (3-byte pictures leave out the fourth, the alpha), keyed by the picture's colour key:
// palette pictures then write whole rows with a word per pixel.
struct TPixelPalette {
    uint32_t pixels[256];
    bool keyed = false; // some colour is the key

    TPixelPalette(const int* colours, const TPictureMEM& picture, const TColourKey& key);
    // A row of indices as pixels of 3 or 4 bytes.
    void PutRow(uint8_t* out, const uint8_t* indices, int width, int bytesPerPixel) const;
};

// Decodes a whole picture from memory into picture: reads the header, resolves the
// transparency mode, reserves the buffer (in the picture's block when one is attached)
// and reads the pixels; the sprite fields are left alone, the header stays with the
// pixels (TPictureMEM::ApplyDecodedHeader). Logs why it fails.
bool DecodePixels(TPictureStream& file, const std::string& extension, TPictureMEM& picture);
// DecodePixels, and the sprite takes the file's size and the resolved mode.
bool DecodePicture(TPictureStream& file, const std::string& extension, TPictureMEM& picture);
