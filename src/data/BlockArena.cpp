#include "data/BlockArena.h"

#include <cstdint>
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
    TChunk(size_t bytes, size_t initialHolds) : holds(initialHolds), size(bytes) {}
    // One for each piece carved and not freed, and while the arena carves, a hold of its
    // own that stands in for the pieces it carves meanwhile (see Finish).
    std::atomic<size_t> holds;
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
// The arena's hold on the chunk it carves: more than it could ever carve, so that the
// pieces freed meanwhile never bring the count to zero, and no piece carved needs an
// atomic count of its own.
constexpr size_t kCarvingHold = SIZE_MAX / 2;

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
            chunk = new (memory) TChunk(bytes, 1);
            return static_cast<unsigned char*>(memory) + kChunkHeader;
        }
        Finish();
        m_Chunk = new (::operator new(kChunkHeader + kChunkBytes)) TChunk(kChunkBytes, kCarvingHold);
        m_Used = 0;
        m_Size = kChunkBytes;
        m_Carved = 0;
    }
    void* piece = reinterpret_cast<unsigned char*>(m_Chunk) + kChunkHeader + m_Used;
    m_Used += bytes;
    ++m_Carved;
    chunk = m_Chunk;
    return piece;
}

void TBlockArena::Finish()
{
    if (!m_Chunk)
        return;
    // The carving hold becomes one hold for each piece carved.
    Release(m_Chunk, kCarvingHold - m_Carved);
    m_Chunk = nullptr;
    m_Used = 0;
    m_Size = 0;
    m_Carved = 0;
}

void TBlockArena::Release(TChunk* chunk, size_t holds)
{
    if (chunk->holds.fetch_sub(holds, std::memory_order_acq_rel) == holds) {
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
    Release(header.chunk, 1);
}
