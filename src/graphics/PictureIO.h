#pragma once
// A picture as the rest of the player uses it: a sprite that loads its file, turns it
// into a texture set shared through the sprite cache, draws itself into the current
// paint control and answers hit tests from the set's opacity mask. Pictures that
// animations need soon are decoded ahead by the preloader threads.

#include <atomic>
#include <cstdint>
#include <string>

#include "data/Geometry.h"
#include "data/Sprite.h"
#include "graphics/PictureMEM.h"
#include "platform/FileName.h"

class TFile;
class TPicturePreloader;
struct TTextureSet;

// Where a picture is in the loading queue. Not queued, done and taken are final for
// the queue's purposes.
enum TPictureLoadState : int {
    ePictureNotQueued = 0,
    ePictureQueued = 1,
    ePictureDecoding = 2,
    ePictureDecoded = 3,
    ePictureTaken = 4,
    ePictureDone = 5,
};

enum TPictureLoadMode : int {
    ePictureLoadNormal = 0,     // cache, upload, free the pixels
    ePictureLoadKeepPixels = 1, // upload and keep the pixels
    ePictureLoadDecodeOnly = 2, // pixels only (preloaders, light maps)
};

// What picture drawing needs of the current paint control: the whole scroll position
// (the content point at the top left of its view), the window position of its view and
// the size of its view.
struct TPaintView {
    TPoint scroll;
    TPoint offset;
    int viewWidth = 0;
    int viewHeight = 0;
};

// The paint controls live in a higher layer; they answer through this function.
// False (or no function) when no control is current: nothing is drawn then.
using TPaintViewProvider = bool (*)(TPaintView& view);
void SetPaintViewProvider(TPaintViewProvider provider);
// The current paint control's view; false when none is current.
bool GetPaintView(TPaintView& view);

// What of a picture part of `size` in the picture, drawn width x height at (x, y) of the
// content (the parallax shift already applied) with `scale` percent, shows in the view
// (source, in the part) and where that goes in the window (destination); all zero when
// nothing shows. Every picture draw places its rectangles this way.
void ClipToView(const TPaintView& view, int64_t x, int64_t y, int64_t width, int64_t height, const TRect& size,
    int64_t scale, TRect& source, TRect& destination);

// How picture files are opened: through the composed-file manager (virtual entry
// names and plain files), unless a test installs another way (null restores it).
// Called from the preloader threads too.
using TPictureFileOpener = bool (*)(TFile& file, const TFileName& name);
void SetPictureFileOpener(TPictureFileOpener opener);

class TPictureIO : public TPictureMEM {
public:
    TPictureIO();
    TPictureIO(const TSprite& sprite, bool opacityMask);
    ~TPictureIO() override;

    // Changing the sprite unloads the picture; an equal sprite changes nothing.
    virtual void AssignSprite(const TSprite& sprite);
    void Assign(const TSprite& other) override { AssignSprite(other); }

    bool Load(const TFileName& path, int mode);
    // Exact size (no tile borders, own textures), normal mode.
    bool LoadPath(const TFileName& path);
    bool EnsureTexture(bool keepPixels);
    bool ReadImage();
    // Gives the sprite its picture's size without decoding the pixels: from the cached
    // texture set, else from the file's header. False (after a logged warning, unless
    // the sprite names no file) when the size cannot be read; the size is left alone.
    bool ReadSize();
    bool UploadTexture(bool keepPixels);
    bool LoadFromCache();
    std::string GetCacheKey() const;
    // An empty 4-byte set of exactly this size to render into; its GL name or -1.
    int CreateRenderTexture(int width, int height, bool mipmap);
    void ReleaseTexture();
    void Unload();

    void SetLoadState(int state) { m_LoadState.store(state); }
    int GetLoadState() const { return m_LoadState.load(); }
    void SetPreloader(TPicturePreloader* preloader) { m_Preloader.store(preloader); }
    TPicturePreloader* GetPreloader() const { return m_Preloader.load(); }

    void Draw(float alpha, int colour);
    // The part (x, y, w, h) of the picture at the picture's position, w x h in size.
    void DrawPart(const TRect& part, float alpha, int colour);
    // The whole picture stretched into a screen rectangle.
    void DrawStretched(const TRect& destination, float alpha, int colour);
    // The part of the picture that shows and where it goes in the window.
    void ComputeDrawRects(TRect& source, TRect& destination);
    // The rectangle of the last draw in the content coordinates of the paint control
    // it was drawn in (a scene's coordinates while the scene paints): what hit tests and
    // texts placed at a character compare with, without any conversion.
    const TRect& GetScreenRect() const { return m_ScreenRect; }

    // The parallax offset in percent of the scroll: 0 (the default) draws the picture
    // where its position is in the content, -50 moves it with half the scroll, -100
    // keeps it at its position in the window.
    void SetScrollFactor(int horizontal, int vertical)
    {
        m_ScrollFactorX = horizontal;
        m_ScrollFactorY = vertical;
    }
    int GetScrollFactorX() const { return m_ScrollFactorX; }
    int GetScrollFactorY() const { return m_ScrollFactorY; }
    bool IsTransparentAt(const TPoint& point) const;
    int64_t GetTextureMemorySize() const;
    bool SaveAsPNG(const TFileName& fileName);

    TTextureSet* GetTextureSet() const { return m_TextureSet; }
    bool HasLoadFailed() const { return m_LoadFailed; }
    bool IsExactSize() const { return m_ExactSize; }
    bool WantsOpacityMask() const { return m_OpacityMask; }

private:
    std::string GetCacheKey(int mode) const;
    // The cached set for this sprite; an undefined mode looks under the modes the file
    // can resolve it to, and gives the mode found.
    TTextureSet* FindCachedSet(int& mode) const;
    void DrawSet(const TRect& source, const TRect& destination, float alpha, int colour);
    void DropPixels();

    TTextureSet* m_TextureSet = nullptr;
    bool m_LoadFailed = false;
    TRect m_ScreenRect;
    bool m_OpacityMask = false;
    int m_ScrollFactorX = 0;
    int m_ScrollFactorY = 0;
    std::atomic<int> m_LoadState { ePictureNotQueued };
    std::atomic<TPicturePreloader*> m_Preloader { nullptr };
    bool m_ExactSize = false;
};
