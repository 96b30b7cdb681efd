/*
 * Animates a plasma from a networked scale and blend time. The receive methods record where a
 * blend starts and ends, and Simulate, while the burning flag is set, advances m_flCurrentScale
 * and then derives from it the size and height of the flames, the glow and the decal timer.
 * Heights are built up from the change in scale since the last frame, so the previous scales kept
 * in the sprites and in m_flGlowPrevScale must be read before they are overwritten.
 */
#include "client/effects/c_plasma.h"

#include <algorithm>
#include <cmath>

#include "client/effects/c_baseparticleentity.h"
#include "client/effects/c_fire_smoke.h"
#include "client/entry/client_clock.h"
#include "client/entry/dt_recv.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/cliententitylist.h"
#include "client/view/clientleafsystem.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/iclientrender.h"
#include "shared/effects/decal_emitter.h"

namespace
{
constexpr int kRenderTransAdd = 5;
constexpr int kPlasmaRenderWorldGlow = 7;
constexpr float kPlasmaTinyScale = 0.000001f;
constexpr float kTinyGlow = 0.0000001f;
constexpr int kPlasmaBurning = 0x1;
} // namespace

EXTERN_RECV_TABLE(DT_BaseEntity);

// The server sends no start scale: the plasma starts from nothing.
QV_CLIENT_CLASS_IMPL(C_Plasma, DT_Plasma, CPlasma);
RECV_TABLE_BEGIN(C_Plasma, DT_Plasma)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)),
	RecvPropFloat(RECV_MEMBER(m_flScale), 0, RecvProxy_FlameScale<C_Plasma>),
	RecvPropFloat(RECV_MEMBER(m_flScaleTime), 0, RecvProxy_FlameScaleTime<C_Plasma>), RecvPropInt(RECV_MEMBER(m_nFlags)),
	RecvPropInt(RECV_MEMBER(m_nPlasmaModelIndex)), RecvPropInt(RECV_MEMBER(m_nPlasmaModelIndex2)),
	RecvPropInt(RECV_MEMBER(m_nGlowModelIndex)),
RECV_TABLE_END()

C_Plasma::C_Plasma() = default;

C_Plasma::~C_Plasma() = default;

void C_Plasma::ReceiveScale(float scale)
{
	// A repeated value must not restart the blend, or the start scale would be reset halfway
	// through.
	if (scale == m_flScale)
		return;
	m_flBlendEndScale = scale;
	// Starts from the scale now shown, not the old target, so a change in the middle of a blend
	// causes no jump.
	m_flBlendStartScale = m_flCurrentScale;
	m_flScale = scale;
}

void C_Plasma::ReceiveScaleTime(float seconds)
{
	if (seconds == m_flScaleTime)
		return;
	StartFlameScaleBlend(seconds, ClientCurTime(), m_flBlendStartTime, m_flBlendEndTime);
	m_flScaleTime = seconds;
}

void C_Plasma::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseEntity::OnDataChanged(updateType);
	if (updateType == UPDATE_KIND_CREATED)
		StartPlasma();
}

void C_Plasma::StartPlasma()
{
	m_flSpawnInterval = 0.1f;
	m_flSpawnAccumulated = 0.0f;
	m_flDecalInterval = 0.05f;
	m_flDecalAccumulated = 0.0f;
	for (int i = 0; i < NUM_PLASMA_FLAMES; ++i)
	{
		C_PlasmaSprite& flame = m_FlameSprites[i];
		const float yaw = Helper_RandomFloat(0.0f, 360.0f) * 3.14159265358979f / 180.0f;
		flame.m_vecFlameDir = Vector(std::cos(yaw), std::sin(yaw), 0.0f);
		const int model = (i & 1) ? m_nPlasmaModelIndex : m_nPlasmaModelIndex2;
		flame.SetModelIndex(model);
		flame.SetLocalOrigin(GetLocalOrigin());
		// A random first frame and a rate of 15 to 20 keep the six flames from animating in step.
		flame.m_flFrame = static_cast<float>(Helper_RandomInt(0, FlameModelFrameCount(model) - 1));
		flame.m_flSpriteFramerate = static_cast<float>(Helper_RandomInt(15, 20));
		flame.SetScale(m_flStartScale);
		flame.m_nRenderMode = kPlasmaRenderWorldGlow;
		flame.m_nRenderFX = 0;
		flame.SetRenderColor(255, 255, 255, 255);
		flame.SetBrightness(255);
		// Later flames are smaller: flame 1 gets 5/6 of the plasma's scale and flame 5 only 1/6.
		m_FlameSizeFactors[i] = i == 0 ? 1.0f : 1.0f - static_cast<float>(i) / 6.0f;
	}
	m_GlowSprite.SetModelIndex(m_nGlowModelIndex);
	m_GlowSprite.SetLocalOrigin(GetLocalOrigin());
	m_GlowSprite.SetScale(m_flStartScale);
	m_GlowSprite.m_nRenderMode = kRenderTransAdd;
	m_GlowSprite.m_nRenderFX = 0;
	m_GlowSprite.SetRenderColor(255, 255, 255, 255);
	m_GlowSprite.SetBrightness(255);
	m_flGlowPrevScale = m_flStartScale;
	m_GlowSprite.AddToLeafSystem(RENDER_GROUP_TRANSLUCENT);
	for (C_PlasmaSprite& flame : m_FlameSprites)
		flame.AddToLeafSystem(RENDER_GROUP_TRANSLUCENT);
}

// Depends on the clock alone, so the calls made within one frame agree while the clock stands
// still. The result stays within 0.2 of zero; at time 0 it is -0.05.
float C_Plasma::Flicker()
{
	const float t = ClientCurTime();
	return (std::sin(t * 2000.0f) * 0.5f + std::sin(t * 10000.0f) - std::cos(t * 8000.0f) * 0.5f) * 0.1f;
}

bool C_Plasma::Simulate()
{
	C_BaseEntity::Simulate();
	// Without the burning flag the sprites and both scales stay as they were.
	if (!(m_nFlags & kPlasmaBurning))
		return true;
	UpdatePlasma();
	ShowFlames();
	// Taken after UpdatePlasma has moved the scale and before the old value is replaced. Growth
	// from 1.0 to 1.1 lifts the glow by 3.2 units, and shrinking lowers it again.
	const float grown = m_flCurrentScale - m_flGlowPrevScale;
	m_flGlowPrevScale = m_flCurrentScale;
	const float g = 1.5f * m_flCurrentScale;
	// At a scale near zero a negative flicker would make the size negative, hence the floor.
	const float scale = g + Flicker() < kTinyGlow ? kTinyGlow : g + Flicker();
	m_GlowSprite.SetScale(scale);
	Vector origin = m_GlowSprite.GetLocalOrigin();
	origin.z += 32.0f * grown;
	m_GlowSprite.SetLocalOrigin(origin);
	return true;
}

void C_Plasma::UpdatePlasma()
{
	// The blend comes first because placing the flames and the decal test below both read
	// m_flCurrentScale.
	BlendScale();
	AnimateFlames();
	PlaceFlames();
	if (!(m_flCurrentScale > 0.1f))
		return;
	RunEmissionTimer(ClientFrameTime(), m_flDecalAccumulated, m_flDecalInterval,
					 [this](float)
					 {
						 C_BaseEntity* world = ClientEntityList().GetBaseEntity(0);
						 const int decal =
							 g_pDecalEmitterSystem ? g_pDecalEmitterSystem->GetDecalIndexForGroup("PlasmaGlowFade") : -1;
						 // The counter moves only when a decal is really shot, so a missing world,
						 // emitter system or effects interface leaves it unchanged.
						 if (world && decal >= 0 && effects)
						 {
							 const Vector& worldOrigin = world->GetAbsOrigin();
							 const QAngle& worldAngles = world->GetAbsAngles();
							 const Vector& origin = GetAbsOrigin();
							 effects->DecalShoot(decal, 0, world->GetModel(), worldOrigin, worldAngles, origin, nullptr,
												 0);
							 ++m_nDecalsLaid;
						 }
						 return true;
					 });
}

void C_Plasma::BlendScale()
{
	if (m_flCurrentScale == m_flBlendEndScale)
		return;
	m_flCurrentScale = m_flStartScale =
		BlendedFlameScale(m_flBlendStartScale, m_flBlendEndScale, m_flBlendStartTime, m_flBlendEndTime, ClientCurTime());
}

void C_Plasma::AnimateFlames()
{
	for (C_PlasmaSprite& flame : m_FlameSprites)
		AnimateFlameSprite(flame, ClientFrameTime());
}

void C_Plasma::PlaceFlames()
{
	const Vector centre = GetAbsOrigin();
	for (int i = 0; i < NUM_PLASMA_FLAMES; ++i)
	{
		C_PlasmaSprite& flame = m_FlameSprites[i];
		const float scale = m_FlameSizeFactors[i] * m_flCurrentScale;
		// The sprite still holds last frame's scale here; read after SetScale, the growth would be
		// lost and the flame would not rise.
		const float grow = scale - flame.m_flSpriteScale;
		// x and y are rebuilt from the centre each frame, while z is carried over from the sprite
		// so that its rise adds up. Growing from 0 to 1 lifts flame 0 by 64 units in total.
		Vector position(centre.x, centre.y, flame.GetLocalOrigin().z);
		flame.SetScale(std::max(scale, kPlasmaTinyScale));
		// Flame 0 stays in the centre. The scale already includes the size factor, so at plasma
		// scale 1 flame 1 stands about 33 units out and flame 5 about 7.
		if (i != 0)
			position += flame.m_vecFlameDir * 40.0f * scale;
		position.z += 64.0f * grow;
		flame.SetLocalOrigin(position);
	}
}

void C_Plasma::ShowFlames()
{
	for (C_PlasmaSprite& flame : m_FlameSprites)
	{
		if (flame.m_flSpriteScale > 0.0f)
		{
			flame.SetRenderColor(255, 255, 255, flame.GetRenderColor().a);
			flame.SetBrightness(255);
		}
		flame.UpdateVisibility();
	}
}
