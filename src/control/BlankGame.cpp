/*
 * Stands in for a game: the services create one control, which clears the window to black, and
 * answer the start-up calls without loading anything. The control belongs to the services, so the
 * pointer they hand out ends with the next create, a delete or their destruction.
 */
#include "control/BlankGame.h"

#include <epoxy/gl.h>
#include <unistd.h>

#include "platform/Log.h"

void TBlankGameControl::Paint(bool present)
{
    if (!m_Window.IsOpen())
        return;
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (present)
        m_Window.SwapBuffers();
}

TBlankStartupServices::~TBlankStartupServices() { DeleteGameControl(); }

TMainLoopControl* TBlankStartupServices::CreateGameControl()
{
    // Releasing the earlier control first keeps a second call from leaking it.
    DeleteGameControl();
    m_Control = new TBlankGameControl(m_Window);
    return m_Control;
}

bool TBlankStartupServices::PreLoad(const std::string& inputFile, bool useLocalFolder)
{
    // No file named means nothing to check, which counts as success.
    if (inputFile.empty())
        return true;
    if (access(inputFile.c_str(), R_OK) != 0)
        return false;
    LogWarning("This player cannot load games yet; '%s' is not run.", inputFile.c_str());
    return true;
}

bool TBlankStartupServices::SetUpGraphics(const TSize& surfaceSize, const TSize& gameSize, TViewport& viewport)
{
    viewport = LetterboxViewport(surfaceSize, gameSize);
    return true;
}

void TBlankStartupServices::DeleteGameControl()
{
    delete m_Control;
    // Null lets the destructor delete again after an explicit call.
    m_Control = nullptr;
}

TViewport LetterboxViewport(const TSize& surfaceSize, const TSize& gameSize)
{
    TViewport vp {0, 0, gameSize.width, gameSize.height};
    // Keeps zero out of the divisions below; the game's own size is returned.
    if (surfaceSize.width <= 0 || surfaceSize.height <= 0 || gameSize.width <= 0 || gameSize.height <= 0)
        return vp;
    // Widest rectangle of the game's aspect that fits, centred.
    long long w = surfaceSize.width;
    // 320x240 on 1920x1080 gives height 1440, too tall, so it becomes 1080 with width 1440 and x
    // 240.
    long long h = w * gameSize.height / gameSize.width;
    if (h > surfaceSize.height) {
        h = surfaceSize.height;
        w = h * gameSize.width / gameSize.height;
    }
    vp.width = static_cast<int>(w);
    vp.height = static_cast<int>(h);
    vp.x = (surfaceSize.width - vp.width) / 2;
    vp.y = (surfaceSize.height - vp.height) / 2;
    return vp;
}
