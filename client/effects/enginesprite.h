#pragma once
// The client's record of one of the engine's sprites, which the engine
// allocates at the size the client names and the client fills.
#include <cstdint>

class IMaterial;

class CEngineSprite
{
public:
	// Finds the sprite's material; false when it is missing.
	bool Init(const char* name);
	void Shutdown() {}
	IMaterial* GetMaterial() const { return m_material; }

private:
	int32_t m_width = 0;
	int32_t m_height = 0;
	int32_t m_numFrames = 0;
	IMaterial* m_material = nullptr;
	// The texture area the frames use (0..1).
	float m_up = 0.0f, m_down = 0.0f, m_left = 0.0f, m_right = 0.0f;
	bool m_videoMaterial = false;
};
