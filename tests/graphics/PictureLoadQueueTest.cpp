// The loading queue and its preloader threads. These tests also run under
// ThreadSanitizer (build with -DQZ_SANITIZE=thread).

#include "PictureIOTestUtil.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "data/File.h"
#include "graphics/PicturePreloader.h"
#include "graphics/TextureSet.h"
#include "platform/Clock.h"
#include "platform/Log.h"

using fixtures::Image;

namespace {

// Opening a file whose name contains "slow" waits until the gate opens, so a test can
// hold a preloader in the middle of a decode.
struct Gate {
    std::mutex mutex;
    std::condition_variable signal;
    bool open = true;
    int waiting = 0;
    int opens = 0;
};

Gate& TheGate()
{
    static Gate gate;
    return gate;
}

bool GatedOpener(TFile& file, const TFileName& name)
{
    Gate& gate = TheGate();
    {
        std::unique_lock<std::mutex> lock(gate.mutex);
        ++gate.opens;
        if (name.GetFullPath().find("slow") != std::string::npos) {
            ++gate.waiting;
            gate.signal.notify_all();
            gate.signal.wait(lock, [&] { return gate.open; });
            --gate.waiting;
        }
    }
    file.SetFileName(name);
    return file.OpenRead(name);
}

void SetGate(bool open)
{
    Gate& gate = TheGate();
    std::lock_guard<std::mutex> lock(gate.mutex);
    gate.open = open;
    gate.signal.notify_all();
}

int Opens()
{
    std::lock_guard<std::mutex> lock(TheGate().mutex);
    return TheGate().opens;
}

// Waits for something another thread does; fails the test instead of hanging.
template <typename Condition>
bool Eventually(Condition condition)
{
    for (int i = 0; i < 10000; ++i) {
        if (condition())
            return true;
        SleepMilliseconds(1);
    }
    return condition();
}

bool DecodingNow()
{
    std::lock_guard<std::mutex> lock(TheGate().mutex);
    return TheGate().waiting > 0;
}

// Opens the gate a little later from another thread, while the main thread waits.
std::thread OpenGateSoon()
{
    return std::thread([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        SetGate(true);
    });
}

class PictureLoadQueue : public PictureIOFixture {
protected:
    explicit PictureLoadQueue(int threads = 1) : PictureIOFixture(threads) {}
    void SetUp() override
    {
        PictureIOFixture::SetUp();
        SetGate(true);
        TheGate().opens = 0;
        SetPictureFileOpener(GatedOpener);
    }
    void TearDown() override
    {
        SetGate(true);
        PictureIOFixture::TearDown();
    }
    std::unique_ptr<TPictureIO> Picture(const std::string& name, int side = 16)
    {
        return std::make_unique<TPictureIO>(Sprite(WritePng(name, fixtures::Pattern(side, side))), false);
    }
};

class PictureLoadQueueThreeThreads : public PictureLoadQueue {
protected:
    PictureLoadQueueThreeThreads() : PictureLoadQueue(3) {}
};

} // namespace

TEST_F(PictureLoadQueue, PicturesInTheCacheAreNotQueued)
{
    auto first = Picture("cached.png");
    ASSERT_TRUE(first->EnsureTexture(false));
    TPictureIO second(Sprite(first->GetPath().GetFullPath(), eTransparencyNone), false);
    Queue().AddPictures({ &second });
    EXPECT_EQ(second.GetLoadState(), ePictureNotQueued);
    EXPECT_EQ(second.GetTextureSet(), first->GetTextureSet());
    EXPECT_EQ(Opens(), 1);
}

TEST_F(PictureLoadQueue, EnsureTextureWaitsForThePreloader)
{
    Image image = fixtures::Pattern(20, 10);
    TPictureIO picture(Sprite(WritePng("frame.png", image)), false);
    Queue().AddPictures({ &picture });
    EXPECT_NE(picture.GetLoadState(), ePictureNotQueued);
    ASSERT_TRUE(picture.EnsureTexture(false));
    EXPECT_EQ(picture.GetLoadState(), ePictureDone);
    EXPECT_FALSE(picture.HasPixels());
    EXPECT_EQ(picture.GetPreloader(), nullptr);
    ASSERT_EQ(graphics->lastUpload.size(), 20u * 10 * 3);
    EXPECT_EQ(graphics->lastUpload[3], image.At(1, 0).r);
    // Adding it again changes nothing: it has its texture.
    Queue().AddPictures({ &picture });
    EXPECT_EQ(picture.GetLoadState(), ePictureDone);
}

TEST_F(PictureLoadQueue, TheSpriteTakesTheDecodedSizeAndModeOnlyAtTheUpload)
{
    // Animations read the size and mode of their queued frames on the main thread while
    // a preloader decodes them: the thread must not write them.
    TPictureIO picture(Sprite(WritePng("measured.png", fixtures::Pattern(24, 12), true)), false);
    Queue().AddPictures({ &picture });
    auto untouched = [&] {
        return picture.GetWidth() == 0 && picture.GetHeight() == 0
            && picture.GetTransparency() == eTransparencyUndefined && !picture.HasAlpha();
    };
    EXPECT_TRUE(
        Eventually([&] { return !untouched() || picture.GetLoadState() == ePictureDecoded; }));
    EXPECT_TRUE(untouched());
    EXPECT_EQ(Queue().UploadFinished(), 1);
    EXPECT_EQ(picture.GetLoadState(), ePictureDone);
    ASSERT_NE(picture.GetTextureSet(), nullptr);
    EXPECT_EQ(picture.GetWidth(), 24);
    EXPECT_EQ(picture.GetHeight(), 12);
    EXPECT_EQ(picture.GetTransparency(), eTransparencyAlpha);
    EXPECT_TRUE(picture.HasAlpha());
    EXPECT_EQ(picture.GetCacheKey(), picture.GetPath().GetFullPath() + "_0_2_0_0");
}

TEST_F(PictureLoadQueue, RemovingAPendingPictureNeedsNoThread)
{
    auto queue = std::make_unique<TPictureLoadQueue>(); // no preloaders
    TPictureLoadQueue* idle = queue.get();
    graphics->InstallLoadQueue(std::move(queue));
    auto a = Picture("a.png"), b = Picture("b.png");
    idle->AddPictures({ a.get(), b.get() });
    EXPECT_EQ(a->GetLoadState(), ePictureQueued);
    idle->Remove(a.get());
    EXPECT_EQ(a->GetLoadState(), ePictureDone);
    EXPECT_EQ(Opens(), 0);
    // Without threads a waiting picture is loaded directly instead of waiting forever.
    EXPECT_TRUE(b->EnsureTexture(false));
    EXPECT_EQ(Opens(), 1);
}

TEST_F(PictureLoadQueue, RemovingADecodingPictureWaitsAndReleasesTheThread)
{
    SetGate(false);
    auto slow = Picture("slow.png", 64);
    Queue().AddPictures({ slow.get() });
    ASSERT_TRUE(Eventually(DecodingNow));
    EXPECT_EQ(slow->GetLoadState(), ePictureDecoding);
    std::thread opener = OpenGateSoon();
    Queue().Remove(slow.get());
    opener.join();
    EXPECT_EQ(slow->GetLoadState(), ePictureDone);
    EXPECT_FALSE(slow->HasPixels());
    EXPECT_EQ(slow->GetMemoryBlock(), nullptr);
    // The thread is free for the next picture.
    auto next = Picture("next.png");
    Queue().AddPictures({ next.get() });
    EXPECT_TRUE(next->EnsureTexture(false));
    // The removed picture loads normally when it is wanted after all.
    slow->ReleaseTexture();
    EXPECT_TRUE(slow->EnsureTexture(false));
}

TEST_F(PictureLoadQueue, AFailedPreloadReleasesItsThreadAndStopsTheWait)
{
    TLogCapture log;
    TPictureIO missing(Sprite(m_Folder + "/missing.png"), false);
    auto good = Picture("good.png");
    Queue().AddPictures({ &missing, good.get() });
    EXPECT_FALSE(missing.EnsureTexture(false));
    EXPECT_TRUE(missing.HasLoadFailed());
    EXPECT_EQ(missing.GetLoadState(), ePictureDone);
    EXPECT_TRUE(good->EnsureTexture(false));
    EXPECT_TRUE(log.Contains("Could not open image"));
    // Failed pictures are not queued again.
    missing.ReleaseTexture();
    Queue().AddPictures({ &missing });
    EXPECT_EQ(missing.GetLoadState(), ePictureNotQueued);
}

TEST_F(PictureLoadQueue, CancelAndWaitTakesBackEveryStateAndFramesStillLoadLater)
{
    SetGate(false);
    auto slow = Picture("slow1.png", 64);
    auto b = Picture("b.png"), c = Picture("c.png");
    std::vector<TPictureIO*> frames = { slow.get(), b.get(), c.get() };
    Queue().AddPictures(frames);
    ASSERT_TRUE(Eventually(DecodingNow));
    std::thread opener = OpenGateSoon();
    Queue().CancelAndWait(frames);
    opener.join();
    for (TPictureIO* frame : frames) {
        EXPECT_EQ(frame->GetLoadState(), ePictureDone);
        EXPECT_FALSE(frame->HasPixels());
        EXPECT_EQ(frame->GetTextureSet(), nullptr);
    }
    // Cancelled frames are loaded when shown after all.
    EXPECT_TRUE(b->EnsureTexture(false));
    EXPECT_TRUE(slow->EnsureTexture(false));
    Queue().CancelAndWait(frames); // all final: nothing to do
}

TEST_F(PictureLoadQueueThreeThreads, ManyPicturesAllArrive)
{
    std::vector<std::unique_ptr<TPictureIO>> pictures;
    std::vector<TPictureIO*> raw;
    for (int i = 0; i < 40; ++i) {
        pictures.push_back(Picture("p" + std::to_string(i) + ".png", 8 + i));
        raw.push_back(pictures.back().get());
    }
    Queue().AddPictures(raw);
    Queue().PromotePicture(raw[39]);
    ASSERT_TRUE(raw[39]->EnsureTexture(false));
    EXPECT_TRUE(Eventually([&] {
        Queue().UploadFinished();
        return std::all_of(raw.begin(), raw.end(),
            [](TPictureIO* p) { return p->GetLoadState() == ePictureDone; });
    }));
    for (int i = 0; i < 40; ++i) {
        ASSERT_NE(raw[i]->GetTextureSet(), nullptr) << i;
        EXPECT_EQ(raw[i]->GetWidth(), 8 + i);
    }
    // Pictures destroyed while queued leave the queue first.
    std::vector<std::unique_ptr<TPictureIO>> more;
    for (int i = 0; i < 10; ++i)
        more.push_back(Picture("q" + std::to_string(i) + ".png"));
    std::vector<TPictureIO*> moreRaw;
    for (auto& p : more)
        moreRaw.push_back(p.get());
    Queue().AddPictures(moreRaw);
    more.clear();
    Queue().UploadFinished();
}

TEST_F(PictureLoadQueueThreeThreads, ShutdownEndsThreadsThatSleepWaitOrDecode)
{
    // Thread one waits for its decoded picture to be uploaded, thread two decodes a
    // held-up picture, thread three sleeps for lack of work.
    auto waiting = Picture("waiting.png");
    Queue().AddPictures({ waiting.get() });
    ASSERT_TRUE(Eventually([&] { return waiting->GetLoadState() == ePictureDecoded; }));
    SetGate(false);
    auto slow = Picture("slow.png", 32);
    Queue().AddPictures({ slow.get() });
    ASSERT_TRUE(Eventually(DecodingNow));
    std::thread opener = OpenGateSoon();
    graphics->InstallLoadQueue(nullptr);
    opener.join();
    for (TPictureIO* picture : { waiting.get(), slow.get() }) {
        EXPECT_EQ(picture->GetLoadState(), ePictureNotQueued);
        EXPECT_FALSE(picture->HasPixels());
        EXPECT_EQ(picture->GetMemoryBlock(), nullptr);
    }
    // Without a queue the pictures still load on demand.
    EXPECT_TRUE(waiting->EnsureTexture(false));
}

TEST_F(PictureLoadQueueThreeThreads, DestroyingTheDrawingObjectWithWorkQueued)
{
    std::vector<std::unique_ptr<TPictureIO>> pictures;
    std::vector<TPictureIO*> raw;
    for (int i = 0; i < 12; ++i) {
        pictures.push_back(Picture("d" + std::to_string(i) + ".png", 40));
        raw.push_back(pictures.back().get());
    }
    Queue().AddPictures(raw);
    graphics.reset();
    SetGraphicsInterface(nullptr);
    for (TPictureIO* picture : raw)
        EXPECT_FALSE(picture->GetLoadState() == ePictureDecoding);
    pictures.clear();
}
