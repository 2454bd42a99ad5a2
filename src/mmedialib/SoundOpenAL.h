#pragma once
// The sound object that plays through OpenAL Soft. Files are read whole through the
// container manager and decoded from memory: sounds kept in memory into one buffer,
// the others streamed through a few queued buffers that one feeder thread refills.
// The feeder also notices sounds that have played to their end. It takes only the
// sound lock and never calls into the game.
//
// Tests and benchmarks open OpenAL Soft's loopback device instead of an output and
// render its mix themselves; the feeder then runs inside each render, not on a thread.

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "mmedialib/SoundBase.h"

class TSoundDecoder;
struct ALCdevice_struct;
struct ALCcontext_struct;

class TSoundOpenAL : public TSoundBase {
public:
    // The default output device; without one the error is logged once and nothing plays.
    TSoundOpenAL();
    // The loopback device mixing stereo float frames at this rate.
    struct TLoopback {
        int sampleRate = 44100;
    };
    explicit TSoundOpenAL(const TLoopback& loopback);
    ~TSoundOpenAL() override;

    // Loopback only: mixes the next frames into interleaved stereo floats, feeding the
    // streams on the way. False without a loopback device.
    bool Render(float* stereo, int frames);
    // One round of the feeder: refills the streams and ends the sounds that are done.
    void FeedStreams();
    // Ends the feeder thread; streamed sounds are no longer refilled. An exit() does it
    // too, before OpenAL Soft's own clean-up.
    void StopThreads() override;
    bool IsFeeding() const { return m_Feeder.joinable(); }

protected:
    bool HasDevice() const override { return m_Context != nullptr; }
    std::unique_ptr<TSoundItem> LoadItem(const std::string& name, bool keepInMemory) override;
    void PrepareItem(TSoundItem& item, bool loop) override;
    // The decoder of a sound's bytes (tests look into what it gives).
    virtual std::unique_ptr<TSoundDecoder> OpenDecoder(std::vector<uint8_t> bytes, const std::string& name);

private:
    void Close();
    void FeederLoop();

    ALCdevice_struct* m_Device = nullptr;
    ALCcontext_struct* m_Context = nullptr;
    bool m_Loopback = false;
    void* m_RenderSamples = nullptr; // alcRenderSamplesSOFT
    std::atomic<bool> m_Quit {false};
    std::thread m_Feeder;
};
