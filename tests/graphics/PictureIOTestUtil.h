/*
 * Each test gets a fresh environment: SetUp builds a RecordingGraphics, registers it as the
 * drawing interface and installs the picture services on it, and TearDown unhooks the view
 * provider and file opener before destroying it. A test writes an image with WritePng, wraps the
 * returned path with Sprite and loads it through a TPictureIO. Cache and Queue reach the services
 * of that same drawing object.
 */
#pragma once
// A drawing object without GL with the picture services installed, picture files in a
// private folder, and a paint view the tests set.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "PictureTestUtil.h"
#include "RecordingGraphics.h"
#include "graphics/PictureIO.h"
#include "graphics/PictureLoadQueue.h"
#include "graphics/SpriteCache.h"

inline TPaintView& TestPaintView()
{
    // One instance serves the whole process, so a value a test writes stays until SetUp resets it.
    static TPaintView view;
    return view;
}

inline bool TestPaintViewProvider(TPaintView& view)
{
    view = TestPaintView();
    return true;
}

class PictureIOFixture : public ::testing::Test {
protected:
    explicit PictureIOFixture(int preloaderThreads = 1) : m_Threads(preloaderThreads) {}

    void SetUp() override
    {
        char folder[] = "/tmp/qz_pictures_XXXXXX";
        // mkdtemp replaces the X characters in place, so the name has to be a writable array.
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_Folder = folder;
        graphics = std::make_unique<RecordingGraphics>(640, 480, true, 8192, m_Threads, 8192);
        SetGraphicsInterface(graphics.get());
        InstallPictureServices(*graphics);
        TestPaintView() = TPaintView { { 0, 0 }, { 0, 0 }, 640, 480 };
        SetPaintViewProvider(TestPaintViewProvider);
    }

    void TearDown() override
    {
        SetPaintViewProvider(nullptr);
        SetPictureFileOpener(nullptr);
        graphics.reset();
        SetGraphicsInterface(nullptr);
        std::filesystem::remove_all(m_Folder);
    }

    // The casts are unchecked and graphics is dereferenced, so neither accessor may be used after
    // graphics.reset().
    TSpriteCache& Cache() { return *static_cast<TSpriteCache*>(graphics->GetSpriteCache()); }
    TPictureLoadQueue& Queue() { return *static_cast<TPictureLoadQueue*>(graphics->GetLoadQueue()); }

    std::string WriteFile(const std::string& name, const fixtures::Bytes& bytes)
    {
        std::string path = m_Folder + "/" + name;
        // The temporary stream is destroyed at the end of this statement, which closes the file
        // before its path is returned.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
            std::streamsize(bytes.size()));
        return path;
    }

    std::string WritePng(const std::string& name, const fixtures::Image& image, bool alpha = false)
    {
        return WriteFile(name, fixtures::MakePng(image, alpha));
    }

    static TSprite Sprite(const std::string& path, TTransparencyMode mode = eTransparencyUndefined,
        uint32_t colour = 0)
    {
        TSprite sprite;
        sprite.SetPath(TFileName(path));
        sprite.SetTransparency(mode, colour);
        return sprite;
    }

    std::unique_ptr<RecordingGraphics> graphics;
    std::string m_Folder;
    int m_Threads;
};
