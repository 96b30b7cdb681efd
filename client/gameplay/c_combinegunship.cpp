/*
 * Draws the gunship's belly cannon as a beam, a flash and a light, each read from keyframe tracks
 * at the effect's own clock. Server messages start the charge, release the shot or end the effect,
 * while networked data moves the beam's far end. The charge holds the clock at 3.0; the shot lifts
 * that hold and the remaining keys fade everything out. Each draw advances the clock, samples the
 * tracks and draws the parts whose tracks have a value at that time.
 */
#include "client/gameplay/c_combinegunship.h"

#include <algorithm>
#include <cmath>

#include "brodel1/bitbuf/bitbuf.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "client/animation/c_baseanimating.h"
#include "client/effects/clienteffectdispatch.h"
#include "client/effects/fx_impact.h"
#include "client/effects/fx_line.h"
#include "client/effects/meshbuilder.h"
#include "client/effects/pixelvisibility.h"
#include "client/entry/client_clock.h"
#include "client/gameplay/fx_kr2_gunfire.h"
#include "client/entry/dt_recv.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/clienteffectprecachesystem.h"
#include "client/view/viewrender_state.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/material_system.h"

// Must stay above the builder below: objects in one source file are constructed in order of
// definition, so the tracks exist before keys are added to them.
CKeyframeTrack GunshipEnvelope[10];

namespace
{
struct GunshipEnvelopeBuilder
{
	// A key's last number shapes the span that arrives at it, and a track has no value from its
	// last key on. At 3.0 the flash is a third of the way from 2.9 to 3.2 on curve 3, which gives
	// 1 - sqrt(1/3), about 0.42.
	GunshipEnvelopeBuilder()
	{
		CKeyframeTrack* t = GunshipEnvelope;
		// flash brightness
		t[2].AddKey(0.0f, 0, 0), t[2].AddKey(0.5f, 1, 1), t[2].AddKey(2.9f, 1, 0), t[2].AddKey(3.2f, 0, 3);
		// flash size
		t[3].AddKey(0.0f, 0, 0), t[3].AddKey(2.9f, 1, 2), t[3].AddKey(5.0f, 1, 0);
		// beam brightness
		t[4].AddKey(0.0f, 0, 0), t[4].AddKey(2.5f, 1, 1), t[4].AddKey(3.0f, 1, 0), t[4].AddKey(3.2f, 0, 2);
		// beam width
		t[5].AddKey(0.0f, 0, 0), t[5].AddKey(2.5f, 0.25f, 1), t[5].AddKey(2.8f, 1, 2), t[5].AddKey(3.0f, 4, 2);
		t[5].AddKey(3.2f, 0, 3);
		// light
		t[8].AddKey(0.0f, 0, 0), t[8].AddKey(3.0f, 1, 0), t[8].AddKey(5.0f, 0, 1);
	}
} s_GunshipEnvelopeBuilder;

void ImpactGunshipCallback(const CEffectData& data) { ImpactEffectSequence(data, 3); }
} // namespace

QV_CLIENT_EFFECT("ImpactGunship", ImpactGunshipCallback);
CLIENTEFFECT_GROUP(PrecacheGunshipFX, "sprites/bluelaser1", "effects/blueblackflash")

IMaterial* CannonMaterial(const char* name)
{
	return materials ? materials->LookupMaterial(name, TEXTURE_GROUP_CLIENT_EFFECTS) : nullptr;
}

// Expects a scale in 0..1: 0.42 gives 107, while 1.5 would give 382 and wrap to 126.
uint8_t CannonByte(float scale) { return static_cast<uint8_t>(static_cast<int>(255.0f * scale)); }

void CannonRenderBounds(const Vector& origin, const Vector& target, Vector& mins, Vector& maxs)
{
	for (int i = 0; i < 3; ++i)
	{
		mins[i] = std::min(origin[i], target[i]) - origin[i];
		maxs[i] = std::max(origin[i], target[i]) - origin[i];
	}
}

void ReadCannonMessage(CBitBufferReader& message, int& kind, Vector& point)
{
	// A message cut short reads as zeros from where it ends.
	kind = message.ReadByte();
	// Other kinds carry no point and leave the caller's value untouched, so it has no meaning for
	// them.
	if (kind == 1 || kind == 2)
		message.ReadBitVec3Coord(point);
}

void CannonLight(int key, const Vector& origin, float r, float g, float b, float radius)
{
	DynamicLight* light = effects ? effects->AllocateDynamicLight(key) : nullptr;
	if (!light)
		return;
	light->origin = origin;
	light->red = static_cast<uint8_t>(r);
	light->green = static_cast<uint8_t>(g);
	light->blue = static_cast<uint8_t>(b);
	light->exponent = 5;
	light->radius = radius;
	// The light dies a millisecond from now, so it has to be asked for again in each drawn frame.
	light->dieTime = ClientCurTime() + 0.001f;
}

void ViewFacingQuadCorners(const Vector& centre, float width, float height, const Vector& viewOrigin,
						   const Vector& viewUp, const Vector& viewRight, Vector corners[4])
{
	Vector d = viewOrigin - centre;
	Vector h(1.0f, 0.0f, 0.0f), v(0.0f, 1.0f, 0.0f);
	// With the eye on the centre there is no direction to face, so the world's x and y axes stand
	// in.
	if (d.Length() >= 0.001f)
	{
		NormalizeVector(d);
		h = CrossProduct(viewUp, d);
		// A quad straight along the view's up axis from the eye makes this cross product vanish,
		// so the axes are built from the view's right instead.
		if (h.Length() < 0.001f)
		{
			v = CrossProduct(d, viewRight);
			NormalizeVector(v);
			h = CrossProduct(v, d);
		}
		else
		{
			NormalizeVector(h);
			v = CrossProduct(d, h);
		}
	}
	const Vector halfV = v * (height * 0.5f), halfH = h * (width * 0.5f);
	// Seen from the eye the order is bottom left, top left, top right, bottom right, which the
	// texture coordinates in DrawViewFacingQuad rely on.
	corners[0] = centre - halfV - halfH;
	corners[1] = centre + halfV - halfH;
	corners[2] = centre + halfV + halfH;
	corners[3] = centre - halfV + halfH;
}

void DrawViewFacingQuad(const Vector& centre, float width, float height, const uint8_t colour[4])
{
	if (!materials)
		return;
	Vector corners[4];
	ViewFacingQuadCorners(centre, width, height, CurrentViewOrigin(), CurrentViewUp(), CurrentViewRight(), corners);
	static const float kTexture[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
	CMeshBuilder builder;
	builder.Begin(materials->DynamicMeshFor(true), MATERIAL_QUADS, 1);
	for (int i = 0; i < 4; ++i)
	{
		builder.Position3fv(&corners[i].x);
		builder.Color4ub(colour[0], colour[1], colour[2], colour[3]);
		builder.TexCoord2f(0, kTexture[i][0], kTexture[i][1]);
		builder.AdvanceVertex();
	}
	builder.End(false, true);
}

// --- the cannon effect ---------------------------------------------------------------------------

int C_GunshipFX::DrawModel(int)
{
	if (!m_bActive)
		return 1;
	QV_PROFILE_BUDGET("C_GunshipFX::DrawModel", "Particle/Effect Rendering");
	FollowAttachment();
	float t = m_flTime + ClientFrameTime();
	m_flTime = t;
	// While a limit is set the clock stops at it (2.95 + 0.1 gives 3.0) and the beam's start
	// follows the muzzle. Once the shot clears the limit, the start stays where the muzzle last
	// was.
	if (m_flTimeLimit > 0.0f)
	{
		t = std::min(std::max(t, 0.0f), m_flTimeLimit);
		m_flTime = t;
		m_vecBeamStart = m_vecRenderOrigin;
	}
	const EnvelopeSample<10> s = SampleEnvelope(GunshipEnvelope, t);

	if (s.valid[4] && s.valid[5])
	{
		const uint8_t c = CannonByte(s[4]);
		// Track 5 x 32 is the beam's whole width; the line takes half of it each side.
		FX_DrawLine(m_vecBeamStart, m_vecTargetPosition, s[5] * 32.0f * 0.5f, CannonMaterial("sprites/bluelaser1"), c, c,
					c, c);
	}
	if (s.valid[2] && s.valid[3])
	{
		const float size = s[3] * 256.0f;
		const uint8_t bright = CannonByte(s[2]);
		// Track 1 has no keys: the flash's alpha stays 0, its look is in its colour.
		const uint8_t colour[4] = {bright, bright, bright, CannonByte(s[1])};
		if (materials)
			materials->Bind(CannonMaterial("effects/blueblackflash"), static_cast<IClientRenderable*>(this));
		// Asked without a query of its own: the line of sight answers at once, 1 or 0.
		PixelVisQueryParams params;
		params.Init(m_vecRenderOrigin, 2.0f);
		if (PixelVis_FractionVisible(params, nullptr) > 0.0f)
			DrawViewFacingQuad(m_vecRenderOrigin, size, size, colour);
	}
	if (s.valid[8])
		CannonLight(m_nEntityIndex, m_vecRenderOrigin, 40 * s[8], 60 * s[8], 255 * s[8], 128.0f);
	// The last keys of the flash size and the light are at 5.0, so the end comes then. The time
	// check keeps a clock still before the first keys from ending the effect.
	if (t >= 4.0f && !s.any)
		EffectShutdown();
	return 1;
}

void C_GunshipFX::GetRenderBounds(Vector& mins, Vector& maxs)
{
	CannonRenderBounds(m_vecRenderOrigin, m_vecTargetPosition, mins, maxs);
}

// --- the gunship -----------------------------------------------------------------------------------

EXTERN_RECV_TABLE(DT_BaseHelicopter);

QV_CLIENT_CLASS_IMPL(C_CombineGunship, DT_CombineGunship, CNPC_CombineGunship);
RECV_TABLE_BEGIN(C_CombineGunship, DT_CombineGunship)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseHelicopter)),
	RecvPropVector(RECV_MEMBER(m_vecHitPos)),
	RECV_TABLE_END()

		C_CombineGunship::~C_CombineGunship()
{
	m_cannonFX.EffectShutdown();
}

void C_CombineGunship::ReceiveMessage(int classID, CBitBufferReader& message)
{
	if (classID != GetClientClass()->m_ClassID)
	{
		C_BaseEntity::ReceiveMessage(classID, message);
		return;
	}
	int kind = 0;
	Vector point;
	ReadCannonMessage(message, kind, point);
	switch (kind)
	{
	case 1:
		// The shot: the clock jumps to the end of the charge and a limit of 0 lets it run on. An
		// effect that is not running only has its clock set.
		m_cannonFX.SetTime(3.0f);
		m_cannonFX.LimitTime(0.0f);
		break;
	case 2:
		// Set first, as the position that remains when there is no entity to follow.
		m_cannonFX.SetRenderOrigin(point);
		m_cannonFX.EffectInit(entindex(), LookupAttachment("BellyGun"));
		m_cannonFX.LimitTime(3.0f);
		break;
	case 3:
		m_cannonFX.EffectShutdown();
		break;
	default:
		break;
	}
}

void C_CombineGunship::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseAnimating::OnDataChanged(updateType);
	m_cannonFX.Update();
	if (m_cannonFX.m_bActive)
		m_cannonFX.m_vecTargetPosition = m_vecHitPos;
}
