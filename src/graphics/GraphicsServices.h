#pragma once
// The picture services that the drawing object owns but that the picture code
// implements: the sprite cache and the picture loading queue with its preloader threads.
// The picture code derives its TSpriteCache and TPictureLoadQueue from these and
// installs them into the drawing object (TGraphicsInterface::InstallSpriteCache,
// InstallLoadQueue); until then the forwarding operations do nothing.

#include <cstdint>
#include <string>
#include <vector>

struct TTextureSet;

class TSpriteCacheBase {
public:
    virtual ~TSpriteCacheBase() = default;
    virtual TTextureSet* Find(const std::string& key) = 0;
    virtual void Add(const std::string& key, TTextureSet* set) = 0;
    virtual bool Trim() = 0;
    virtual bool Remove(const std::string& key) = 0;
    virtual void Dump(std::vector<std::string>& lines) = 0;
    virtual void SetSize(int megabytes) = 0;
    virtual void Clear() = 0;
    virtual int64_t GetTotal() const = 0;
};

class TPictureLoadQueueBase {
public:
    // Stops and joins the preloader threads.
    virtual ~TPictureLoadQueueBase() = default;
    // Main thread, once a frame: takes every picture the preloader threads have
    // finished and uploads it as a texture, keeping no pixel copy. The count uploaded.
    virtual int UploadFinished() { return 0; }
};
