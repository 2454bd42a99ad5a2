#pragma once
// The camera and the light of a model's little scene. The camera circles the model's
// vertical axis at distance 2, looking at a point at its height.

#include <glm/glm.hpp>

class TModelLight {
public:
    TModelLight(const glm::vec3& position, const glm::vec4& ambient, const glm::vec4& diffuse)
        : m_Position(position.x, -position.y, position.z), m_Ambient(ambient), m_Diffuse(diffuse)
    {
    }
    // The y given is stored negated (the model's picture is drawn upside down).
    void SetPosition(const glm::vec3& position) { m_Position = glm::vec3(position.x, -position.y, position.z); }
    void SetAmbient(const glm::vec4& colour) { m_Ambient = colour; }
    void SetDiffuse(const glm::vec4& colour) { m_Diffuse = colour; }
    const glm::vec3& GetPosition() const { return m_Position; }
    const glm::vec4& GetAmbient() const { return m_Ambient; }
    const glm::vec4& GetDiffuse() const { return m_Diffuse; }

private:
    glm::vec3 m_Position;
    glm::vec4 m_Ambient;
    glm::vec4 m_Diffuse;
};

class TModelCamera {
public:
    TModelCamera(float height, float pitch);
    void SetHeight(float height);
    void SetPitch(float pitch);
    void Update();
    // Whether the height or the pitch changed since the last call.
    bool TakeChanged();
    const glm::mat4& GetProjection() const { return m_Projection; }
    glm::mat4 GetView() const;
    const glm::vec3& GetEye() const { return m_Eye; }

private:
    glm::vec3 m_Eye { 0.0f };
    glm::vec3 m_Up { 0.0f, 1.0f, 0.0f };
    glm::mat4 m_Projection;
    float m_Height = 0.0f;
    float m_Pitch = 0.0f;
    bool m_HeightChanged = false;
    bool m_PitchChanged = false;
};
