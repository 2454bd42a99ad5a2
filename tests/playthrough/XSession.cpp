/*
 * Drives another process's window through an Xlib connection. Open must succeed before the rest;
 * FindWindow then stores the window and its size, which later calls reuse without asking again.
 * Buttons and keys carry no window: the server gives them to whatever is under the pointer or
 * holds the focus, so MoveTo comes before Button and Focus before Key. Input calls end in XSync,
 * so the server has processed them on return.
 */
#include "XSession.h"

#include <cstdio>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

Display* Dpy(void* display) { return static_cast<Display*>(display); }

// A window's _NET_WM_PID, or -1.
long WindowPid(Display* display, Window window)
{
    const Atom property = XInternAtom(display, "_NET_WM_PID", True);
    // None means that no client has named this property yet, so no window can carry it.
    if (property == None)
        return -1;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
            &data) == Success && data) {
        // A window without the property also gives Success, but with count 0. Format 32 arrives as
        // an array of long, 8 bytes each on 64-bit Linux, hence the read through unsigned long.
        if (type == XA_CARDINAL && format == 32 && count == 1)
            pid = long(*reinterpret_cast<unsigned long*>(data));
        XFree(data);
    }
    return pid;
}

// Reading a window that is being unmapped or resized fails with BadMatch: the capture
// then reports it instead of ending the test.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

} // namespace

bool TCapture::Write(const std::string& path) const
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    std::fprintf(file, "P6\n%d %d\n255\n", width, height);
    for (uint32_t pixel : pixels) {
        const unsigned char rgb[3] = {uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel)};
        std::fwrite(rgb, 1, 3, file);
    }
    // Buffered bytes may be written only here, so a failed flush must make the result false.
    return std::fclose(file) == 0;
}

TXSession::~TXSession()
{
    if (m_Display)
        XCloseDisplay(Dpy(m_Display));
}

bool TXSession::Open(std::string& error)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        error = "no X display";
        return false;
    }
    // Stored before the XTest check, so that the destructor closes the connection when that check
    // fails.
    m_Display = display;
    int event = 0, base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &base, &major, &minor)) {
        error = "the X server has no XTest extension";
        return false;
    }
    // The handler holds for the whole process; Xlib's default one would exit on the first error.
    XSetErrorHandler(IgnoreErrors);
    return true;
}

bool TXSession::FindWindow(int pid)
{
    Display* display = Dpy(m_Display);
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return false;
    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        // A window may vanish after XQueryTree, so a failed attribute query skips it; map_state is
        // read only once attributes is filled.
        if (WindowPid(display, children[i]) != pid || !XGetWindowAttributes(display, children[i], &attributes) ||
            attributes.map_state != IsViewable)
            continue;
        m_Window = children[i];
        m_Width = attributes.width;
        m_Height = attributes.height;
        found = true;
    }
    if (children)
        XFree(children);
    return found;
}

bool TXSession::Capture(TCapture& capture)
{
    Display* display = Dpy(m_Display);
    XImage* image = XGetImage(display, m_Window, 0, 0, unsigned(m_Width), unsigned(m_Height), AllPlanes, ZPixmap);
    if (!image)
        return false;
    capture.width = m_Width;
    capture.height = m_Height;
    capture.pixels.resize(size_t(m_Width) * size_t(m_Height));
    // Pixels already laid out as 0xRRGGBB are read straight from the row; other layouts go through
    // XGetPixel.
    const bool plain = image->bits_per_pixel == 32 && image->red_mask == 0xff0000 && image->green_mask == 0xff00 &&
        image->blue_mask == 0xff && image->byte_order == LSBFirst;
    for (int y = 0; y < m_Height; ++y) {
        // Rows may be padded, so the step is bytes_per_line and not the width times the pixel
        // size.
        const auto* row = reinterpret_cast<const uint32_t*>(image->data + size_t(y) * size_t(image->bytes_per_line));
        for (int x = 0; x < m_Width; ++x) {
            const unsigned long pixel = plain ? row[x] : XGetPixel(image, x, y);
            // Drops the top byte: 0xff102030 becomes 0x102030.
            capture.pixels[size_t(y) * size_t(m_Width) + size_t(x)] = uint32_t(pixel & 0xffffff);
        }
    }
    XDestroyImage(image);
    return true;
}

void TXSession::Focus()
{
    XSetInputFocus(Dpy(m_Display), m_Window, RevertToParent, CurrentTime);
    Flush();
}

void TXSession::DestroyWindow()
{
    XDestroyWindow(Dpy(m_Display), m_Window);
    XSync(Dpy(m_Display), False);
    m_Window = 0;
}

void TXSession::MoveTo(int x, int y)
{
    Display* display = Dpy(m_Display);
    int rootX = 0, rootY = 0;
    Window child = 0;
    // XTest moves the pointer in root coordinates, so the window's present position is asked for
    // on each call.
    XTranslateCoordinates(display, m_Window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, CurrentTime);
    Flush();
}

void TXSession::Button(int button, bool down)
{
    XTestFakeButtonEvent(Dpy(m_Display), unsigned(button), down ? True : False, CurrentTime);
    Flush();
}

void TXSession::Click(int button)
{
    Button(button, true);
    Button(button, false);
}

bool TXSession::Key(const std::string& name, bool shift)
{
    Display* display = Dpy(m_Display);
    const KeySym symbol = XStringToKeysym(name.c_str());
    const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
    const KeyCode shiftCode = XKeysymToKeycode(display, XK_Shift_L);
    // Checked before anything is sent, so a failure leaves no key held down.
    if (code == 0 || (shift && shiftCode == 0))
        return false;
    if (shift)
        XTestFakeKeyEvent(display, shiftCode, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (shift)
        XTestFakeKeyEvent(display, shiftCode, False, CurrentTime);
    Flush();
    return true;
}

void TXSession::Flush() { XSync(Dpy(m_Display), False); }
