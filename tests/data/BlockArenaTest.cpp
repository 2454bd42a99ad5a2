#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "data/BlockArena.h"

// Pieces carved during a load outlive it and go back one by one, in any order, each
// aligned for any value and apart from the others; without a scope they come from the
// heap. A sanitizer build reports a piece used after it was freed or a chunk never
// given back.
TEST(BlockArena, PiecesOutliveTheArenaAndAreFreedInAnyOrder)
{
    struct TPiece {
        unsigned char* memory;
        size_t size;
    };
    std::vector<TPiece> pieces;
    {
        TBlockArena arena;
        TBlockArena::TScope scope(arena);
        // Small pieces fill several chunks; a large one takes a chunk of its own.
        for (size_t i = 0; i < 5000; ++i) {
            size_t size = i == 2500 ? 300 * 1024 : 1 + (i * 37) % 300;
            pieces.push_back({static_cast<unsigned char*>(TBlockArena::AllocatePiece(size)), size});
        }
        pieces.push_back({static_cast<unsigned char*>(TBlockArena::AllocatePiece(64, false)), 64});
    }
    pieces.push_back({static_cast<unsigned char*>(TBlockArena::AllocatePiece(48)), 48});
    for (size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pieces[i].memory) % alignof(std::max_align_t), 0u) << i;
        std::memset(pieces[i].memory, int(i & 0xff), pieces[i].size);
    }
    for (size_t i = 0; i < pieces.size(); ++i) {
        const TPiece& piece = pieces[i];
        EXPECT_EQ(piece.memory[0], i & 0xff) << i;
        EXPECT_EQ(piece.memory[piece.size - 1], i & 0xff) << i;
    }
    // Every other piece first, then the rest backwards.
    for (size_t i = 0; i < pieces.size(); i += 2)
        TBlockArena::FreePiece(pieces[i].memory);
    for (size_t i = pieces.size(); i-- > 0;) {
        if (i % 2 == 1)
            TBlockArena::FreePiece(pieces[i].memory);
    }
    TBlockArena::FreePiece(nullptr);
}

// A chunk stays while the arena still carves from it, even when every piece carved so
// far is freed: the pieces carved after them are whole (a sanitizer build reports a
// chunk given back too early), and the chunk goes with the last of them.
TEST(BlockArena, AChunkStaysWhileItIsCarvedFromAfterItsPiecesAreFreed)
{
    std::vector<unsigned char*> later;
    {
        TBlockArena arena;
        TBlockArena::TScope scope(arena);
        for (int round = 0; round < 3; ++round)
            TBlockArena::FreePiece(TBlockArena::AllocatePiece(64));
        for (size_t i = 0; i < 100; ++i) {
            later.push_back(static_cast<unsigned char*>(TBlockArena::AllocatePiece(64)));
            std::memset(later.back(), int(i), 64);
        }
    }
    for (size_t i = 0; i < later.size(); ++i) {
        EXPECT_EQ(later[i][0], i) << i;
        EXPECT_EQ(later[i][63], i) << i;
        TBlockArena::FreePiece(later[i]);
    }
}
