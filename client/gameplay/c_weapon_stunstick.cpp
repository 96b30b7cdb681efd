/*
 * Draws the stun stick's glow and arcs and the crossbow bolt's streak, and makes a spark when a
 * bolt is loaded. For the stick, DrawModel adds the glow and ClientThink the occasional arc; both
 * depend on the received active flag and start from TipPosition. The bolt records its position on
 * creation, and its DrawModel lays sprites along the line from there to where it is now. Sprites
 * use the bound material, so binding must come before DrawSprite.
 */
#include "client/gameplay/c_weapon_stunstick.h"

#include <algorithm>

#include "brodel1/math/mathlib.h"
#include "client/effects/beamdraw.h"
#include "client/effects/clienteffectdispatch.h"
#include "client/effects/fx_sparks.h"
#include "client/effects/particles_simple.h"
#include "client/effects/viewrenderbeams.h"
#include "client/entry/client_clock.h"
#include "client/entry/engine_interfaces.h"
#include "client/gameplay/kr_weapon_identity.h"
#include "client/view/clienteffectprecachesystem.h"
#include "client/view/cliententitylist.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/material_system.h"
#include "shared/effects/effect_data.h"

namespace
{

constexpr int kTipAttachment = 1;
constexpr int kArcEndAttachment = 2;
constexpr float kThinkEveryFrame = -1293.0f;

// The materials both weapons draw with, found once per level.
CLIENTEFFECT_GROUP(PrecacheEffectCrossbow, "effects/muzzleflash1");
CLIENTEFFECT_GROUP(PrecacheEffectStunstick, "effects/stunstick");

// Finds and binds a material for the sprites that follow; null when there is no material system.
IMaterial* BindMaterial(const char* name)
{
	if (!materials)
		return nullptr;
	IMaterial* material = materials->LookupMaterial(name, nullptr, false);
	materials->Bind(material, nullptr);
	return material;
}

// One view-facing quad of the bound material, size units from its centre to each side.
void DrawSprite(IMaterial* material, const Vector& at, float size, float grey)
{
	const float colour[3] = {grey, grey, grey};
	DrawHaloQuad(material, at, size, colour);
}

// The crossbow's bolt being loaded: a spark at the attachment.
void CrossbowLoadCallback(const CEffectData& data)
{
	C_BaseEntity* entity = ClientEntityList().GetBaseEntity(data.m_nEntIndex);
	Vector position;
	QAngle angles;
	// No spark is made when the entity is not known to the client or has no such attachment.
	if (entity && entity->GetAttachment(data.m_nAttachmentIndex, position, angles))
		FX_ElectricSpark(position, 1, 1, nullptr);
}
QV_CLIENT_EFFECT("CrossbowLoad", CrossbowLoadCallback);

// The stick's flag is the received value's low byte.
void RecvProxy_LowByte(const RecvProxyInput* data, void*, void* out)
{
	*static_cast<uint8_t*>(out) = static_cast<uint8_t>(data->m_Value.m_Int & 0xFF);
}
} // namespace

// --- the stun stick -------------------------------------------------------------------------------

KR_WEAPON_PREDICTION_DESC(C_WeaponStunStick, C_BaseKRBludgeonWeapon, CWeaponStunStick)
KR_WEAPON_MAP_NAME("weapon_stunstick", C_WeaponStunStick, CWeaponStunStick);

EXTERN_RECV_TABLE(DT_BaseKRBludgeonWeapon);
QV_CLIENT_CLASS_IMPL(C_WeaponStunStick, DT_WeaponStunStick, CWeaponStunStick);
RECV_TABLE_BEGIN(C_WeaponStunStick, DT_WeaponStunStick)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseKRBludgeonWeapon)),
	RecvPropInt(RECV_MEMBER(m_bActive), 0, RecvProxy_LowByte), RECV_TABLE_END()

void C_WeaponStunStick::TipPosition(Vector& tip)
{
	// Without the attachment the entity's own origin and angles stand for it, pulled back alike.
	QAngle angles;
	GetAttachment(kTipAttachment, tip, angles);
	Vector forward;
	AnglesToVectors(angles, &forward, nullptr, nullptr);
	// The forward vector has unit length, so the tip moves back by one unit.
	tip -= forward;
}

int C_WeaponStunStick::DrawModel(int flags)
{
	if (m_bActive)
	{
		// A wide faint sprite goes down first and a small bright one over it. Sizes and greys are
		// drawn afresh each time, which makes the glow flicker.
		const float dim = Helper_RandomFloat(0.1f, 0.2f);
		Vector tip;
		TipPosition(tip);
		// One binding serves both sprites.
		IMaterial* material = BindMaterial("effects/stunstick");
		DrawSprite(material, tip, Helper_RandomFloat(4.0f, 6.0f), dim);
		const float bright = Helper_RandomFloat(0.9f, 1.0f);
		DrawSprite(material, tip, Helper_RandomFloat(2.0f, 3.0f), bright);
	}
	return C_BaseCombatWeapon::DrawModel(flags);
}

void C_WeaponStunStick::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseCombatWeapon::OnDataChanged(updateType);
	if (updateType == UPDATE_KIND_CREATED)
		SetNextClientThink(kThinkEveryFrame);
}

void C_WeaponStunStick::ClientThink()
{
	// The random draw comes last, so it is made only for an active stick while time is moving. It
	// passes one time in six per think, so arcs come more often at higher frame rates.
	if (!m_bActive || ClientFrameTime() == 0.0f || Helper_RandomInt(0, 5) != 0)
		return;
	Vector start;
	TipPosition(start);
	BeamInfo_t beam;
	beam.kind = 9;
	// Both ends are on this weapon, at different attachments.
	beam.startEntity = this;
	beam.endEntity = this;
	beam.startAttachment = kTipAttachment;
	beam.endAttachment = kArcEndAttachment;
	beam.start = start;
	// The range of -6 to 2 shifted by 2 is -4 to 4 on each axis, so the end scatters evenly around
	// the tip.
	beam.end = start + Helper_RandomVector(-6.0f, 2.0f) + Vector(2, 2, 2);
	beam.modelName = "sprites/physbeam.vmt";
	beam.haloScale = 0.0f;
	// So short a life makes each arc a single flash; another needs a new lucky draw.
	beam.life = 0.01f;
	beam.width = Helper_RandomFloat(0.5f, 2.0f);
	beam.endWidth = 0.0f;
	beam.fadeLength = 0.0f;
	beam.amplitude = Helper_RandomFloat(1.0f, 2.0f);
	beam.brightness = 255.0f;
	beam.speed = 0.0f;
	beam.startFrame = 0;
	beam.frameRate = 1.0f;
	beam.red = beam.green = beam.blue = 255.0f;
	beam.renderable = true;
	beam.segments = 8;
	beam.flags = 384;
	if (beams)
		beams->CreateBeamPoints(beam);
}

// --- the crossbow bolt ----------------------------------------------------------------------------

EXTERN_RECV_TABLE(DT_BaseCombatCharacter);
QV_CLIENT_CLASS_IMPL(C_CrossbowBolt, DT_CrossbowBolt, CCrossbowBolt);
RECV_TABLE_BEGIN(C_CrossbowBolt, DT_CrossbowBolt)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseCombatCharacter)), RECV_TABLE_END()

void C_CrossbowBolt::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseAnimating::OnDataChanged(updateType);
	if (updateType != UPDATE_KIND_CREATED)
		return;
	m_bUpdated = false;
	// Starting from the current position makes the distance zero, so no streak is drawn until the
	// bolt has moved.
	m_vecLastOrigin = GetAbsOrigin();
	SetNextClientThink(kThinkEveryFrame);
}

int C_CrossbowBolt::DrawModel(int flags)
{
	// The sign bit of the flags picks the pass: when it is clear the model is drawn, and when it
	// is set only the streak.
	if (flags >= 0)
		return C_BaseAnimating::DrawModel(flags);
	IMaterial* material = materials ? materials->LookupMaterial("effects/muzzleflash1", nullptr, false) : nullptr;
	const Vector origin = GetAbsOrigin();
	Vector direction = origin - m_vecLastOrigin;
	// Normalising returns the old length, so this is the distance from the recorded position, not
	// a rate per second. Zero means there is no direction to draw along.
	float speed = NormalizeVector(direction);
	if (speed > 32.0f)
		speed = 32.0f;
	if (speed > 0.0f)
	{
		// Sprites are spaced at half the distance, up to 4 units: a distance of 6 gives 3, and 8
		// or more gives 4.
		const float stepLength = std::min(speed * 0.5f, 4.0f);
		// Begins ahead of the bolt and steps backwards before each sprite. With steps of 4 the
		// first is 20 units in front and the twentieth 56 behind.
		Vector at = origin + direction * 24.0f;
		const Vector step = -direction * stepLength;
		if (materials)
			materials->Bind(material, nullptr);
		for (int i = 0; i < 20; ++i)
		{
			at += step;
			// The first six sprites keep a grey of 0.25; it then falls, through 0.15 at i = 8, to
			// 0.05 from i = 11 on.
			const float fade = std::clamp(static_cast<float>(i - 5) * 0.16666667f, 0.0f, 1.0f);
			DrawSprite(material, at, 3.0f, 0.25f - 0.2f * fade);
		}
	}
	// Comes after the streak, which needs the old position. A draw with no frame time leaves the
	// position alone, so a paused view repeats the same streak. Once m_bUpdated is set, further
	// draws leave it alone too.
	if (ClientFrameTime() > 0.0f && !m_bUpdated)
	{
		m_bUpdated = true;
		m_vecLastOrigin = origin;
	}
	return 1;
}
