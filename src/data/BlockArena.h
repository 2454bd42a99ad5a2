#pragma once
// Memory for the many small pieces a load makes (data objects, their field groups and
// value blocks): carved in order from large chunks instead of one heap allocation each.
// A chunk goes back to the heap once it is done with (full, or the load over) and the
// last piece carved from it is freed, so objects removed later still give their memory
// back, a chunk at a time.

#include <atomic>
#include <cstddef>

class TBlockArena {
public:
    class TChunk;

    TBlockArena() = default;
    ~TBlockArena() { Finish(); }
    TBlockArena(const TBlockArena&) = delete;
    TBlockArena& operator=(const TBlockArena&) = delete;

    // Done with carving: the current chunk goes once its pieces are freed.
    void Finish();

    // While a scope lives, AllocatePiece on its thread carves from its arena.
    class TScope {
    public:
        explicit TScope(TBlockArena& arena);
        ~TScope();
        TScope(const TScope&) = delete;
        TScope& operator=(const TScope&) = delete;

    private:
        TBlockArena* m_Previous;
    };

    // `bytes` aligned for any value: from the arena of this thread's scope when there is
    // one and `carve` allows, else from the heap. FreePiece takes either back.
    static void* AllocatePiece(size_t bytes, bool carve = true);
    static void FreePiece(void* piece);

private:
    void* Carve(size_t bytes, TChunk*& chunk);
    static void Release(TChunk* chunk, size_t holds);

    TChunk* m_Chunk = nullptr;
    size_t m_Used = 0;
    size_t m_Size = 0;
    // Pieces carved from the current chunk.
    size_t m_Carved = 0;
};
