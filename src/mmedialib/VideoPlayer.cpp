#include "mmedialib/VideoPlayer.h"

#include "platform/Log.h"

bool TNoVideoPlayer::Play(const TVideoRequest& request)
{
    LogWarning("Video '%s' is not played: this player cannot play videos yet.", request.file.GetFullPath().c_str());
    return false;
}
