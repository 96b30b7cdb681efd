// "prop_thumper": the machine that pounds the ground. Each blow raises dust,
// shakes nearby views and makes a noise antlions flee; while it runs its
// repellant keeps antlions away. It winds up and down by its playback rate,
// and its motor's pitch follows.
#include "server/npc_creatures/prop_thumper.h"

#include <algorithm>

#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/entry/engine_interfaces.h"
#include "server/effects/effect_dispatch.h"
#include "server/effects/soundent.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_messages.h"
#include "server/npc_creatures/antlion_repellant.h"
#include "shared/animation/activities.h"
#include "shared/animation/studio_queries.h"
#include "shared/effects/effect_data.h"
#include "shared/sound/soundenvelope.h"

namespace
{
constexpr const char* kDefaultModel = "models/props_combine/CombineThumper002.mdl";
constexpr const char* kThumperSounds[] = {"coast.thumper_hit",		 "coast.thumper_ambient",  "coast.thumper_dust",
								   "coast.thumper_startup", "coast.thumper_shutdown", "coast.thumper_large_hit"};
constexpr int kChannelStatic = 6;
constexpr int kAnimEventThump = 21;
// Change of rate per think. With a think every 0.1 s, going from 0 to 1 takes 1 / 0.02 = 50
// thinks, about 5 seconds.
constexpr float kRateStep = 0.02f;
constexpr float kThinkInterval = 0.1f;
} // namespace

DATA_BEGIN(CPropThumper)
DATA_FIELD(m_bEnabled, FIELD_BOOLEAN)
DATA_FIELD(m_iHammerAttachment, FIELD_INTEGER)
DATA_CUSTOM_FIELD(m_sndMotor, GetSoundSaveRestoreOps())
DATA_FIELD(m_hRepellantEnt, FIELD_EHANDLE)
DATA_KEYFIELD(m_iDustScale, FIELD_INTEGER, "dustscale")
DATA_FUNCTION(Think)
DATA_INPUTFUNC(FIELD_VOID, "Disable", InputDisable)
DATA_INPUTFUNC(FIELD_VOID, "Enable", InputEnable)
DATA_END()

QV_ENTITY_FACTORY(prop_thumper, CPropThumper);

// The thumper owns its motor patch, so it has to be destroyed along with it.
CPropThumper::~CPropThumper() { StopLoopingSounds(); }

void CPropThumper::Precache()
{
	BaseClass::Precache();
	PrecacheModel(GetModelName() != STRING_NONE ? STRING(GetModelName()) : "");
	for (const char* sound : kThumperSounds)
		PrecacheScriptSound(sound);
}

void CPropThumper::Spawn()
{
	// Covers a model name that is missing as well as one that is empty, and must come before
	// Precache, which reads the name.
	if (GetModelName() == STRING_NONE || !*STRING(GetModelName()))
		m_ModelName = AllocPooledString(kDefaultModel);
	Precache();
	SetModel(STRING(GetModelName()));
	SetSolid(SHAPE_VPHYSICS);
	SetMoveType(MOVETYPE_NONE);
	VPhysicsInitStatic();
	BaseClass::Spawn();

	m_bEnabled = true;
	SetThink(&CPropThumper::Think);
	SetNextThink(Now() + 1.0f);

	const int idle = SelectHeaviestSequence(ACT_IDLE);
	if (idle >= 0)
	{
		ResetSequence(idle);
		// Any starting rate will do, since Think moves it on to 1 while the thumper is enabled.
		SetPlaybackRate(EngineRandomFloat(0.0f, 1.0f));
	}
	m_iHammerAttachment = LookupAttachment("hammer");

	if (auto* repellant = static_cast<CAntlionRepellant*>(CreateEntityByName("point_antlion_repellant")))
	{
		DispatchSpawn(repellant);
		// Placed once, at spawn; nothing here moves it afterwards.
		repellant->SetAbsOrigin(GetAbsOrigin());
		repellant->SetRadius(1000.0f);
		m_hRepellantEnt = repellant;
	}
	// 0 means the key was not set. Thump compares the scale with 128 to choose its sound, so a
	// change of this default must be made there too.
	if (m_iDustScale == 0)
		m_iDustScale = 128;
}

void CPropThumper::Think()
{
	StudioFrameAdvance();
	DispatchAnimEvents(this);
	SetNextThink(Now() + kThinkInterval);

	CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
	// The first think only starts the motor, at normal pitch, and leaves the rate alone. The same
	// branch makes a new patch if the old one was stopped.
	if (!m_sndMotor)
	{
		CPASAttenuationFilter filter(this, 0.8f);
		m_sndMotor = controller.CreatePatch(filter, entindex(), kChannelStatic, "coast.thumper_ambient", 0.8f);
		controller.Play(m_sndMotor, 1.0f, 100.0f);
		return;
	}
	const float rate = GetPlaybackRate();
	// Moves one step toward full speed or standstill and clamps there, so 0.99 becomes 1 and not
	// 1.01.
	const float next = m_bEnabled ? std::min(1.0f, rate + kRateStep) : std::max(0.0f, rate - kRateStep);
	if (next != rate)
		SetPlaybackRate(next);
	// Pitch is the rate in percent: half speed plays at 50.
	controller.Play(m_sndMotor, 1.0f, GetPlaybackRate() * 100.0f);
}

void CPropThumper::HandleAnimEvent(animevent_t* event)
{
	// Other animation events are dropped here and not passed to the base class.
	if (event->event == kAnimEventThump)
		Thump();
}

void CPropThumper::Thump()
{
	Vector hammer = GetAbsOrigin();
	QAngle angles;
	// Without a "hammer" attachment the blow lands at the thumper's origin, set above.
	if (m_iHammerAttachment > 0)
		GetAttachment(m_iHammerAttachment, hammer, angles);
	const float rate = GetPlaybackRate();

	CEffectData data;
	data.m_vOrigin = hammer;
	data.m_flScale = static_cast<float>(m_iDustScale) * rate;
	DispatchEffect("ThumperDust", data);
	// Strength, frequency, duration and radius all shrink with the rate: at 0.5 they are 5, 0.5,
	// 0.25 s and 500 units.
	UTIL_ScreenShake(hammer, rate * 10.0f, rate, rate * 0.5f, rate * 1000.0f, SHAKE_START, false);
	EmitSound("coast.thumper_dust");
	// Placed at the machine's origin, not at the hammer, and heard less far at low rates: 500 at
	// half speed.
	CSoundEnt::InsertSound(SOUND_THUMPER, GetAbsOrigin(), static_cast<int>(rate * 1000.0f), 1.5f, this);
	// Slower blows still raise dust and scare antlions, but make no hit sound.
	if (rate >= 0.7f)
		EmitSound(m_iDustScale == 128 ? "coast.thumper_hit" : "coast.thumper_large_hit");
}

void CPropThumper::StopLoopingSounds()
{
	if (m_sndMotor)
	{
		CSoundEnvelopeController::GetController().DestroyPatch(m_sndMotor);
		// Cleared so that a second call, such as the destructor's, finds nothing to destroy.
		m_sndMotor = nullptr;
	}
	BaseClass::StopLoopingSounds();
}

void CPropThumper::InputEnable(InputData&)
{
	m_bEnabled = true;
	EmitSound("coast.thumper_startup");
	if (CBaseEntity* repellant = m_hRepellantEnt.Get())
		repellant->AcceptInput("Enable", this, this, variant_t(), 0);
}

void CPropThumper::InputDisable(InputData&)
{
	// Only the flag changes here; Think then lowers the rate step by step, so weaker blows can
	// still follow. The repellant, in contrast, is switched off at once, if it still exists.
	m_bEnabled = false;
	EmitSound("coast.thumper_shutdown");
	if (CBaseEntity* repellant = m_hRepellantEnt.Get())
		repellant->AcceptInput("Disable", this, this, variant_t(), 0);
}
