#include "data/BlockArena.h"

#include <new>

#if defined(__has_include)
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#endif

class TBlockArena::TChunk {
public:
    explicit TChunk(size_t bytes) : size(bytes) {}
    // The arena's own hold while it carves, and one for each piece carved.
    std::atomic<size_t> holds{1};
    size_t size; // after the header
};

namespace {

constexpr size_t kAlign = alignof(std::max_align_t);
constexpr size_t Rounded(size_t bytes) { return (bytes + kAlign - 1) / kAlign * kAlign; }
constexpr size_t kChunkHeader = Rounded(sizeof(TBlockArena::TChunk));
// Each piece starts with the chunk it came from (null for the heap) and its size, so
// that a sanitizer build marks a freed piece as freed.
struct TPieceHeader {
    TBlockArena::TChunk* chunk;
    size_t bytes;
};
constexpr size_t kPieceHeader = Rounded(sizeof(TPieceHeader));
// Large enough that the heap is asked rarely, small enough that a few surviving
// objects hold little, and below the size the heap maps on its own: a mapped chunk
// would cost fresh pages at every load instead of reusing the freed ones.
constexpr size_t kChunkBytes = 64 * 1024 - kChunkHeader - 2 * kAlign;

thread_local TBlockArena* t_Scoped = nullptr;

} // namespace

TBlockArena::TScope::TScope(TBlockArena& arena) : m_Previous(t_Scoped)
{
    t_Scoped = &arena;
}

TBlockArena::TScope::~TScope()
{
    t_Scoped = m_Previous;
}

void* TBlockArena::Carve(size_t bytes, TChunk*& chunk)
{
    if (!m_Chunk || m_Size - m_Used < bytes) {
        // A piece too large for a chunk's tail gets a chunk of its own.
        if (bytes > kChunkBytes / 4) {
            void* memory = ::operator new(kChunkHeader + bytes);
            chunk = new (memory) TChunk(bytes);
            return static_cast<unsigned char*>(memory) + kChunkHeader;
        }
        Finish();
        m_Chunk = new (::operator new(kChunkHeader + kChunkBytes)) TChunk(kChunkBytes);
        m_Used = 0;
        m_Size = kChunkBytes;
    }
    void* piece = reinterpret_cast<unsigned char*>(m_Chunk) + kChunkHeader + m_Used;
    m_Used += bytes;
    m_Chunk->holds.fetch_add(1, std::memory_order_relaxed);
    chunk = m_Chunk;
    return piece;
}

void TBlockArena::Finish()
{
    if (!m_Chunk)
        return;
    Release(m_Chunk);
    m_Chunk = nullptr;
    m_Used = 0;
    m_Size = 0;
}

void TBlockArena::Release(TChunk* chunk)
{
    if (chunk->holds.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        ASAN_UNPOISON_MEMORY_REGION(chunk, kChunkHeader + chunk->size);
        chunk->~TChunk();
        ::operator delete(static_cast<void*>(chunk));
    }
}

void* TBlockArena::AllocatePiece(size_t bytes, bool carve)
{
    bytes = kPieceHeader + Rounded(bytes);
    TChunk* chunk = nullptr;
    unsigned char* memory = carve && t_Scoped ? static_cast<unsigned char*>(t_Scoped->Carve(bytes, chunk))
                                              : static_cast<unsigned char*>(::operator new(bytes));
    *reinterpret_cast<TPieceHeader*>(memory) = TPieceHeader{chunk, bytes};
    return memory + kPieceHeader;
}

void TBlockArena::FreePiece(void* piece)
{
    if (!piece)
        return;
    unsigned char* memory = static_cast<unsigned char*>(piece) - kPieceHeader;
    TPieceHeader header = *reinterpret_cast<TPieceHeader*>(memory);
    if (!header.chunk) {
        ::operator delete(memory);
        return;
    }
    ASAN_POISON_MEMORY_REGION(memory, header.bytes);
    Release(header.chunk);
}
