#pragma once
// The GL side of one atlas texture and the CPU copies through which pictures reach it.
// Uploads are deferred: pieces are copied into the staging buffer that mirrors their
// texture, and the whole texture goes to OpenGL when it is next drawn or when its
// buffer is needed for another texture.

#include <cstdint>
#include <memory>
#include <vector>

struct TTexture;
struct TStagingBuffer;

// One GL texture of the atlas; owned by its TTexture record, made by CreateTexture.
struct TGLTexture {
    TStagingBuffer* staging = nullptr; // the buffer that last mirrored this texture
    unsigned int name = 0;
    int width = 0;
    int height = 0;
    int bytesPerTexel = 0;
};

constexpr int kTileSize = 256;
constexpr int kStagingBufferBytes = kTileSize * kTileSize * 4;
constexpr int kStagingRingSize = 20;

struct TStagingBuffer {
    std::unique_ptr<uint8_t[]> pixels{new uint8_t[kStagingBufferBytes]};
    bool dirty = false; // holds changes the GL texture does not have yet
    TGLTexture* mirrors = nullptr;
    TTexture* record = nullptr;

    bool Mirrors(const TGLTexture* texture) const { return texture != nullptr && mirrors == texture; }
};

// Texture-compression quality of the DXT5 compressor.
enum TCompressionQuality : int {
    eCompressionLow = 0,
    eCompressionMedium = 1,
    eCompressionHigh = 2,
};

// libsquish flags for a quality (DXT5 with range, cluster or iterative cluster fit).
int SquishFlagsForQuality(int quality);

// Compresses width x height texels to DXT5. With expand the source has 3 bytes a texel
// (alpha becomes 255), else 4. Rows are packed. False for bad sizes.
bool CompressDxt5(const uint8_t* pixels, bool expand, int width, int height, int quality,
    std::vector<uint8_t>& out);
