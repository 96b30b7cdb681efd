/*
 * Shows the flash of an explosion, and pairs it with a sound when a missile is shot down, either
 * by direct call or through the effect dispatched by name.
 */
#include "client/effects/c_recipientfilter.h"
#include "client/effects/clienteffectdispatch.h"
#include "client/effects/fx_overlays.h"
#include "client/entry/c_baseentity.h"
#include "shared/effects/effect_data.h"

CExplosionOverlay* FX_ExplosionOverlay(const Vector& origin, float horzSize, float vertSize)
{
	CExplosionOverlay* overlay = new CExplosionOverlay;
	overlay->m_vPos = origin;
	overlay->m_nSprites = 1;
	overlay->m_vBaseColors[0] = Vector(1.0f, 0.9f, 0.7f);
	overlay->m_Sprites[0].m_vColor = overlay->m_vBaseColors[0];
	overlay->m_Sprites[0].m_flHorzSize = horzSize;
	overlay->m_Sprites[0].m_flVertSize = vertSize;
	return ActivateOwnedGlow(overlay);
}

CExplosionOverlay* FX_RPGShotDown(const Vector& origin)
{
	CLocalPlayerFilter filter;
	C_BaseEntity::EmitSound(filter, 0, "Missile.ShotDown", &origin);
	// Starts almost invisible: the overlay grows by 16 units a second, so it reaches about 1.6 in
	// its 0.1 s.
	return FX_ExplosionOverlay(origin, 0.01f, 0.005f);
}

namespace
{
void RPGShotDownCallback(const CEffectData& data) { FX_RPGShotDown(data.m_vOrigin); }
} // namespace

QV_CLIENT_EFFECT("RPGShotDown", RPGShotDownCallback);
