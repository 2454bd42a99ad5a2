#pragma once
// The test's side of an X display: it finds a process's window, reads back what the
// window shows and sends input through the server (XTest), as a player's mouse and
// keyboard would. Kept apart from the test so that Xlib's macros stay out of it.

#include <cstdint>
#include <string>
#include <vector>

// A window's pixels as 0xRRGGBB.
struct TCapture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    // As a binary PPM, to look at when a step fails.
    bool Write(const std::string& path) const;
};

class TXSession {
public:
    TXSession() = default;
    ~TXSession();
    TXSession(const TXSession&) = delete;
    TXSession& operator=(const TXSession&) = delete;

    // The display of $DISPLAY, with the XTest extension; false with the reason.
    bool Open(std::string& error);
    // The mapped top-level window of the process (its _NET_WM_PID); false while there is none.
    bool FindWindow(int pid);
    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    // The window's contents; false when they cannot be read.
    bool Capture(TCapture& image);
    // The keyboard goes to the window.
    void Focus();
    // Destroys the window from this client, as a window tool does (`xdotool windowclose`).
    void DestroyWindow();
    // The pointer to a point of the window.
    void MoveTo(int x, int y);
    void Button(int button, bool down);
    void Click(int button);
    // A key by its keysym name ("F5", "Tab", "c", "Return"), with the shift key held
    // when asked.
    bool Key(const std::string& name, bool shift = false);

private:
    void Flush();

    void* m_Display = nullptr;
    unsigned long m_Window = 0;
    int m_Width = 0;
    int m_Height = 0;
};
