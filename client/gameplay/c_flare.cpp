/*
 * Shows a burning flare by acting as both the entity and its particle emitter. Update keeps the
 * two glow slots filled, measures how much of the flare is visible and passes that fraction to
 * Burn, which sets up the light, smoke and glow for the frame at the size BurnScale gives. The
 * glow particles are kept and posed anew, while smoke puffs are added and then left to the
 * emitter. NotifyDestroyParticle empties a slot when its particle goes.
 */
#include "client/gameplay/c_flare.h"

#include "brodel1/math/mathlib.h"
#include "client/effects/fx_sparks.h"
#include "client/effects/pixelvisibility.h"
#include "client/entry/client_clock.h"
#include "client/entry/client_util.h"
#include "client/entry/dt_recv.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/clienteffectprecachesystem.h"
#include "client/view/clientleafsystem.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/iclientrender.h"
#include "shared/entity/entity_consts.h"

CLIENTEFFECT_GROUP(PrecacheEffectFlares, "effects/redflare", "effects/yellowflare", "effects/yellowflare_noz")

EXTERN_RECV_TABLE(DT_BaseCombatCharacter);
QV_CLIENT_CLASS_IMPL(C_Flare, DT_Flare, CFlare);
RECV_TABLE_BEGIN(C_Flare, DT_Flare)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseCombatCharacter)),
	RecvPropFloat(RECV_MEMBER(m_flTimeBurnOut)), RecvPropFloat(RECV_MEMBER(m_flScale)),
	RecvPropInt(RECV_MEMBER(m_bLight)), RecvPropInt(RECV_MEMBER(m_bSmoke)),
RECV_TABLE_END()

namespace
{
// In seconds. The 0.1 in BurnScale is its inverse, so change both together or the size jumps where
// the fade begins.
constexpr float kFadeWindow = 10.0f;
// Below this the flare counts as burnt out. At scale 1 that is the last 0.1 s, and the negative
// sizes after burn-out fall under it too.
constexpr float kSmallestScale = 0.01f;
const char* const kGlowMaterials[2] = {"effects/redflare", "effects/yellowflare_noz"};

// How much of a proxy at the flare shows: a screen-space square of half-size 2 at unit distance,
// its answer easing over a sixteenth of a second.
float VisibleFraction(const Vector& origin, PixelVisHandle* handle)
{
	PixelVisQueryParams params;
	params.Init(origin, 2.0f, true, 0.0625f);
	return PixelVis_FractionVisible(params, handle);
}

unsigned char Byte(int value) { return ParticleByte(static_cast<float>(value)); }

// Blanks the particle instead of removing it, so the slot stays filled and Burn can bring the glow
// back in place.
void HideGlow(SimpleParticle* glow, float now)
{
	glow->m_flDieTime = now;
	glow->m_uchColor[0] = glow->m_uchColor[1] = glow->m_uchColor[2] = 0;
	glow->m_uchStartSize = glow->m_uchEndSize = 0;
}
} // namespace

C_Flare::C_Flare() : CSimpleEmitter("C_Flare")
{
	// The entity owns the emitter: the particle system never deletes it.
	SetDynamicallyAllocated(false);
}

// The emitter part goes first (it is the later base), then the character.
C_Flare::~C_Flare() = default;

void C_Flare::OnDataChanged(DataUpdateKind updateType)
{
	if (updateType == UPDATE_KIND_CREATED)
		SetSortOrigin(GetAbsOrigin());
	C_BaseCombatCharacter::OnDataChanged(updateType);
}

void C_Flare::NotifyShouldTransmit(TransmitChange state)
{
	if (state == TRANSMIT_CHANGE_END)
		AddEffects(EFFECTF_NODRAW);
	else if (state == TRANSMIT_CHANGE_START)
	{
		// The flag is cleared first, so visibility is worked out for a model that may be drawn
		// again.
		RemoveEffects(EFFECTF_NODRAW);
		UpdateVisibility();
	}
	C_BaseCombatCharacter::NotifyShouldTransmit(state);
}

float C_Flare::BurnScale(float scale, float burnOut, float now)
{
	// Tested before the subtraction, since -1 minus the current time would look like a flare long
	// burnt out.
	if (burnOut == -1.0f)
		return scale;
	const float left = burnOut - now;
	// With scale 2 and burn-out at 100, time 90 gives 10 * 0.1 * 2 = 2, still full size, and time
	// 99 gives 0.2. Past 100 the result is negative, which callers must expect.
	return left <= kFadeWindow ? left * 0.1f * scale : scale;
}

void C_Flare::RefreshGlowParticles()
{
	for (int slot = 0; slot < 2; ++slot)
	{
		if (m_pGlowParticles[slot])
			continue;
		auto* glow = static_cast<SimpleParticle*>(
			AddParticle(sizeof(SimpleParticle), GetPMaterial(kGlowMaterials[slot]), GetAbsOrigin()));
		// A failed allocation leaves the slot null. Burn skips null slots, and the next refresh
		// tries again.
		if (!glow)
			continue;
		glow->m_vecVelocity = Vector(0.0f, 0.0f, 0.0f);
		// A new glow starts black, transparent and without size, so it shows nothing until Burn
		// poses it.
		glow->m_uchColor[0] = glow->m_uchColor[1] = glow->m_uchColor[2] = 0;
		glow->m_uchStartAlpha = glow->m_uchEndAlpha = 0;
		glow->m_uchStartSize = glow->m_uchEndSize = 0;
		glow->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
		glow->m_flRollDelta = Helper_RandomFloat(1.0f, 4.0f);
		glow->m_flLifetime = 0.0f;
		glow->m_flDieTime = 10.0f;
		glow->m_iFlags = 0;
		m_pGlowParticles[slot] = glow;
	}
}

// Forgets a glow that is being destroyed, as Burn would otherwise write through a dangling
// pointer. A smoke puff matches neither slot and just goes on to the base.
void C_Flare::NotifyDestroyParticle(Particle* particle)
{
	for (SimpleParticle*& glow : m_pGlowParticles)
		if (glow == particle)
			glow = nullptr;
	CSimpleEmitter::NotifyDestroyParticle(particle);
}

void C_Flare::Update(float timeDelta)
{
	if (RenderHandle() == INVALID_CLIENT_RENDER_HANDLE)
		return;
	CSimpleEmitter::Update(timeDelta);
	RefreshGlowParticles();
	// With no time passed the slots are filled but nothing burns, so repeated updates at a
	// standing clock do not pile up smoke.
	if (timeDelta <= 0.0f)
		return;
	Burn(VisibleFraction(GetAbsOrigin(), &m_hVisQuery));
}

// The order of the exits matters: a burnt-out flare leaves before the light and smoke, while one
// that is merely out of sight still gets both and leaves before the glow.
void C_Flare::Burn(float visible)
{
	const float now = ClientCurTime();
	const float s = BurnScale(m_flScale, m_flTimeBurnOut, now);
	const bool hidden = s < kSmallestScale || visible <= 0.0f;
	if (hidden)
		for (SimpleParticle* glow : m_pGlowParticles)
			if (glow)
				HideGlow(glow, now);
	if (s < kSmallestScale)
		return;
	const Vector origin = GetAbsOrigin();

	if (m_bLight && effects)
	{
		if (DynamicLight* light = effects->AllocateDynamicLight(entindex()))
		{
			light->origin = origin;
			light->red = 255;
			// One draw serves green and blue, 32 to 64 against a red of 255, so the light flickers
			// in strength of tint but stays red.
			light->green = light->blue = static_cast<uint8_t>(Helper_RandomInt(32, 64));
			light->radius = Helper_RandomFloat(110.0f, 128.0f) * s;
			light->dieTime = now; // renewed every frame
		}
	}

	if (m_bSmoke)
	{
		// Just in front of the flare as the main view sees it, and a little above.
		Vector away = origin - MainViewOrigin();
		NormalizeVector(away);
		Vector at = origin + away * 2.0f;
		at.z += 4.0f * s;
		if (auto* smoke = static_cast<SimpleParticle*>(
				AddParticle(sizeof(SimpleParticle), GetPMaterial("particle/particle_noisesphere"), at)))
		{
			smoke->m_flLifetime = 0.0f;
			smoke->m_flDieTime = 1.0f;
			// The puff drifts up to 16 units a second sideways on each axis and rises at 40 to 48.
			smoke->m_vecVelocity = Vector{Helper_RandomFloat(-16.0f, 16.0f), Helper_RandomFloat(-16.0f, 16.0f),
										  Helper_RandomFloat(8.0f, 16.0f) + 32.0f};
			// Red is 64 above the shared grey, 128 to 192 against 64 to 128, which tints the
			// smoke.
			const int c = Helper_RandomInt(64, 128);
			smoke->m_uchColor[0] = Byte(c + 64);
			smoke->m_uchColor[1] = smoke->m_uchColor[2] = Byte(c);
			smoke->m_uchStartAlpha = Byte(Helper_RandomInt(16, 32));
			smoke->m_uchEndAlpha = 0;
			smoke->m_uchStartSize = Byte(Helper_RandomInt(2, 4));
			// Grows from 2 to 4 up to 12 to 24. Unlike the light and glow, the puff's size does
			// not follow s.
			smoke->m_uchEndSize = Byte(smoke->m_uchStartSize * 6);
			smoke->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
			smoke->m_flRollDelta = Helper_RandomFloat(-2.0f, 2.0f);
			smoke->m_iFlags = 0;
		}
	}

	if (hidden)
		return;
	if (SimpleParticle* glow = m_pGlowParticles[0])
	{
		glow->m_Pos = origin + FX_RandomVector(-0.5f * s, 0.5f * s);
		// Starting the lifetime over each frame keeps a visible glow from reaching its die time.
		glow->m_flLifetime = 0.0f;
		glow->m_flDieTime = 2.0f;
		glow->m_vecVelocity = Vector(0.0f, 0.0f, 0.0f);
		// Visibility dims colour and alpha alike: at half visible, both lie between 50 and 64.
		const unsigned char b = ParticleByte(static_cast<float>(Helper_RandomInt(100, 128)) * visible);
		glow->m_uchColor[0] = glow->m_uchColor[1] = glow->m_uchColor[2] = b;
		glow->m_uchStartAlpha = glow->m_uchEndAlpha = b;
		glow->m_uchStartSize = glow->m_uchEndSize = ParticleByte(static_cast<float>(Helper_RandomInt(32, 48)) * s);
		glow->m_flRollDelta = 0.0f;
		// One frame in five on average turns the glow a little, so it flickers without spinning.
		if (Helper_RandomInt(0, 4) == 3)
			glow->m_flRoll += static_cast<float>(Helper_RandomInt(2, 8));
	}
	if (SimpleParticle* core = m_pGlowParticles[1])
	{
		core->m_Pos = origin + FX_RandomVector(-s, s);
		core->m_flLifetime = 0.0f;
		core->m_flDieTime = 2.0f;
		core->m_vecVelocity = Vector(0.0f, 0.0f, 0.0f);
		const unsigned char b = ParticleByte(visible * 255.0f);
		core->m_uchColor[0] = core->m_uchColor[1] = core->m_uchColor[2] = b;
		core->m_uchStartAlpha = core->m_uchEndAlpha = b;
		core->m_uchStartSize = ParticleByte(static_cast<float>(Helper_RandomInt(2, 4)) * s);
		// Reads the size the glow was given just above, so the glow has to be posed first. At s =
		// 0.5 the core goes from 1 or 2 up to 16 to 24; without a glow it keeps its own size.
		core->m_uchEndSize = m_pGlowParticles[0] ? m_pGlowParticles[0]->m_uchStartSize : core->m_uchStartSize;
		core->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
	}
}
