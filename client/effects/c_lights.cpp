/*
 * Turns networked light settings into screen glows and engine lights. The glow and the sun copy
 * what they receive into overlay objects in OnDataChanged, and those overlays work out sprite size
 * and colour in CalcSpriteColorAndSize. The spotlight end and the dynamic light do their work in
 * ClientThink instead, refreshing DynamicLight slots obtained through the effects interface.
 * KeepLight reuses a held slot only while its key matches, and ReleaseLight ends a light and nulls
 * the pointer to it.
 */
#include "client/effects/c_lights.h"

#include <algorithm>
#include <cmath>

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "client/entry/c_tracefilters.h"
#include "client/entry/client_clock.h"
#include "client/entry/dt_recv.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/clientthinklist.h"
#include "client/view/viewrender_state.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/material_system.h"

EXTERN_RECV_TABLE(DT_BaseEntity);

namespace
{

Vector ForwardOf(const QAngle& angles)
{
	Vector forward;
	AnglesToForward(angles, forward);
	NormalizeVector(forward);
	return forward;
}

// The light this owner holds while its key is still the owner's; else a new one of that key.
DynamicLight* KeepLight(DynamicLight* held, int32_t key)
{
	// A non-null pointer is not enough: the slot may by now carry another key, and writing to it
	// would change someone else's light.
	if (held && held->key == key)
		return held;
	// The result can be null, so both ClientThink methods test it before writing to the light.
	return effects ? effects->AllocateDynamicLight(key) : nullptr;
}

// A held light ends now.
void ReleaseLight(DynamicLight*& light)
{
	// The pointer comes in by reference, so the owner's member itself becomes null and the next
	// KeepLight has to allocate. The light is not freed, only given a die time of now.
	if (light)
		light->dieTime = ClientCurTime();
	light = nullptr;
}
} // namespace

// --- light glow ------------------------------------------------------------------------------

QV_CLIENT_CLASS_IMPL(C_LightGlow, DT_LightGlow, CLightGlow);
// This table does not chain to DT_BaseEntity, so it has to list the origin, angles and move parent
// itself.
RECV_TABLE_BEGIN(C_LightGlow, DT_LightGlow)
RecvPropInt(RECV_MEMBER(m_clrRender), 0, RecvProxy_IntToColor32), RecvPropInt(RECV_MEMBER(m_nHorizontalSize)),
	RecvPropInt(RECV_MEMBER(m_nVerticalSize)), RecvPropInt(RECV_MEMBER(m_nMinDist)), RecvPropInt(RECV_MEMBER(m_nMaxDist)),
	RecvPropInt(RECV_MEMBER(m_nOuterMaxDist)), RecvPropInt(RECV_MEMBER(m_spawnflags)),
	RecvPropVector(RECV_MEMBER_NAMED(m_vecNetworkOrigin, m_vecOrigin)),
	RecvPropVector(RECV_MEMBER_NAMED(m_angNetworkAngles, m_angRotation)),
	RecvPropInt("moveparent", static_cast<int>(offsetof(C_LightGlow, m_hNetworkMoveParent)), 4, 0,
				RecvProxy_IntToMoveParent),
	RecvPropFloat(RECV_MEMBER(m_flGlowProxySize)),
RECV_TABLE_END()

void C_LightGlow::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseEntity::OnDataChanged(updateType);
	m_Glow.m_vPos = GetAbsOrigin();
	const Vector colour(m_clrRender.r / 255.0f, m_clrRender.g / 255.0f, m_clrRender.b / 255.0f);
	// Sizes, distances, the one-sided flag and the glow origin are taken once, at creation. A
	// later change refreshes the colour, m_vPos and the direction.
	if (updateType == UPDATE_KIND_CREATED)
	{
		m_Glow.m_nSprites = 1;
		m_Glow.m_Sprites[0].m_vColor = colour;
		m_Glow.m_Sprites[0].m_flHorzSize = static_cast<float>(m_nHorizontalSize);
		m_Glow.m_Sprites[0].m_flVertSize = static_cast<float>(m_nVerticalSize);
		m_Glow.m_vecGlowOrigin = GetAbsOrigin();
		m_Glow.m_nMinDist = m_nMinDist;
		m_Glow.m_nMaxDist = m_nMaxDist;
		m_Glow.m_nOuterMaxDist = m_nOuterMaxDist;
		m_Glow.m_flProxyRadius = m_flGlowProxySize;
		m_Glow.m_bOneSided = (m_spawnflags & 1) != 0;
		m_Glow.Activate();
	}
	else if (updateType == UPDATE_KIND_CHANGED)
		m_Glow.m_Sprites[0].m_vColor = colour;
	// Set for both kinds of update, since the one-sided test in CalcSpriteColorAndSize compares
	// the viewer's side with it.
	m_Glow.m_vecGlowDirection = ForwardOf(GetAbsAngles());
}

// Takes the glow off when the entity stops being transmitted and puts it back when transmission
// resumes; the values stored at creation are still in m_Glow, so nothing is filled in again.
void C_LightGlow::NotifyShouldTransmit(TransmitChange state)
{
	C_BaseEntity::NotifyShouldTransmit(state);
	if (state == TRANSMIT_CHANGE_START)
		m_Glow.Activate();
	else if (state == TRANSMIT_CHANGE_END)
		m_Glow.Deactivate();
}

// Fades the flare in between the minimum and maximum distance, and out again between the maximum
// and the outer maximum. With 100, 300 and 500, a viewer at 200 gets (200 - 100) / 200 = 0.5, one
// at 300 gets 1, one at 400 gets 1 - 100 / 200 = 0.5, and one at 500 or beyond gets 0.
void C_LightGlowOverlay::CalcSpriteColorAndSize(float, CGlowSprite* sprite, float* width, float* height, Vector* color)
{
	*width = sprite->m_flHorzSize;
	*height = sprite->m_flVertSize;
	Vector toViewer = CurrentViewOrigin() - m_vecGlowOrigin;
	const float distance = toViewer.Length();
	NormalizeVector(toViewer);
	// A negative dot product puts the eye behind the light's facing plane. Black stands for "not
	// visible" here; width and height are already set, so the outputs are complete on this early
	// return.
	if (m_bOneSided && DotProduct(toViewer, m_vecGlowDirection) < 0.0f)
	{
		*color = Vector(0.0f, 0.0f, 0.0f);
		return;
	}
	float fade;
	// The outer band applies only when it is wider than zero, which also keeps its divisor
	// positive. If the outer distance does not exceed the maximum, the flare stays at full
	// strength however far away the viewer is.
	if (m_nOuterMaxDist > m_nMaxDist && distance > static_cast<float>(m_nMaxDist))
		fade = 1.0f - std::clamp((distance - static_cast<float>(m_nMaxDist)) /
									 static_cast<float>(m_nOuterMaxDist - m_nMaxDist),
								 0.0f, 1.0f);
	else if (m_nMaxDist == m_nMinDist)
		// No band to fade in over: all or nothing by which side of it the eye is.
		fade = distance >= static_cast<float>(m_nMaxDist) ? 1.0f : 0.0f;
	else
		fade = std::clamp((distance - static_cast<float>(m_nMinDist)) / static_cast<float>(m_nMaxDist - m_nMinDist),
						  0.0f, 1.0f);
	*color = sprite->m_vColor * (fade * m_flGlowObstructionScale);
}

// --- sun -----------------------------------------------------------------------------------

QV_CLIENT_CLASS_IMPL(C_Sun, DT_Sun, CSun);
RECV_TABLE_BEGIN(C_Sun, DT_Sun)
RecvPropInt(RECV_MEMBER(m_clrRender), 0, RecvProxy_IntToColor32), RecvPropVector(RECV_MEMBER(m_vDirection)),
	RecvPropInt(RECV_MEMBER(m_bOn)), RecvPropInt(RECV_MEMBER(m_nSize)),
RECV_TABLE_END()

void C_Sun::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseEntity::OnDataChanged(updateType);
	// Scales the colour so its largest channel becomes 1, keeping the hue but dropping the
	// brightness: (200, 100, 50) becomes (1, 0.5, 0.25). Black would divide by zero, so it is
	// replaced by white.
	const int brightest = std::max({m_clrRender.r, m_clrRender.g, m_clrRender.b});
	const Vector colour = brightest == 0 ? Vector(1.0f, 1.0f, 1.0f)
										 : Vector(m_clrRender.r, m_clrRender.g, m_clrRender.b) *
											   (1.0f / static_cast<float>(brightest));
	IMaterial* material =
		materials ? materials->LookupMaterial("sprites/light_glow02_add_noz", TEXTURE_GROUP_OTHER, true) : nullptr;
	C_SunGlowOverlay* overlays[2] = {&m_Overlay, &m_GlowOverlay};
	for (int i = 0; i < 2; ++i)
	{
		C_SunGlowOverlay& overlay = *overlays[i];
		overlay.m_vDirection = m_vDirection;
		overlay.m_nSprites = 1;
		overlay.m_Sprites[0].m_vColor = colour;
		// The first overlay is stored at twice the networked size. The second keeps it as is, but
		// is enlarged six times when drawn: a size of 16 gives 32 and 96.
		const float size = static_cast<float>(m_nSize) * (i == 0 ? 2.0f : 1.0f);
		overlay.m_Sprites[0].m_flHorzSize = overlay.m_Sprites[0].m_flVertSize = size;
		overlay.m_Sprites[0].m_pMaterial = material;
		overlay.m_flProxyRadius = 0.05f;
	}
	// Only the second overlay takes the dot-dependent branch of CalcSpriteColorAndSize, which
	// makes it the wide halo.
	m_GlowOverlay.m_bModulateByDot = true;
	if (m_bOn)
	{
		m_Overlay.Activate();
		m_GlowOverlay.Activate();
	}
	else
	{
		m_Overlay.Deactivate();
		m_GlowOverlay.Deactivate();
	}
}

void C_SunGlowOverlay::CalcSpriteColorAndSize(float dot, CGlowSprite* sprite, float* width, float* height,
											  Vector* color)
{
	if (m_bModulateByDot)
	{
		// Strength falls in a straight line from 0.75 at dot 1 to about 0 at dot 0.9; dot 0.95
		// gives about 0.375. The clamp keeps smaller dots from producing a negative colour.
		const float a = std::clamp((dot - 1.0f) * 7.499998f + 0.75f, 0.0f, 0.75f);
		*width = sprite->m_flHorzSize * 6.0f;
		*height = sprite->m_flVertSize * 6.0f;
		*color = sprite->m_vColor * (m_flGlowObstructionScale * a);
		return;
	}
	*width = sprite->m_flHorzSize;
	*height = sprite->m_flVertSize;
	*color = sprite->m_vColor * m_flGlowObstructionScale;
}

// --- spotlight end -----------------------------------------------------------------------------

QV_CLIENT_CLASS_IMPL(C_SpotlightEnd, DT_SpotlightEnd, CSpotlightEnd);
RECV_TABLE_BEGIN(C_SpotlightEnd, DT_SpotlightEnd)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)),
	RecvPropFloat(RECV_MEMBER(m_flLightScale)), RecvPropFloat(RECV_MEMBER(m_Radius)),
RECV_TABLE_END()

C_SpotlightEnd::~C_SpotlightEnd()
{
	// The light is ended only if it still has this entity's key; otherwise the slot now serves
	// another key and must be left alone.
	if (m_pDynamicLight && m_pDynamicLight->key == entindex())
		ReleaseLight(m_pDynamicLight);
}

InterpVarMap* C_SpotlightEnd::GetVarMapping()
{
	// The link to the base class map is made on the first call, so variables of both levels are
	// reached through the one map returned.
	if (!m_SpotlightVarMap.m_bInitialized)
	{
		m_SpotlightVarMap.m_bInitialized = true;
		m_SpotlightVarMap.m_pBaseClassVarMapping = C_BaseEntity::GetVarMapping();
	}
	return &m_SpotlightVarMap;
}

bool C_SpotlightEnd::Interpolate(float currentTime)
{
	if (HoldsNetworkPlacement())
		return true;
	// The old placement is kept so that dependent state is invalidated only for what interpolation
	// really changed, position and angles separately.
	const Vector oldOrigin = GetLocalOrigin();
	const QAngle oldAngles = GetLocalAngles();
	Interp_Interpolate(currentTime);
	int changed = 0;
	if (GetLocalOrigin() != oldOrigin)
		changed |= POSITION_CHANGED;
	if (GetLocalAngles() != oldAngles)
		changed |= ANGLES_CHANGED;
	if (changed)
		InvalidatePhysicsRecursive(changed);
	return true;
}

void C_SpotlightEnd::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseEntity::OnDataChanged(updateType);
	if (updateType == UPDATE_KIND_CREATED)
		SetNextClientThink(CLIENT_THINK_ALWAYS);
}

void C_SpotlightEnd::ClientThink()
{
	// With no positive scale the held light is not refreshed, so it goes out when its last die
	// time passes.
	if (m_flLightScale <= 0.0f)
		return;
	m_pDynamicLight = KeepLight(m_pDynamicLight, entindex());
	if (m_pDynamicLight)
	{
		DynamicLight& light = *m_pDynamicLight;
		// The radius is three times the networked scale: the default of 100 gives 300.
		light.radius = m_flLightScale * 3.0f;
		light.origin = GetAbsOrigin() + Vector(0.0f, 0.0f, 5.0f);
		// The short life means the light survives only while thinking goes on; each think pushes
		// the end 0.05 s ahead.
		light.dieTime = ClientCurTime() + 0.05f;
		// The render alpha dims the colour.
		light.red = static_cast<uint8_t>(m_clrRender.r * m_clrRender.a / 255);
		// The product is formed before the division, so the fraction is not lost: 200 at alpha 128
		// gives 25600 / 255 = 100.
		light.green = static_cast<uint8_t>(m_clrRender.g * m_clrRender.a / 255);
		light.blue = static_cast<uint8_t>(m_clrRender.b * m_clrRender.a / 255);
		light.exponent = 0;
	}
	SetNextClientThink(CLIENT_THINK_ALWAYS);
}

// --- dynamic light -------------------------------------------------------------------------------

QV_CLIENT_CLASS_IMPL(C_DynamicLight, DT_DynamicLight, CDynamicLight);
RECV_TABLE_BEGIN(C_DynamicLight, DT_DynamicLight)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)), RecvPropInt(RECV_MEMBER(m_Flags)),
	RecvPropInt(RECV_MEMBER(m_LightStyle)), RecvPropFloat(RECV_MEMBER(m_Radius)), RecvPropInt(RECV_MEMBER(m_Exponent)),
	RecvPropFloat(RECV_MEMBER(m_InnerAngle)), RecvPropFloat(RECV_MEMBER(m_OuterAngle)),
	RecvPropFloat(RECV_MEMBER(m_SpotRadius)),
RECV_TABLE_END()

C_DynamicLight::~C_DynamicLight()
{
	// Each light is checked against its own key, the positive index for the main one and the
	// negative for the spot. Their die times lie far ahead, so without this they would outlast the
	// entity.
	if (m_pDynamicLight && m_pDynamicLight->key == entindex())
		ReleaseLight(m_pDynamicLight);
	if (m_pSpotlightEnd && m_pSpotlightEnd->key == -entindex())
		ReleaseLight(m_pSpotlightEnd);
}

void C_DynamicLight::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseEntity::OnDataChanged(updateType);
	// The first think comes 0.05 s after creation, so no light exists before then.
	if (updateType == UPDATE_KIND_CREATED)
		SetNextClientThink(ClientCurTime() + 0.05f);
}

// Rebuilds both lights from the current members on each think. Flag 0x2 suppresses the main light,
// and flag 0x1 or an outer angle of zero or less suppresses the one at the end of the spot.
void C_DynamicLight::ClientThink()
{
	const Vector forward = ForwardOf(GetAbsAngles());
	if (m_Flags & 0x2)
		ReleaseLight(m_pDynamicLight);
	else
	{
		m_pDynamicLight = KeepLight(m_pDynamicLight, entindex());
		if (DynamicLight* light = m_pDynamicLight)
		{
			light->style = m_LightStyle;
			light->radius = m_Radius;
			light->flags = m_Flags | (m_OuterAngle > 0.0f ? 0x1 : 0);
			light->red = m_clrRender.r;
			light->green = m_clrRender.g;
			light->blue = m_clrRender.b;
			light->exponent = static_cast<int8_t>(m_Exponent);
			light->origin = GetAbsOrigin();
			light->innerAngle = m_InnerAngle;
			light->outerAngle = m_OuterAngle;
			// Far enough ahead that the light does not expire by itself; it ends through
			// ReleaseLight.
			light->dieTime = ClientCurTime() + 1000000.0f;
			light->direction = forward;
		}
	}

	if (m_OuterAngle <= 0.0f || (m_Flags & 0x1))
		ReleaseLight(m_pSpotlightEnd);
	else
	{
		// The negated index keeps this key apart from the main light's, so one entity can hold
		// both at once.
		m_pSpotlightEnd = KeepLight(m_pSpotlightEnd, -entindex());
		if (DynamicLight* light = m_pSpotlightEnd)
		{
			TraceResult trace;
			if (enginetrace)
			{
				Ray ray;
				const Vector& origin = GetAbsOrigin();
				ray.Init(origin, origin + forward * m_Radius);
				CTraceFilterSimple filter(nullptr, 0);
				enginetrace->TraceRay(ray, 0x2000b, &filter, &trace);
			}
			light->origin = trace.endpos;
			// The beam reached its full radius without hitting anything, so there is no surface to
			// light. The slot is given up, and a later think asks for one again.
			if (trace.fraction >= 1.0f)
				ReleaseLight(m_pSpotlightEnd);
			else
			{
				// Squared falloff by the share of the radius travelled: a hit halfway gives 0.5 *
				// 0.5 = 0.25, so a channel of 200 becomes 50.
				const float falloff = (1.0f - trace.fraction) * (1.0f - trace.fraction);
				light->style = m_LightStyle;
				light->flags = (m_Flags & 0xC) | 0x2;
				light->radius = m_SpotRadius;
				light->dieTime = ClientCurTime() + 1000000.0f;
				light->red = static_cast<uint8_t>(m_clrRender.r * falloff);
				light->green = static_cast<uint8_t>(m_clrRender.g * falloff);
				light->blue = static_cast<uint8_t>(m_clrRender.b * falloff);
				light->exponent = static_cast<int8_t>(m_Exponent);
				light->direction = forward;
				if (render)
					render->NotifyLightChanged(light);
			}
		}
	}
	// Thinking again almost at once lets both lights follow a moving or turning entity.
	SetNextClientThink(ClientCurTime() + 0.001f);
}
