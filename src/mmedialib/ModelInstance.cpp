/*
 * Ties one animation index and its playback rate to a model that it points to but does not delete.
 * Render passes on the stored rate and the animation calls the stored index, while the duration is
 * worked out here from stored values alone. Detach clears the model pointer, which the forwarding
 * methods test on each call.
 */
#include "mmedialib/ModelInstance.h"

#include <cmath>
#include <limits>

#include "mmedialib/Model.h"

TModelInstance::TModelInstance(TModel* model, const std::string& path, int index, const std::string& name,
    double duration, double framesPerSecond, TPictureIO* picture, int texture)
    : m_Model(model)
    , m_Path(path)
    , m_Index(index)
    , m_Name(name)
    , m_Duration(duration)
    , m_FramesPerSecond(framesPerSecond)
    , m_Picture(picture)
    , m_Texture(texture)
{
}

void TModelInstance::SetRotation(int angle)
{
    if (m_Model != nullptr)
        m_Model->SetRotation(angle);
}

void TModelInstance::Render(int milliseconds, int drawnSize)
{
    if (m_Model != nullptr)
        m_Model->Render(milliseconds, m_FramesPerSecond, drawnSize);
}

void TModelInstance::ApplyAnimation()
{
    if (m_Model != nullptr)
        m_Model->ApplyAnimation(m_Index);
}

bool TModelInstance::IsAnimationCurrent() const
{
    return m_Model != nullptr && m_Model->IsAnimationCurrent(m_Index);
}

int TModelInstance::GetDurationMs() const
{
    const double f = m_FramesPerSecond != 0.0 ? m_FramesPerSecond : 15.0;
    // Adding 0.5 before truncating rounds to the nearest millisecond: a duration of 50 at rate 0
    // falls back to 15 and gives 3333. The negated test below also turns NaN into 0.
    const double ms = std::trunc(m_Duration / f * 1000.0 + 0.5);
    // Durations come from model files: keep them in an int's range.
    if (!(ms >= 0.0))
        return 0;
    // The limit is compared as a double first, because converting an out-of-range double to int is
    // undefined.
    return ms >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(ms);
}

TPoint TModelInstance::GetProjectedPoint() const
{
    return m_Model != nullptr ? m_Model->GetProjectedPoint() : TPoint(0, 0);
}

TRect TModelInstance::GetScreenRect(const TRect& area) const
{
    return m_Model != nullptr ? m_Model->GetScreenRect(area) : area;
}

void TModelInstance::Detach()
{
    // Name, path, index, duration and rate stay, so GetDurationMs gives the same result after
    // this.
    m_Model = nullptr;
    m_Picture = nullptr;
    m_Texture = -1;
}
