#pragma once
// The demultiplexer of one video file, reading through our own I/O: the first 300
// bytes of a scrambled video are deciphered as they are read, so the game's file is
// only ever opened for reading and never changes.

#include <cstdint>
#include <string>

struct AVFormatContext;
struct AVIOContext;

class TMovieInput {
public:
    TMovieInput() = default;
    ~TMovieInput();
    TMovieInput(const TMovieInput&) = delete;
    TMovieInput& operator=(const TMovieInput&) = delete;

    // Opens the file and reads its stream information; with a key, the file's first
    // bytes are taken as scrambled with it. False after a logged warning.
    bool Open(const std::string& path, const std::string& key);
    void Close();
    // How surely the file's start names its format (0 to 100), read one way: 0 when it
    // names none. Without a file name's help, a damaged start may still pass as a
    // bare stream, with a low score.
    static int ProbeScore(const std::string& path, const std::string& key);

    AVFormatContext* GetContext() const { return m_Context; }
    // The video, the audio related to it, and the subtitle and audio streams of the
    // wanted languages (the last matching stream wins); -1 for none.
    void ChooseStreams(const std::string& subtitleLanguage, const std::string& audioLanguage, int& video,
        int& audio, int& subtitle) const;

private:
    bool OpenContainer(const std::string& path, const std::string& key, bool quiet);
    static int ReadPacket(void* opaque, uint8_t* buffer, int size);
    static int64_t Seek(void* opaque, int64_t offset, int whence);

    // The file's descriptor, read at the position asked; -1 when closed.
    int m_File = -1;
    std::string m_Key;
    int64_t m_Position = 0;
    int64_t m_Size = 0;
    AVIOContext* m_IO = nullptr;
    AVFormatContext* m_Context = nullptr;
};
