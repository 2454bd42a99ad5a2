#pragma once
// One 32 x 32 picture with alpha in a private folder, and the recording back end (no GL)
// with the picture services, installed while this lives.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../tests/graphics/PictureFixtures.h"
#include "../tests/graphics/RecordingGraphics.h"
#include "data/Sprite.h"
#include "graphics/PictureIO.h"
#include "graphics/PictureLoadQueue.h"
#include "runtime/PaintControl.h"

struct TBenchPictures {
    TBenchPictures()
    {
        char name[] = "/tmp/qz_bench_XXXXXX";
        if (!mkdtemp(name))
            return;
        folder = name;
        path = folder + "/object.png";
        const fixtures::Bytes png = fixtures::MakePng(fixtures::Pattern(32, 32), true);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
            std::streamsize(png.size()));
        SetGraphicsInterface(&graphics);
        InstallPictureServices(graphics);
        InstallPaintViewProvider();
    }
    ~TBenchPictures()
    {
        SetPaintViewProvider(nullptr);
        SetGraphicsInterface(nullptr);
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }
    bool IsReady() const { return !folder.empty(); }
    // The picture as a sprite with alpha at a position.
    TSprite Sprite(const TPoint& position) const
    {
        TSprite sprite;
        sprite.SetPath(TFileName(path));
        sprite.SetTransparency(eTransparencyAlpha);
        sprite.SetPosition(position);
        return sprite;
    }

    std::string folder;
    std::string path;
    RecordingGraphics graphics{1280, 720, true, 8192, 1, 8192};
};
