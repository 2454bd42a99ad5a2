/*
 * Keeps the height and pitch of a camera and turns them into an eye position and view matrix; the
 * setters only store and flag a change, so Update must run before GetView reflects it.
 */
#include "mmedialib/ModelCamera.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

TModelCamera::TModelCamera(float height, float pitch)
    : m_Projection(glm::perspective(glm::radians(45.0f), 1.0f, 0.01f, 100.0f))
    , m_Height(height)
    , m_Pitch(pitch)
{
}

void TModelCamera::SetHeight(float height)
{
    if (height != m_Height) {
        m_Height = height;
        m_HeightChanged = true;
    }
}

void TModelCamera::SetPitch(float pitch)
{
    if (pitch != m_Pitch) {
        m_Pitch = pitch;
        m_PitchChanged = true;
    }
}

void TModelCamera::Update()
{
    // Straight above or below, the view direction would be parallel to the up vector.
    float pitch = m_Pitch;
    if (pitch <= -90.0f)
        pitch = -89.0f;
    else if (pitch >= 90.0f)
        pitch = 89.0f;
    // The sign is flipped so that a negative pitch raises the eye: -30 puts it 1 above the height
    // looked at and about 1.73 in front.
    const float c = -pitch * float(M_PI) / 180.0f;
    m_Eye = glm::vec3(0.0f, m_Height + 2.0f * std::sin(c), 2.0f * std::cos(c));
}

bool TModelCamera::TakeChanged()
{
    const bool changed = m_HeightChanged || m_PitchChanged;
    m_HeightChanged = m_PitchChanged = false;
    return changed;
}

glm::mat4 TModelCamera::GetView() const
{
    return glm::lookAt(m_Eye, glm::vec3(0.0f, m_Height, 0.0f), m_Up);
}
