#pragma once
// A sound object that plays nothing and writes what it is asked into a list of calls.
#include <string>
#include <vector>

#include "mmedialib/SoundInterface.h"

// `answer` is what starting a sound and asking whether one plays return.
class TRecordingSound : public TSilentSound {
public:
    explicit TRecordingSound(std::vector<std::string>& calls) : m_Calls(calls) {}
    bool answer = true;

    bool OpenAndPlay(const std::string& name, int volume, int balance, bool loop, bool keepInMemory, bool fadeIn,
        int kind) override
    {
        m_Calls.push_back("Play " + name + " " + std::to_string(volume) + " " + std::to_string(balance) + " " +
            std::to_string(loop) + " " + std::to_string(kind));
        return answer;
    }
    void Stop(const std::string& name) override { m_Calls.push_back("Stop " + name); }
    bool IsPlaying(const std::string& name) override { return answer; }
    void SetVolume(const std::string& name, int volume, int balance, int kind) override
    {
        m_Calls.push_back("SetVolume " + name + " " + std::to_string(volume) + " " + std::to_string(balance) + " " +
            std::to_string(kind));
    }
    void Keep(const std::string& name) override { m_Calls.push_back("Keep " + name); }
    void ApplyVolumes(int music, int sound, int speech) override
    {
        m_Calls.push_back("Volumes " + std::to_string(music) + " " + std::to_string(sound) + " " +
            std::to_string(speech));
    }
    void ResumeAll() override { m_Calls.push_back("ResumeAll"); }

protected:
    std::vector<std::string>& m_Calls;
};
