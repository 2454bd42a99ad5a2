#include "control/MainLoop.h"

#include "platform/Stopwatch.h"

int FramePacingDelay(bool inputFocus, int32_t frameMilliseconds)
{
    if (!inputFocus)
        return 50;
    if (frameMilliseconds < 0)
        frameMilliseconds = 0;
    return frameMilliseconds < 5 ? 5 - frameMilliseconds : 0;
}

TMainLoop::TMainLoop(TMainLoopControl& control, TEventSource& events, const TInputSettings& settings)
    : m_Control(control),
      m_Events(events),
      m_Translator(control, settings, [&events](int x, int y) { events.WarpMouse(x, y); })
{
    SetPointerWarp([&events](int x, int y) { events.WarpMouse(x, y); });
}

TMainLoop::~TMainLoop() { SetPointerWarp(nullptr); }

void TMainLoop::TakePointerPosition()
{
    int x = 0, y = 0;
    if (m_Events.GetPointerPosition(x, y))
        m_Translator.SetPointerPosition(x, y);
}

void TMainLoop::Run()
{
    TStopwatch frameWatch;
    SDL_Event event;
    bool readPointer = true;
    for (;;) {
        // The queued events first: a release that came during a slow frame ends the
        // key before the repeat would count it as held.
        while (m_Events.PollEvent(event))
            m_Translator.HandleEvent(event);
        m_Translator.FlushPendingKey();
        if (m_Control.TakePointerStale() || readPointer)
            TakePointerPosition();
        readPointer = false;
        m_Translator.GenerateKeyRepeat();

        if (!m_Translator.IsApplicationActive()) {
            // A quit that came with the hiding (a window destroyed from outside is
            // unmapped first) ends the loop here: no later event is coming.
            if (!m_Translator.IsRunning())
                return;
            // Minimised: no frames until something happens.
            if (m_Events.WaitEvent(event))
                m_Translator.HandleEvent(event);
            else
                m_Events.Sleep(50);
        } else {
            frameWatch.Restart();
            m_Translator.RunFrameInput();
            m_Control.Update();
            m_Control.Paint(true);
            if (m_Control.IsQuitRequested())
                return;
            int delay = FramePacingDelay(m_Translator.HasInputFocus(), frameWatch.GetElapsed());
            if (delay > 0)
                m_Events.Sleep(delay);
        }
        if (!m_Translator.IsRunning())
            return;
    }
}
