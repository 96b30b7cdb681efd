// The gravity gun's look on the view model: four beams from the claw tips to
// the core, six glows on the claw points, two flares on the tips, the core glow
// and the blast flash, switched by the gun's effect state and flickered every
// frame. They are made the first time a state is set, in the look of the mode
// then in force, and only for a player's gun.
#include <cstddef>

#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/effects/beam.h"
#include "server/effects/sprite.h"
#include "server/effects/temp_entities.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/weapons/baseviewmodel.h"
#include "server/weapons/physcannon_state.h"
#include "server/weapons/weapon_physcannon.h"
#include "shared/sound/soundenvelope.h"

namespace
{
constexpr int kRenderAdditive = 5;
constexpr int kRenderFxNoDissipation = 14;
// The core is addressed by this fixed attachment number, while the claw points are looked up by
// name.
constexpr int kCoreAttachment = 1;

// No sparks while the map is being edited in place: they would flicker over the editor's work.
bool SparksSuppressed() { return engine && engine->IsInEditMode(); }

// Read on each call, so sizes follow the world's mode at once even on sprites made before it
// changed. It multiplies the scales of glows and flares: 0.25 stays 0.25 on the plain gun and
// becomes 0.375 on the upgraded one.
float SizeFactor() { return IsSuperPhysGunActive() ? 1.5f : 1.0f; }

// The cast is unchecked, so a handle passed here must hold a sprite or nothing. An empty handle
// gives null, which callers have to test because effects may never have been made.
CSprite* AsSprite(const EHANDLE& handle) { return static_cast<CSprite*>(handle.Get()); }
CBeam* AsBeam(const EHANDLE& handle) { return static_cast<CBeam*>(handle.Get()); }

const char* const kGlowPoints[6] = {"fork1b", "fork1m", "fork1t", "fork2b", "fork2m", "fork2t"};
// Two beams leave each tip. The random end width and noise given to each beam keep a pair from
// looking like one.
const char* const kBeamStarts[4] = {"fork1t", "fork2t", "fork1t", "fork2t"};
// The index is also the fork number: FlickerEffects uses it for a spark's start, the flare to
// light and the slot in m_flEndSpritesOverride, so this order must match m_hEndSprites.
const char* const kEndPoints[2] = {"fork1t", "fork2t"};
} // namespace

// Fills only the empty handles, so it can be called before every state change and completes a
// partly made set. A living effect keeps the material it was made with; to change the look after
// the mode changes, RemoveEffectEntities has to run first.
void CWeaponPhysCannon::CreateEffects()
{
	CBasePlayer* player = GetPlayerOwner();
	CBaseViewModel* viewModel = player ? player->GetViewModel(0) : nullptr;
	if (!viewModel)
		return;
	const bool upgraded = IsSuperPhysGunActive();
	const float k = SizeFactor();
	const Vector at = GetAbsOrigin();

	for (int i = 0; i < 4; ++i)
	{
		if (m_hBeams[i].Get())
			continue;
		CBeam* beam = CBeam::BeamCreate(upgraded ? "sprites/lgtning_noz.vmt" : "sprites/orangelight1.vmt", 1.0f);
		if (!beam)
			continue;
		beam->EntsInit(viewModel, viewModel);
		beam->SetStartAttachment(LookupAttachment(kBeamStarts[i]));
		beam->SetEndAttachment(kCoreAttachment);
		beam->SetWidth(0.0f);
		beam->SetEndWidth(EngineRandomFloat(2.0f, 4.0f));
		beam->SetNoise(EngineRandomFloat(8.0f, 16.0f));
		beam->SetColor(255, 255, 255);
		beam->SetScrollRate(25);
		beam->SetBrightness(128);
		beam->FollowEntity(viewModel);
		m_hBeams[i] = beam;
	}
	for (int i = 0; i < 6; ++i)
	{
		if (m_hGlowSprites[i].Get())
			continue;
		CSprite* glow = CSprite::SpriteCreate(upgraded ? "sprites/blueflare1_noz.vmt" : "sprites/glow04_noz.vmt", at,
											  false);
		if (!glow)
			continue;
		glow->FollowEntity(viewModel);
		glow->SetAttachment(viewModel, LookupAttachment(kGlowPoints[i]));
		if (upgraded)
			glow->SetTransparency(kRenderAdditive, 255, 255, 255, 128, 0);
		else
			glow->SetTransparency(kRenderAdditive, 255, 128, 0, 64, kRenderFxNoDissipation);
		glow->SetBrightness(255, 0.2f);
		glow->SetScale(0.25f * k, 0.2f);
		m_hGlowSprites[i] = glow;
	}
	for (int i = 0; i < 2; ++i)
	{
		if (m_hEndSprites[i].Get())
			continue;
		CSprite* flare = CSprite::SpriteCreate(upgraded ? "sprites/blueflare1_noz.vmt" : "sprites/orangeflare1.vmt",
											   at, false);
		if (!flare)
			continue;
		flare->FollowEntity(viewModel);
		flare->SetAttachment(viewModel, LookupAttachment(kEndPoints[i]));
		flare->SetTransparency(kRenderAdditive, 255, 255, 255, 255, kRenderFxNoDissipation);
		flare->SetBrightness(255, 0.2f);
		flare->SetScale(0.25f * k, 0.2f);
		// Flares start dark; only the holding state and an upgraded spark light them.
		flare->TurnOff();
		m_hEndSprites[i] = flare;
	}
	// The loop goes over pointers to the members so that the new sprite can be stored back, and so
	// that the blast can be told from the core by address.
	for (EHANDLE* handle : {&m_hCenterSprite, &m_hBlastSprite})
	{
		if (handle->Get())
			continue;
		const bool blast = handle == &m_hBlastSprite;
		const char* material = upgraded ? "effects/fluttercore.vmt"
										: (blast ? "sprites/orangecore2.vmt" : "sprites/orangecore1.vmt");
		CSprite* core = CSprite::SpriteCreate(material, at, false);
		if (!core)
			continue;
		core->FollowEntity(viewModel);
		core->SetAttachment(viewModel, kCoreAttachment);
		core->SetTransparency(kRenderAdditive, 255, 255, 255, 255, 0);
		core->SetBrightness(255, 0.2f);
		core->SetScale(0.1f, 0.2f);
		if (blast)
			core->TurnOff();
		*handle = core;
	}
}

// Records the state even when no effect could be made. Each case changes only what it names, so
// the rest carries over from the previous state; the launch state, for one, leaves beams and glows
// as they were. The position matters only to a launch, and without it a launch does no more than
// record the state.
void CWeaponPhysCannon::SetEffectState(int state, const Vector* position)
{
	CreateEffects();
	m_EffectState = state;
	const bool upgraded = IsSuperPhysGunActive();
	const float k = SizeFactor();
	CSprite* core = AsSprite(m_hCenterSprite);
	CSprite* blast = AsSprite(m_hBlastSprite);
	// Turns the glows on as well as setting them, because HideEffects may have switched them off.
	const auto glows = [this](int brightness, float scale) {
		for (const EHANDLE& handle : m_hGlowSprites)
			if (CSprite* glow = AsSprite(handle))
			{
				glow->TurnOn();
				glow->SetBrightness(brightness, 0.2f);
				glow->SetScale(scale, 0.2f);
			}
	};
	const auto beams = [this](int brightness) {
		for (const EHANDLE& handle : m_hBeams)
			if (CBeam* beam = AsBeam(handle))
				beam->SetBrightness(brightness);
	};
	const auto ends = [this](bool on) {
		for (const EHANDLE& handle : m_hEndSprites)
			if (CSprite* flare = AsSprite(handle))
				on ? flare->TurnOn() : flare->TurnOff();
	};
	switch (state)
	{
	case EFFECT_CLOSED:
		if (core)
		{
			core->SetBrightness(0, 0.1f);
			core->SetScale(0.0f, 0.1f);
			core->TurnOff();
		}
		ends(false);
		beams(0);
		glows(16, 0.3f * k);
		// Switched on at brightness 0, the blast shows nothing until something raises its
		// brightness, as FlickerEffects does on its next call.
		if (blast)
		{
			blast->TurnOn();
			blast->SetScale(1.0f);
			blast->SetBrightness(0);
		}
		break;
	case EFFECT_READY:
		if (core)
		{
			core->SetBrightness(128, 0.2f);
			core->SetScale(0.15f, 0.2f);
			core->TurnOn();
		}
		beams(0);
		// FlickerEffects lights a spark's flare but does not put it out. A spark of 0.3 s at time
		// 10 sets the override to 10.3: a ready state set at 10.2 leaves that flare lit, one set
		// at 10.4 turns it off. The plain gun has no sparks, so both its flares go out at once.
		if (upgraded)
		{
			// A flare a spark lit stays lit until its time is up.
			for (int i = 0; i < 2; ++i)
				if (CSprite* flare = AsSprite(m_hEndSprites[i]); flare && Now() >= m_flEndSpritesOverride[i])
					flare->TurnOff();
			glows(24, 0.2f * k);
		}
		else
		{
			ends(false);
			glows(32, 0.4f * k);
			if (blast)
			{
				blast->TurnOn();
				blast->SetScale(0.1f, 0.2f);
				blast->SetBrightness(255, 0.1f);
			}
		}
		break;
	case EFFECT_HOLDING:
		if (core)
		{
			core->SetBrightness(255, 0.1f);
			core->SetScale(0.2f, 0.2f);
			core->TurnOn();
		}
		ends(true);
		beams(128);
		if (upgraded)
		{
			glows(32, 0.25f * k);
		}
		else
		{
			glows(64, 0.5f * k);
			// FlickerEffects goes on setting the blast's brightness while an object is held but
			// does not turn it on, so it stays dark until another state does.
			if (blast)
			{
				blast->TurnOff();
				blast->SetScale(0.1f);
				blast->SetBrightness(0);
			}
		}
		break;
	case EFFECT_LAUNCH:
		if (position)
		{
			CBasePlayer* player = GetPlayerOwner();
			CBaseViewModel* viewModel = player ? player->GetViewModel(0) : nullptr;
			const char* material = upgraded ? "sprites/lgtning_noz.vmt" : "sprites/orangelight1.vmt";
			// Without a view model there is no beam, but the explosion effect below is still sent.
			if (CBeam* beam = viewModel ? CBeam::BeamCreate(material, upgraded ? 0.8f : 8.0f) : nullptr)
			{
				beam->PointEntInit(*position, viewModel);
				beam->SetEndAttachment(kCoreAttachment);
				beam->SetWidth(upgraded ? 2.0f : 6.4f);
				beam->SetEndWidth(upgraded ? 12.0f : 12.8f);
				beam->SetBrightness(255);
				beam->SetColor(255, 255, 255);
				// No handle keeps this beam, so RemoveEffectEntities cannot reach it; its lifetime
				// is what removes it. The same goes for the branches below.
				beam->LiveForTime(0.1f);
				beam->RelinkBeam();
				beam->SetNoise(upgraded ? 0.0f : 2.0f);
			}
			if (upgraded && viewModel)
			{
				const int extra = EngineRandomInt(1, 2);
				for (int i = 0; i < extra; ++i)
				{
					CBeam* branch = CBeam::BeamCreate(material, 0.8f);
					if (!branch)
						continue;
					branch->PointEntInit(*position, viewModel);
					branch->SetWidth(2.0f);
					branch->SetEndWidth(static_cast<float>(EngineRandomInt(1, 2)));
					branch->SetBrightness(255);
					branch->SetColor(255, 255, 255);
					branch->SetNoise(static_cast<float>(EngineRandomInt(8, 12)));
					branch->RelinkBeam();
					branch->LiveForTime(0.1f);
				}
			}
			// The direction from the shooter to the hit point, used to draw the explosion 4 units
			// back toward the shooter. A shot from (0, 0, 64) that hits (100, 0, 64) puts it at
			// (96, 0, 64).
			Vector shot = *position - (player ? player->Weapon_ShootPosition() : *position);
			NormalizeVector(shot);
			const Vector scatter = RandomVectorInRange(-1.0f, 1.0f);
			CPVSFilter filter(*position);
			if (g_pTempEntsSystem)
				g_pTempEntsSystem->GaussExplosion(filter, 0.0f, *position - shot * 4.0f, scatter, 0);
			// The growth and fade run only until the next FlickerEffects call, which sets both
			// values again.
			if (!upgraded && blast)
			{
				blast->TurnOn();
				blast->SetScale(2.0f, 0.1f);
				blast->SetBrightness(0, 0.1f);
			}
		}
		break;
	default: // none
		// This state shrinks the plain blast and nothing more; HideEffects does the actual
		// switching off.
		if (!upgraded && blast)
			blast->SetScale(0.001f);
		break;
	}
}

// Works only on effects that already exist and makes none of the lasting ones. Its values replace
// any ramp SetEffectState began, so a state's own brightness and scale last only until the next
// call.
void CWeaponPhysCannon::FlickerEffects()
{
	const bool upgraded = IsSuperPhysGunActive();
	const float k = SizeFactor();
	CSprite* ends[2] = {AsSprite(m_hEndSprites[0]), AsSprite(m_hEndSprites[1])};
	if (ends[0] && ends[1])
		for (CSprite* flare : ends)
		{
			flare->SetBrightness(EngineRandomInt(200, 255));
			flare->SetScale(EngineRandomFloat(0.1f, 0.15f) * k);
		}
	for (const EHANDLE& handle : m_hGlowSprites)
		if (CSprite* glow = AsSprite(handle))
		{
			if (upgraded)
			{
				glow->SetBrightness(EngineRandomInt(32, 48));
				glow->SetScale(EngineRandomFloat(0.15f, 0.2f) * k);
			}
			else
			{
				glow->SetBrightness(EngineRandomInt(16, 24));
				glow->SetScale(EngineRandomFloat(0.3f, 0.35f) * k);
			}
		}
	CBasePlayer* player = GetPlayerOwner();
	CBaseViewModel* viewModel = player ? player->GetViewModel(0) : nullptr;
	// The chance is drawn every upgraded frame; a spark needs the view model its ends sit on.
	if (upgraded && EngineRandomInt(0, 100) == 0 && !SparksSuppressed() && viewModel)
	{
		// The draws after the chance run in a fixed order: fork, noise, end width, life. The spark
		// test reads the last three as consecutive values of the random stream, so moving or
		// adding a draw between them breaks it.
		const int fork = EngineRandomInt(0, 1);
		if (CBeam* spark = CBeam::BeamCreate("sprites/lgtning_noz.vmt", 1.0f))
		{
			spark->EntsInit(viewModel, viewModel);
			spark->SetStartAttachment(LookupAttachment(kEndPoints[fork]));
			spark->SetEndAttachment(kCoreAttachment);
			spark->SetNoise(EngineRandomFloat(8.0f, 16.0f));
			spark->SetColor(255, 255, 255);
			spark->SetScrollRate(25);
			spark->SetBrightness(128);
			spark->SetWidth(1.0f);
			spark->SetEndWidth(EngineRandomFloat(2.0f, 8.0f));
			spark->RelinkBeam();
			// One draw serves both the beam and the flare's override, so the ready state cannot
			// put the flare out before the spark's time is up.
			const float life = EngineRandomFloat(0.2f, 0.4f);
			spark->LiveForTime(life);
			if (CSprite* flare = ends[fork])
			{
				flare->TurnOn();
				m_flEndSpritesOverride[fork] = Now() + life;
			}
			EmitSound("Weapon_MegaPhysCannon.ChargeZap");
		}
	}
	CSprite* core = AsSprite(m_hCenterSprite);
	CSprite* blast = AsSprite(m_hBlastSprite);
	if (core)
	{
		core->SetBrightness(EngineRandomInt(32, 64));
		// Whether something is held decides the size here, not m_EffectState. Held, the plain core
		// varies from 0.2 to 0.25 and the upgraded one from 0.3 to 0.375.
		core->SetScale(m_bActive ? EngineRandomFloat(0.2f, 0.25f) * k : EngineRandomFloat(0.125f, 0.15f) * k);
	}
	if (blast)
	{
		blast->SetBrightness(m_bActive ? EngineRandomInt(125, 150) : EngineRandomInt(32, 64));
		blast->SetScale(m_bActive ? EngineRandomFloat(0.125f, 0.15f) * k : EngineRandomFloat(0.075f, 0.15f) * k);
	}
}

// Darkens the effects but keeps the entities, so a later SetEffectState can light them again
// without making new ones.
void CWeaponPhysCannon::HideEffects(bool stopSound)
{
	CreateEffects();
	// Set directly because the upgraded gun skips the SetEffectState call below.
	m_EffectState = EFFECT_NONE;
	if (!IsSuperPhysGunActive())
		SetEffectState(EFFECT_NONE);
	for (EHANDLE* handle : {&m_hCenterSprite, &m_hBlastSprite})
		if (CSprite* sprite = AsSprite(*handle))
			sprite->TurnOff();
	// Beams are hidden by brightness alone. One that CreateEffects has just made starts at 128,
	// and the none state does not touch beams, so it would show without this.
	for (const EHANDLE& handle : m_hBeams)
		if (CBeam* beam = AsBeam(handle))
			beam->SetBrightness(0);
	for (const EHANDLE& handle : m_hGlowSprites)
		if (CSprite* glow = AsSprite(handle))
			glow->TurnOff();
	for (const EHANDLE& handle : m_hEndSprites)
		if (CSprite* flare = AsSprite(handle))
			flare->TurnOff();
	// The motor sound is only faded; m_sndMotor keeps its pointer.
	if (stopSound && m_sndMotor)
		CSoundEnvelopeController::GetController().FadeOut(m_sndMotor, 0.1f);
}

// Also the way to change the look: the next SetEffectState or HideEffects makes the whole set
// again in the mode then in force.
void CWeaponPhysCannon::RemoveEffectEntities()
{
	const auto remove = [](EHANDLE& handle) {
		if (CBaseEntity* entity = handle.Get())
			UTIL_Remove(entity);
		// A removed entity is only marked for deletion at first, so the handle could still find
		// it. Clearing the handle lets CreateEffects fill the slot in the same frame.
		handle = nullptr;
	};
	remove(m_hCenterSprite);
	remove(m_hBlastSprite);
	for (EHANDLE& handle : m_hBeams)
		remove(handle);
	for (EHANDLE& handle : m_hGlowSprites)
		remove(handle);
	for (EHANDLE& handle : m_hEndSprites)
		remove(handle);
}
