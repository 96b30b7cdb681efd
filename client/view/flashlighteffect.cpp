/*
 * Shines a light from the eye position and axes that UpdateLight gets on each call while the
 * effect is on. r_newflashlight picks between a projection held by the shadow manager and a
 * dynamic light from the engine, and each path gives up the other's light, so the setting can
 * change in play. The handle and the light pointer are kept between calls; TurnOff and the
 * destructor release them through LightOff. The headlight shares this state but always projects.
 */
#include "client/view/flashlighteffect.h"

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "client/animation/c_baseanimating.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/c_tracefilters.h"
#include "client/entry/client_clock.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/cliententitylist.h"
#include "client/view/clientshadowmgr.h"
#include "platform/engine/debug_overlay.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/iclientrender.h"

namespace
{
constexpr int kProjectedFlashlightLevel = 70;

// Without an engine the answer is no, so the setting can stay at 1 until the constructor of an
// effect asks again.
bool GraphicsTooOld() { return engine && engine->GetGraphicsSupportLevel() < kProjectedFlashlightLevel; }

// Projected flashlights need graphics of level 70 or above; older graphics keep the old light.
void NewFlashlightChanged(ConVar* var, const char*)
{
	// The zero written here fails this same test, so a callback for that second change ends at
	// once.
	if (var->GetInt() != 0 && GraphicsTooOld())
		var->SetValueInt(0);
}
} // namespace

ConVar r_newflashlight("r_newflashlight", "1", 0x4000, "", NewFlashlightChanged);
ConVar r_flashlightlockposition("r_flashlightlockposition", "0", 0x4000);
ConVar r_flashlightfov("r_flashlightfov", "45.0", 0x4000);
ConVar r_flashlightoffsetx("r_flashlightoffsetx", "10.0", 0x4000);
ConVar r_flashlightoffsety("r_flashlightoffsety", "-20.0", 0x4000);
ConVar r_flashlightoffsetz("r_flashlightoffsetz", "24.0", 0x4000);
ConVar r_flashlightnear("r_flashlightnear", "1.0", 0x4000);
ConVar r_flashlightfar("r_flashlightfar", "750.0", 0x4000);
ConVar r_flashlightconstant("r_flashlightconstant", "0.0", 0x4000);
ConVar r_flashlightlinear("r_flashlightlinear", "100.0", 0x4000);
ConVar r_flashlightquadratic("r_flashlightquadratic", "0.0", 0x4000);
ConVar r_flashlightvisualizetrace("r_flashlightvisualizetrace", "0", 0x4000);

namespace
{

// The flashlight shines past its holder, view models and debris.
class CTraceFilterSkipPlayerAndViewModel final : public ITraceFilter
{
public:
	bool ShouldHitEntity(IHandleEntity* handleEntity, int) override
	{
		C_BaseEntity* entity =
			handleEntity ? g_EntityList.GetBaseEntityFromHandle(handleEntity->GetRefHandle()) : nullptr;
		// A handle that is null or finds no entity counts as a hit, so the beam stops there.
		if (!entity)
			return true;
		C_BaseAnimating* animating = entity->GetBaseAnimating();
		// IsPlayer covers every player, not only the one who holds the light.
		if ((animating && animating->IsViewModel()) || entity->IsPlayer())
			return false;
		return entity->m_CollisionGroup != 1 && entity->m_CollisionGroup != 3;
	}
	int GetTraceType() const override { return TRACE_EVERYTHING; }
};

TraceResult TraceLine(const Vector& start, const Vector& end, unsigned int mask)
{
	TraceResult trace;
	CTraceFilterSkipPlayerAndViewModel filter;
	UTIL_TraceLineFiltered(start, end, mask, &filter, &trace);
	return trace;
}

// Makes the flashlight on first use and writes its handle back to the caller; later calls move it.
// The lock setting freezes only a lockable light that already exists, and the shadow is refreshed
// either way.
void Project(uint16_t& handle, const FlashlightState& state, bool lockable)
{
	CClientShadowMgr* shadows = ClientShadowMgr();
	if (handle == CLIENTSHADOW_INVALID_HANDLE)
		handle = shadows->CreateFlashlight(state);
	else if (!lockable || !r_flashlightlockposition.GetInt())
		shadows->SetFlashlightState(handle, state);
	shadows->RefreshShadow(handle, true);
}
} // namespace

CFlashlightEffect::CFlashlightEffect(int entityIndex) : m_nEntIndex(entityIndex)
{
	if (GraphicsTooOld())
		r_newflashlight.SetValueInt(0);
}

CFlashlightEffect::~CFlashlightEffect() { LightOff(); }

void CFlashlightEffect::TurnOn()
{
	m_bIsOn = true;
	m_flDistMod = 1.0f;
}

void CFlashlightEffect::TurnOff()
{
	if (!m_bIsOn)
		return;
	m_bIsOn = false;
	LightOff();
}

void CFlashlightEffect::LightOff()
{
	ReleasePointLight();
	DestroyProjection();
}

void CFlashlightEffect::ReleasePointLight()
{
	// A light that now has another key keeps running and the pointer to it stays; UpdateLightOld
	// notices the foreign key and asks for a new light.
	if (m_pPointLight && m_pPointLight->key == m_nEntIndex)
	{
		m_pPointLight->dieTime = ClientCurTime();
		m_pPointLight = nullptr;
	}
}

void CFlashlightEffect::UpdateLight(const Vector& position, const Vector& forward, const Vector& right,
								   const Vector& up, float reach)
{
	if (!m_bIsOn)
		return;
	if (r_newflashlight.GetInt())
		UpdateLightNew(position, forward, right, up);
	else
		UpdateLightOld(position, forward, reach);
}

void CFlashlightEffect::UpdateLightNew(const Vector& position, const Vector& forward, const Vector&, const Vector& up)
{
	const Vector start = position + up * r_flashlightoffsety.GetFloat();
	const Vector end = position + forward * r_flashlightfar.GetFloat();
	const Vector mins(-4.0f, -4.0f, -4.0f), maxs(4.0f, 4.0f, 4.0f);
	TraceResult trace;
	CTraceFilterSkipPlayerAndViewModel filter;
	UTIL_TraceHullFiltered(start, end, mins, maxs, 0x2004081, &filter, &trace);
	const float distance = (trace.endpos - start).Length();
	// Within 128 units of a hit the light backs away by what is missing, and each call covers 30
	// percent of the gap, so it glides instead of jumping. With the hit 28 units away the target
	// is 100, and m_flDistMod goes from 1 to 30.7.
	const float pull = distance <= 128.0f ? 128.0f - distance : 0.0f;
	m_flDistMod += (pull - m_flDistMod) * 0.3f;
	Vector dir = trace.endpos - start;
	NormalizeVector(dir);
	// A hull that is stopped where it starts leaves no length to take a direction from, so the
	// view's forward stands in.
	if (dir == Vector(0.0f, 0.0f, 0.0f))
		dir = forward;
	const Vector origin = start - dir * m_flDistMod;
	if (r_flashlightvisualizetrace.GetInt() && debugoverlay)
	{
		const float zero[3] = {0.0f, 0.0f, 0.0f};
		debugoverlay->OverlayBox(&trace.endpos.x, &mins.x, &maxs.x, zero, 0, 0, 255, 16, 0.0f);
		debugoverlay->OverlayLine(&origin.x, &trace.endpos.x, 255, 0, 0, false, 0.0f);
	}
	FlashlightState state;
	state.direction = dir;
	state.origin = origin;
	state.nearZ = r_flashlightnear.GetFloat();
	state.farZ = r_flashlightfar.GetFloat();
	state.horizontalFOV = state.verticalFOV = r_flashlightfov.GetFloat();
	state.quadratic = r_flashlightquadratic.GetFloat();
	state.linear = r_flashlightlinear.GetFloat();
	state.constant = r_flashlightconstant.GetFloat();
	state.colour[0] = state.colour[1] = state.colour[2] = 1.0f;
	Project(m_FlashlightHandle, state, true);
	// The old light goes when the projection takes over.
	ReleasePointLight();
}

void CFlashlightEffect::UpdateLightOld(const Vector& position, const Vector& forward, float reach)
{
	if (!m_pPointLight || m_pPointLight->key != m_nEntIndex)
	{
		m_pPointLight = effects ? effects->AllocateDynamicLight(m_nEntIndex) : nullptr;
		// No light to place when the engine has none to give; the projection still goes.
		if (!m_pPointLight)
		{
			DestroyProjection();
			return;
		}
		m_pPointLight->flags = 0;
		m_pPointLight->radius = 80.0f;
	}
	m_pPointLight->direction = forward;
	const TraceResult trace = TraceLine(position, position + forward * reach, 0xFFFFFFFF);
	m_pPointLight->origin = trace.endpos;
	const float d = reach * trace.fraction;
	// Full brightness below 500 units, then the square of 500 / d: at 1000 units 0.25 * 255 =
	// 63.75, stored as 63. The factor never exceeds 1, so the level fits a byte.
	const float falloff = d < 500.0f ? 1.0f : 500.0f / d;
	m_pPointLight->radius = 80.0f;
	const uint8_t level = static_cast<uint8_t>(falloff * falloff * 255.0f);
	m_pPointLight->red = m_pPointLight->green = m_pPointLight->blue = level;
	m_pPointLight->exponent = 0;
	// The light lasts 0.2 seconds past this call, so it goes out unless another update comes
	// before then.
	m_pPointLight->dieTime = ClientCurTime() + 0.2f;
	if (render)
		render->NotifyLightChanged(m_pPointLight);
	DestroyProjection();
}

void CFlashlightEffect::DestroyProjection()
{
	if (m_FlashlightHandle != CLIENTSHADOW_INVALID_HANDLE)
	{
		ClientShadowMgr()->DestroyFlashlight(m_FlashlightHandle);
		m_FlashlightHandle = CLIENTSHADOW_INVALID_HANDLE;
	}
}

void CHeadlightEffect::UpdateLight(const Vector& position, const Vector& forward, const Vector& right,
								   const Vector& up, float reach)
{
	if (!m_bIsOn)
		return;
	Vector dir = forward;
	NormalizeVector(dir);
	// The offset is traced and not just added, so a wall in between stops the light on the near
	// side; stepping back by 4 times forward then moves it off the surface.
	const TraceResult trace = TraceLine(position, position + right + up + forward, 0xFFFFFFFF);
	FlashlightState state;
	state.direction = dir;
	state.origin = trace.endpos - forward * 4.0f;
	state.nearZ = r_flashlightnear.GetFloat();
	state.farZ = r_flashlightfar.GetFloat();
	state.horizontalFOV = 90.0f;
	state.verticalFOV = 75.0f;
	state.quadratic = 0.0f;
	state.linear = 0.0f;
	state.constant = 1.0f;
	state.colour[0] = state.colour[1] = state.colour[2] = 1.0f;
	// Passing false keeps the headlight following its position even while r_flashlightlockposition
	// is set.
	Project(m_FlashlightHandle, state, false);
}
