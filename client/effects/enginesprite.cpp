/*
 * Looks up a sprite's material and sets one frame covering the whole texture; a failed lookup
 * leaves no material, not the former one.
 */
#include "client/effects/enginesprite.h"

#include "client/entry/engine_interfaces.h"
#include "platform/engine/material_system.h"

bool CEngineSprite::Init(const char* name)
{
	m_material = nullptr;
	if (!materials || !name)
		return false;
	IMaterial* material = materials->FindMaterial(name, "Sprite textures", true);
	// A lookup can also fail by answering with the error material, so null alone is no sufficient
	// test.
	if (!material || material->IsErrorMaterial())
		return false;
	m_material = material;
	m_numFrames = 1;
	m_up = m_left = 0.0f;
	m_down = m_right = 1.0f;
	return true;
}
