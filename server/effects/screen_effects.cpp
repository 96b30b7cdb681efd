// Map entities that act on the players' view and HUD rather than on the world:
// shakes (of the view, and of physics objects and ropes), fades, the zoom a
// map takes over, full-screen overlays, hints, messages and the credits.
#include "server/effects/screen_effects.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "server/entity/entitylist.h"
#include "server/entity/pointentity.h"
#include "server/entity/sendprop.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/usermessages.h"
#include "server/entry/util.h"
#include "server/entry/util_messages.h"
#include "server/entry/util_world.h"
#include "server/player/kr2_player.h"
#include "server/player/player.h"
#include "server/world/rope.h"
#include "shared/physics/physics_saverestore.h"
#include "shared/sound/emitsound.h"

// Turns map inputs and a few console commands into what players see and feel, mostly by reading an
// entity's keys and spawn flags and calling a UTIL_ function, setting the field of view or sending
// a user message. Overlays instead change networked fields that a send table carries to clients.
// The shake is the one entity that works on over time: its Think renews a force that a physics
// callback applies to the attached objects. The credits close a loop, with the client's
// creditsdone command firing their output.
extern IPhysicsEnvironment* physenv;
EXTERN_SEND_TABLE(DT_BaseEntity);

namespace
{
constexpr int kCheat = 0x4000;
// Size of a stack array in RunShakeCommand; entities beyond this number are not shaken.
constexpr int kMaxShakenObjects = 1024;
// Half the side of the box searched for objects when a shake has a radius of 0.
constexpr float kWholeWorldReach = 16384.0f;

// The players a map's message or hint goes to when nobody in particular asked.
CBasePlayer* PlayerOrLocal(CBaseEntity* activator)
{
	// An activator that is not a player counts as none.
	if (activator && activator->IsPlayer())
		return ToBasePlayer(activator);
	return UTIL_GetLocalPlayer();
}
} // namespace

// --- env_shake -------------------------------------------------------------------------------------

// Pushes each object it is attached to at its contact point, so loose things
// rattle with the view.
class CPhysicsShake : public IMotionEvent
{
public:
	DATA_DECLARE_PLAIN();

	// Leaves an object that touches nothing alone, so things in the air are not pushed. The
	// results are a force and a torque in the object's own axes, which is what SIM_LOCAL_FORCE
	// announces.
	simresult_e Simulate(IPhysicsMotionController*, IPhysicsObject* object, float, Vector& linear,
						 Vector& angular) override
	{
		Vector contact;
		IPhysicsObject* other = nullptr;
		if (!object->GetContactPoint(&contact, &other))
			return SIM_NOTHING;
		// Grows with mass so that heavy things move too: a mass of 10 gets 5 times m_force, one of
		// 100 gets 41 times.
		const Vector force = m_force * (1.0f + object->GetMass() * 0.4f);
		Vector centre;
		object->GetPosition(&centre, nullptr);
		object->WorldToLocalVector(&linear, force);
		// The arm from the centre to the contact point, crossed with the force, gives the torque,
		// so a push off centre also turns the object.
		object->WorldToLocalVector(&angular, CrossProduct(contact - centre, force));
		return SIM_LOCAL_FORCE;
	}

	// Rewritten by CEnvShake::Think and read by Simulate.
	Vector m_force{0.0f, 0.0f, 0.0f};
};

DATA_BEGIN_PLAIN(CPhysicsShake)
DATA_FIELD(m_force, FIELD_VECTOR)
DATA_END()

class CEnvShake : public CPointEntity
{
public:
	QV_CLASS(CEnvShake, CPointEntity);
	DATA_DECLARE();

	~CEnvShake() override
	{
		// The controller is this entity's to give back, and only the physics environment can
		// destroy it.
		if (m_pShakeController && physenv)
			physenv->DestroyMotionController(m_pShakeController);
	}

	void Spawn() override
	{
		SetSolid(SHAPE_NONE);
		SetMoveType(MOVETYPE_NONE);
		// A radius of 0 stands for the whole world when RunShakeCommand searches for objects.
		if ((m_spawnflags & (kEveryone)))
			m_Radius = 0.0f;
	}

	// The callback sits inside this entity, so after a load the restored controller has to be
	// pointed at it again before it can call Simulate.
	void OnRestore() override
	{
		BaseClass::OnRestore();
		if (m_pShakeController)
			m_pShakeController->SetEventHandler(&m_shakeCallback);
	}

	void RunShakeCommand(int command);
	void Think() override;

	void InputStartShake(InputData&) { RunShakeCommand(SHAKE_START); }
	void InputStopShake(InputData&) { RunShakeCommand(SHAKE_STOP); }
	// The value is stored first because RunShakeCommand reads the member, not the input.
	void InputAmplitude(InputData& data)
	{
		m_Amplitude = data.value.Float();
		RunShakeCommand(SHAKE_AMPLITUDE);
	}
	void InputFrequency(InputData& data)
	{
		m_Frequency = data.value.Float();
		RunShakeCommand(SHAKE_FREQUENCY);
	}

	enum
	{
		kEveryone = 0x1,
		kInAir = 0x4,
		kPhysics = 0x8,
		kRopes = 0x10,
	};

	float m_Amplitude = 0.0f;
	float m_Frequency = 0.0f;
	float m_Duration = 0.0f;
	float m_Radius = 0.0f;
	float m_stopTime = 0.0f;
	// The time after which Think picks a new direction.
	float m_nextShake = 0.0f;
	// Starts at m_Amplitude and decays in Think, so the key itself keeps its value for the next
	// start.
	float m_currentAmp = 0.0f;
	// The peak push in the current direction; Think scales it down into the callback's m_force.
	Vector m_maxForce{0.0f, 0.0f, 0.0f};
	IPhysicsMotionController* m_pShakeController = nullptr;
	CPhysicsShake m_shakeCallback;
};

DATA_BEGIN(CEnvShake)
DATA_KEYFIELD(m_Amplitude, FIELD_FLOAT, "amplitude")
DATA_KEYFIELD(m_Frequency, FIELD_FLOAT, "frequency")
DATA_KEYFIELD(m_Duration, FIELD_FLOAT, "duration")
DATA_KEYFIELD(m_Radius, FIELD_FLOAT, "radius")
DATA_FIELD(m_stopTime, FIELD_TIME)
DATA_FIELD(m_nextShake, FIELD_TIME)
DATA_FIELD(m_currentAmp, FIELD_FLOAT)
DATA_FIELD(m_maxForce, FIELD_VECTOR)
DATA_CUSTOM_FIELD(m_pShakeController, GetPhysObjSaveRestoreOps(PIID_IPHYSICSMOTIONCONTROLLER))
DATA_EMBEDDED(m_shakeCallback)
DATA_INPUTFUNC(FIELD_VOID, "StartShake", InputStartShake)
DATA_INPUTFUNC(FIELD_VOID, "StopShake", InputStopShake)
DATA_INPUTFUNC(FIELD_FLOAT, "Amplitude", InputAmplitude)
DATA_INPUTFUNC(FIELD_FLOAT, "Frequency", InputFrequency)
DATA_END()

QV_ENTITY_FACTORY(env_shake, CEnvShake);

// The view is sent every command, with the keys as they now stand. The physics part needs its
// spawn flag and an environment, and makes the controller on first use, so even a stop that comes
// before any start has one to clear.
void CEnvShake::RunShakeCommand(int command)
{
	UTIL_ScreenShake(GetAbsOrigin(), m_Amplitude, m_Frequency, m_Duration, m_Radius, command, (m_spawnflags & (kInAir)));
	if ((m_spawnflags & (kRopes)))
		CRopeKeyframe::ShakeRopes(GetAbsOrigin(), m_Radius, m_Frequency);
	if (!(m_spawnflags & (kPhysics)) || !physenv)
		return;
	if (!m_pShakeController)
		m_pShakeController = physenv->CreateMotionController(&m_shakeCallback);
	const float now = g_engineGlobals->curtime;
	switch (command)
	{
	case SHAKE_START:
	{
		m_stopTime = now + m_Duration;
		// Objects from an earlier start are let go first, so a restart does not attach them twice.
		m_pShakeController->ClearObjects();
		SetNextThink(now);
		m_currentAmp = m_Amplitude;
		const float reach = m_Radius != 0.0f ? m_Radius : kWholeWorldReach;
		const Vector extent(reach, reach, reach);
		CBaseEntity* list[kMaxShakenObjects];
		// The search is a box, not a sphere: with a radius of 100 an object near a corner is taken
		// at up to about 173 units.
		const int count = UTIL_EntitiesInBox(list, kMaxShakenObjects, GetAbsOrigin() - extent,
											 GetAbsOrigin() + extent, 0);
		for (int i = 0; i < count; ++i)
		{
			if (list[i]->GetMoveType() != MOVETYPE_VPHYSICS)
				continue;
			IPhysicsObject* physics = list[i]->VPhysicsGetObject();
			if (physics && physics->IsMoveable())
			{
				m_pShakeController->AttachObject(physics, false);
				// A sleeping object is not simulated, so the controller could not move it.
				physics->Wake();
			}
		}
		break;
	}
	// Thinking runs on until the duration is spent, but with nothing attached it pushes nothing.
	case SHAKE_STOP:
		m_pShakeController->ClearObjects();
		break;
	case SHAKE_AMPLITUDE:
		// Undoes the decay so far; the new strength shows when Think next turns the force.
		m_currentAmp = m_Amplitude;
		m_pShakeController->WakeObjects();
		break;
	case SHAKE_FREQUENCY:
		m_pShakeController->WakeObjects();
		break;
	default:
		break;
	}
}

// Picks a new direction about m_Frequency times a second and, on each think, swings the force with
// a sine that fades out. When the time is up it clears the objects and sets no further think, so
// it rests until the next start.
void CEnvShake::Think()
{
	const float now = g_engineGlobals->curtime;
	if (now > m_nextShake)
	{
		// A frequency of 0 never turns the force again: the greatest time, which a save keeps, stands
		// for the endless one a load would refuse.
		m_nextShake = m_Frequency != 0.0f ? now + 1.0f / m_Frequency : FLT_MAX;
		const float x = enginerandom ? enginerandom->RandomFloat(-1.0f, 1.0f) : 0.0f;
		const float y = enginerandom ? enginerandom->RandomFloat(-1.0f, 1.0f) : 0.0f;
		// The fixed 4 keeps the push mostly upward: even with x and y both at 1 the vertical part
		// is 4 / 4.24, about 0.94 of the whole. Without a random source it is straight up.
		Vector direction(x, y, 4.0f);
		NormalizeVector(direction);
		m_maxForce = direction * (m_currentAmp * 10.0f);
	}
	// The share of the time left, from 1 down to 0. A duration of 0 gives -1, which ends the shake
	// at its first think.
	const float left = m_Duration != 0.0f ? (m_stopTime - now) / m_Duration : -1.0f;
	if (left < 0.0f)
	{
		if (m_pShakeController)
			m_pShakeController->ClearObjects();
		return;
	}
	// Dividing by the share left quickens the swing as the shake dies: halfway through, the rate
	// is doubled while the squared share brings the force down to a quarter.
	const float rate = left != 0.0f ? m_Frequency / left : 0.0f;
	m_shakeCallback.m_force = m_maxForce * (left * left * std::sin(now * rate));
	// The test keeps a duration or frequency of 0 out of the division.
	if (m_Duration * m_Frequency != 0.0f)
		m_currentAmp -= m_currentAmp * (g_engineGlobals->frametime / (m_Duration * m_Frequency));
	SetNextThink(now);
}

namespace
{
void CC_Shake()
{
	// Centred on the player who gave the command: amplitude 25, frequency 150, one second, out to
	// 750 units.
	CBasePlayer* player = UTIL_GetCommandClient();
	if (player)
		UTIL_ScreenShake(player->WorldSpaceCenter(), 25.0f, 150.0f, 1.0f, 750.0f, SHAKE_START);
}
ConCommand shake("shake", CC_Shake, "Shake the screen.", kCheat);
} // namespace

// --- env_fade --------------------------------------------------------------------------------------

class CEnvFade : public CLogicalEntity
{
public:
	QV_CLASS(CEnvFade, CLogicalEntity);
	DATA_DECLARE();

	void Spawn() override {}

	void InputFade(InputData& data)
	{
		int flags = (m_spawnflags & (kFadeIn)) ? FFADE_IN : FFADE_OUT;
		if ((m_spawnflags & (kModulate)))
			flags |= FFADE_MODULATE;
		if ((m_spawnflags & (kStayOut)))
			flags |= FFADE_STAYOUT;
		// The entity's own render colour, alpha included, is the colour of the fade.
		const color32 colour = m_clrRender;
		// With no activator, or one that is not a network client, nobody sees this fade, yet the
		// output below still fires.
		if ((m_spawnflags & (kActivatorOnly)))
		{
			CBaseEntity* activator = data.pActivator;
			if (activator && activator->IsNetClient())
				UTIL_ScreenFade(activator, colour, m_Duration, m_HoldTime, flags);
		}
		else
			UTIL_ScreenFadeAll(colour, m_Duration, m_HoldTime, flags | FFADE_PURGE);
		m_OnBeginFade.FireOutput(data.pActivator, this);
	}

	enum
	{
		kFadeIn = 0x1,
		kModulate = 0x2,
		kActivatorOnly = 0x4,
		kStayOut = 0x8,
	};

	float m_Duration = 0.0f;
	float m_HoldTime = 0.0f;
	COutputEvent m_OnBeginFade;
};

DATA_BEGIN(CEnvFade)
DATA_KEYFIELD(m_Duration, FIELD_FLOAT, "duration")
DATA_KEYFIELD(m_HoldTime, FIELD_FLOAT, "holdtime")
DATA_INPUTFUNC(FIELD_VOID, "Fade", InputFade)
DATA_OUTPUT(m_OnBeginFade, "OnBeginFade")
DATA_END()

QV_ENTITY_FACTORY(env_fade, CEnvFade);

namespace
{
// "fadeout {time r g b [a]}" and "fadein": two seconds of black unless told otherwise.
void FadeCommandPlayer(int flags)
{
	CBasePlayer* player = UTIL_GetCommandClient();
	if (!player || !engine)
		return;
	const int argc = engine->Cmd_Argc();
	const float time = argc > 1 ? static_cast<float>(std::atof(engine->Cmd_Argv(1))) : 2.0f;
	color32 colour;
	colour.r = colour.g = colour.b = 0;
	colour.a = 255;
	// A colour is taken only when red, green and blue are all given, so "fadeout 3 255" stays
	// black. Each value is cut to 8 bits: 300 becomes 44.
	if (argc > 4)
	{
		colour.r = static_cast<uint8_t>(std::atoi(engine->Cmd_Argv(2)));
		colour.g = static_cast<uint8_t>(std::atoi(engine->Cmd_Argv(3)));
		colour.b = static_cast<uint8_t>(std::atoi(engine->Cmd_Argv(4)));
		if (argc > 5)
			colour.a = static_cast<uint8_t>(std::atoi(engine->Cmd_Argv(5)));
	}
	UTIL_ScreenFade(player, colour, time, 0.0f, flags);
}
ConCommand fadeout(
	"fadeout", [] { FadeCommandPlayer(FFADE_OUT | FFADE_STAYOUT | FFADE_PURGE); },
	"fadeout {time r g b}: Fades the screen to black or to the specified color over the given number of seconds.",
	kCheat);
ConCommand fadein(
	"fadein", [] { FadeCommandPlayer(FFADE_IN | FFADE_PURGE); },
	"fadein {time r g b}: Fades the screen in from black or from the specified color over the given number of "
	"seconds.",
	kCheat);
} // namespace

// --- env_zoom --------------------------------------------------------------------------------------

class CEnvZoom : public CPointEntity
{
public:
	QV_CLASS(CEnvZoom, CPointEntity);
	DATA_DECLARE();

	// Clears the suit's zoom or another env_zoom before claiming the view. Any other owner is left
	// in place, and SetFOV decides what becomes of the request.
	void InputZoom(InputData&)
	{
		CBasePlayer* player = UTIL_GetLocalPlayer();
		if (!player)
			return;
		// The suit's own zoom gives way first.
		if (player->m_hZoomOwner.Get() == player)
			if (auto* suit = dynamic_cast<CKR2_Player*>(player))
				suit->StopZooming();
		// Read again, since stopping the suit's zoom may have changed the owner.
		CBaseEntity* owner = player->m_hZoomOwner.Get();
		if (owner && owner->ClassMatches("env_zoom"))
			player->SetFOV(owner, 0, 0.0f);
		player->SetFOV(this, m_nFOV, m_flSpeed);
	}
	void InputUnZoom(InputData&)
	{
		// A field of view of 0 gives the zoom back. m_flSpeed plays no part, so the return is
		// asked for at once.
		if (CBasePlayer* player = UTIL_GetLocalPlayer())
			player->SetFOV(this, 0, 0.0f);
	}

	float m_flSpeed = 0.0f;
	int m_nFOV = 0;
};

DATA_BEGIN(CEnvZoom)
DATA_KEYFIELD(m_flSpeed, FIELD_FLOAT, "Rate")
DATA_KEYFIELD(m_nFOV, FIELD_INTEGER, "FOV")
DATA_INPUTFUNC(FIELD_VOID, "Zoom", InputZoom)
DATA_INPUTFUNC(FIELD_VOID, "UnZoom", InputUnZoom)
DATA_END()

QV_ENTITY_FACTORY(env_zoom, CEnvZoom);

// Spawn flag 0x1 marks a zoom as yielding. A null entity or one of another class gives false, as
// dynamic_cast yields null for both.
bool IsYieldingEnvZoom(CBaseEntity* entity)
{
	auto* zoom = dynamic_cast<CEnvZoom*>(entity);
	return zoom && (zoom->m_spawnflags & 0x1);
}

// A yielding zoom whose FOV is 0 gives the same answer as one that does not yield;
// IsYieldingEnvZoom tells them apart.
int GetYieldingEnvZoomFOV(CBaseEntity* entity)
{
	auto* zoom = dynamic_cast<CEnvZoom*>(entity);
	return zoom && (zoom->m_spawnflags & 0x1) ? zoom->m_nFOV : 0;
}

// --- env_screenoverlay -----------------------------------------------------------------------------

class CEnvScreenOverlay : public CPointEntity
{
public:
	QV_CLASS(CEnvScreenOverlay, CPointEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	// Sizes both arrays and their send props. The key fields below list the ten slots by hand and
	// must be kept in step with it.
	static constexpr int kOverlays = 10;

	// Sent to clients wherever they are, since the overlay covers the view and does not depend on
	// being near the entity.
	int UpdateTransmitState() override { return SetTransmitState(FL_EDICT_ALWAYS); }

	// False, with the warning, for an overlay the map did not name.
	bool HasOverlay(int index)
	{
		if (m_iszOverlayNames[index] != STRING_NONE)
			return true;
		Warning("env_screenoverlay %s has no overlays to display.\n", STRING(GetEntityName()));
		return false;
	}

	void InputStartOverlay(InputData&)
	{
		if (!HasOverlay(0))
			return;
		// A start leaves m_iDesiredOverlay alone, so the set opens on whichever overlay was last
		// switched to.
		NetworkSet(m_flStartTime, g_engineGlobals->curtime);
		NetworkSet(m_bIsActive, true);
		// Only one overlay set shows at a time.
		for (CBaseEntity* other = gEntList.FindEntityByClassname(nullptr, "env_screenoverlay"); other;
			 other = gEntList.FindEntityByClassname(other, "env_screenoverlay"))
		{
			auto* overlay = static_cast<CEnvScreenOverlay*>(other);
			if (overlay != this && overlay->m_bIsActive)
				overlay->NetworkSet(overlay->m_bIsActive, false);
		}
	}
	void InputStopOverlay(InputData&)
	{
		if (!HasOverlay(0))
			return;
		NetworkSet(m_flStartTime, -1.0f);
		NetworkSet(m_bIsActive, false);
	}
	// Numbers count from 1, as in the key names: 1 gives index 0, 10 gives 9, and 11 gives 10 and
	// is refused. A switch restarts the clock but does not activate a stopped overlay.
	void InputSwitchOverlay(InputData& data)
	{
		const int value = data.value.Int();
		// The range test has to come before HasOverlay, which indexes the array unchecked.
		const int index = std::abs(value - 1);
		// Only the ten overlays there are.
		if (index >= kOverlays || !HasOverlay(index))
			return;
		NetworkSet(m_iDesiredOverlay, index);
		NetworkSet(m_flStartTime, g_engineGlobals->curtime);
	}

	string_t m_iszOverlayNames[kOverlays];
	float m_flOverlayTimes[kOverlays] = {};
	float m_flStartTime = 0.0f;
	int m_iDesiredOverlay = 0;
	bool m_bIsActive = false;
};

DATA_BEGIN(CEnvScreenOverlay)
DATA_KEYFIELD(m_iszOverlayNames[0], FIELD_STRING, "OverlayName1")
DATA_KEYFIELD(m_iszOverlayNames[1], FIELD_STRING, "OverlayName2")
DATA_KEYFIELD(m_iszOverlayNames[2], FIELD_STRING, "OverlayName3")
DATA_KEYFIELD(m_iszOverlayNames[3], FIELD_STRING, "OverlayName4")
DATA_KEYFIELD(m_iszOverlayNames[4], FIELD_STRING, "OverlayName5")
DATA_KEYFIELD(m_iszOverlayNames[5], FIELD_STRING, "OverlayName6")
DATA_KEYFIELD(m_iszOverlayNames[6], FIELD_STRING, "OverlayName7")
DATA_KEYFIELD(m_iszOverlayNames[7], FIELD_STRING, "OverlayName8")
DATA_KEYFIELD(m_iszOverlayNames[8], FIELD_STRING, "OverlayName9")
DATA_KEYFIELD(m_iszOverlayNames[9], FIELD_STRING, "OverlayName10")
DATA_KEYFIELD(m_flOverlayTimes[0], FIELD_FLOAT, "OverlayTime1")
DATA_KEYFIELD(m_flOverlayTimes[1], FIELD_FLOAT, "OverlayTime2")
DATA_KEYFIELD(m_flOverlayTimes[2], FIELD_FLOAT, "OverlayTime3")
DATA_KEYFIELD(m_flOverlayTimes[3], FIELD_FLOAT, "OverlayTime4")
DATA_KEYFIELD(m_flOverlayTimes[4], FIELD_FLOAT, "OverlayTime5")
DATA_KEYFIELD(m_flOverlayTimes[5], FIELD_FLOAT, "OverlayTime6")
DATA_KEYFIELD(m_flOverlayTimes[6], FIELD_FLOAT, "OverlayTime7")
DATA_KEYFIELD(m_flOverlayTimes[7], FIELD_FLOAT, "OverlayTime8")
DATA_KEYFIELD(m_flOverlayTimes[8], FIELD_FLOAT, "OverlayTime9")
DATA_KEYFIELD(m_flOverlayTimes[9], FIELD_FLOAT, "OverlayTime10")
DATA_FIELD(m_iDesiredOverlay, FIELD_INTEGER)
DATA_FIELD(m_flStartTime, FIELD_TIME)
DATA_FIELD(m_bIsActive, FIELD_BOOLEAN)
DATA_INPUTFUNC(FIELD_VOID, "StartOverlays", InputStartOverlay)
DATA_INPUTFUNC(FIELD_VOID, "StopOverlays", InputStopOverlay)
DATA_INPUTFUNC(FIELD_INTEGER, "SwitchOverlay", InputSwitchOverlay)
DATA_END()

QV_ENTITY_FACTORY(env_screenoverlay, CEnvScreenOverlay);

// The times travel in 11 bits over -1 to 63, so they arrive in steps of about 0.03 and cannot
// exceed that range. The start time goes unscaled in 32 bits, since game time has no such bound.
QV_SERVER_CLASS_IMPL(CEnvScreenOverlay, DT_EnvScreenOverlay)
SEND_TABLE_BEGIN(CEnvScreenOverlay, DT_EnvScreenOverlay)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)),
	SendPropStringT("m_iszOverlayNames", static_cast<int>(offsetof(CEnvScreenOverlay, m_iszOverlayNames))),
	SendPropArray(CEnvScreenOverlay::kOverlays, static_cast<int>(sizeof(string_t)), "m_iszOverlayNames"),
	SendPropFloat(SEND_MEMBER_ARRAY(m_flOverlayTimes), 11, PROPF_ROUNDDOWN, -1.0f, 63.0f),
	SendPropArray(CEnvScreenOverlay::kOverlays, static_cast<int>(sizeof(float)), "m_flOverlayTimes"),
	SendPropFloat(SEND_MEMBER(m_flStartTime), 32, PROPF_NOSCALE),
	SendPropInt(SEND_MEMBER(m_iDesiredOverlay), 5, 0), SendPropBool(SEND_MEMBER(m_bIsActive)),
SEND_TABLE_END()

// --- env_hudhint -----------------------------------------------------------------------------------

class CEnvHudHint : public CPointEntity
{
public:
	QV_CLASS(CEnvHudHint, CPointEntity);
	DATA_DECLARE();

	void Spawn() override
	{
		Precache();
		SetSolid(SHAPE_NONE);
		SetMoveType(MOVETYPE_NONE);
	}

	void InputShowHudHint(InputData& data)
	{
		CBasePlayer* player = PlayerOrLocal(data.pActivator);
		// An unset message still goes out, as empty text.
		if (player && player->IsNetClient())
			UTIL_HintText(player, m_iszMessage != STRING_NONE ? STRING(m_iszMessage) : "");
	}

	string_t m_iszMessage;
};

DATA_BEGIN(CEnvHudHint)
DATA_KEYFIELD(m_iszMessage, FIELD_STRING, "message")
DATA_INPUTFUNC(FIELD_VOID, "ShowHudHint", InputShowHudHint)
DATA_END()

QV_ENTITY_FACTORY(env_hudhint, CEnvHudHint);

// --- env_message -----------------------------------------------------------------------------------

class CMessage : public CPointEntity
{
public:
	QV_CLASS(CMessage, CPointEntity);
	DATA_DECLARE();

	void Precache() override
	{
		if (m_sNoise != STRING_NONE)
			PrecacheScriptSound(STRING(m_sNoise));
	}

	void Spawn() override
	{
		Precache();
		SetSolid(SHAPE_NONE);
		SetMoveType(MOVETYPE_NONE);
		// m_Radius holds an attenuation, not a distance. InputShowMessage turns it into a sound
		// level of 50 + 20 / m_Radius: 1.25 gives 66, 0.8 gives 75 and 60 gives 50.
		switch (m_MessageAttenuation)
		{
		case 1:
			m_Radius = 1.25f;
			break;
		case 2:
			m_Radius = 0.8f;
			break;
		case 3:
			m_Radius = 0.0f;
			break;
		default:
			m_Radius = 60.0f;
			break;
		}
		// The key counts to 10 for full volume, so 5 becomes 0.5; zero, unset or negative becomes
		// 1. The scaling is done in place, so a second Spawn would shrink it again.
		m_MessageVolume *= 0.1f;
		if (m_MessageVolume <= 0.0f)
			m_MessageVolume = 1.0f;
	}

	// A use shows the message to nobody in particular.
	void Use(CBaseEntity*, CBaseEntity* caller, UseMode, float) override
	{
		InputData data;
		data.pCaller = caller;
		InputShowMessage(data);
	}

	void InputShowMessage(InputData& data)
	{
		const char* text = m_iszMessage != STRING_NONE ? STRING(m_iszMessage) : "";
		if (m_spawnflags & kAllClients)
			UTIL_HudTextAll(text);
		else
		{
			// With more than one client allowed and no player as activator, nobody gets the text,
			// though the sound and the output still follow.
			CBasePlayer* target = data.pActivator && data.pActivator->IsPlayer() ? ToBasePlayer(data.pActivator)
								  : g_engineGlobals->maxClients <= 1			  ? UTIL_GetLocalPlayer()
																				  : nullptr;
			if (target)
				UTIL_HudText(text, target);
		}
		if (m_sNoise != STRING_NONE)
		{
			CPASAttenuationFilter filter(this, 0.8f);
			EmitSoundParams params;
			params.m_nChannel = 4;
			params.m_pSoundName = STRING(m_sNoise);
			params.m_flVolume = m_MessageVolume;
			// An attenuation of 0 is kept out of the division and passed on as level 0.
			params.m_SoundLevel = m_Radius == 0.0f ? 0 : static_cast<int>(50.0f + 20.0f / m_Radius);
			params.m_nPitch = 100;
			EmitSound(filter, entindex(), params);
		}
		// The output is fired from this entity after its removal is asked for, so the order relies
		// on UTIL_Remove not destroying it on the spot.
		if (m_spawnflags & kOnce)
			UTIL_Remove(this);
		m_OnShowMessage.FireOutput(data.pActivator, this);
	}

	enum
	{
		kOnce = 0x1,
		kAllClients = 0x2,
	};

	string_t m_iszMessage;
	string_t m_sNoise;
	int m_MessageAttenuation = 0;
	float m_MessageVolume = 0.0f;
	float m_Radius = 0.0f;
	COutputEvent m_OnShowMessage;
};

DATA_BEGIN(CMessage)
DATA_KEYFIELD(m_iszMessage, FIELD_STRING, "message")
DATA_KEYFIELD(m_sNoise, FIELD_SOUNDNAME, "messagesound")
DATA_KEYFIELD(m_MessageAttenuation, FIELD_INTEGER, "messageattenuation")
DATA_KEYFIELD(m_MessageVolume, FIELD_FLOAT, "messagevolume")
DATA_FIELD(m_Radius, FIELD_FLOAT)
DATA_INPUTFUNC(FIELD_VOID, "ShowMessage", InputShowMessage)
DATA_OUTPUT(m_OnShowMessage, "OnShowMessage")
DATA_END()

QV_ENTITY_FACTORY(env_message, CMessage);

// --- env_credits -----------------------------------------------------------------------------------

class CCredits : public CPointEntity
{
public:
	QV_CLASS(CCredits, CPointEntity);
	DATA_DECLARE();

	void Spawn() override
	{
		SetSolid(SHAPE_NONE);
		SetMoveType(MOVETYPE_NONE);
	}

	void InputRollCredits(InputData&) { Send(kCredits); }
	void InputRollOutroCredits(InputData&)
	{
		// Set before the credits are sent; without the variable, or the registry to find it in,
		// the credits still roll.
		if (ConVar* chapters = cvar ? cvar->FindVar("sv_unlockedchapters") : nullptr)
			chapters->SetValueString("14");
		Send(kOutroCredits);
	}
	void InputShowLogo(InputData&) { Send(kLogo); }

	// These values go over the wire as a byte, so the client has to agree on them.
	enum
	{
		kLogo = 1,
		kCredits = 2,
		kOutroCredits = 3,
	};

	// Reaches the local player alone, and does nothing without one. The message is marked reliable
	// so that a lost packet does not lose the credits.
	void Send(int kind)
	{
		CBasePlayer* player = UTIL_GetLocalPlayer();
		if (!player)
			return;
		CSingleUserRecipientFilter filter(player);
		filter.MakeReliable();
		UserMessageBegin(filter, "CreditsMsg");
		WRITE_BYTE(kind);
		MessageEnd();
	}

	// Fired by the creditsdone command below, not by this class.
	COutputEvent m_OnCreditsDone;
};

DATA_BEGIN(CCredits)
DATA_INPUTFUNC(FIELD_VOID, "RollCredits", InputRollCredits)
DATA_INPUTFUNC(FIELD_VOID, "RollOutroCredits", InputRollOutroCredits)
DATA_INPUTFUNC(FIELD_VOID, "ShowLogo", InputShowLogo)
DATA_OUTPUT(m_OnCreditsDone, "OnCreditsDone")
DATA_END()

QV_ENTITY_FACTORY(env_credits, CCredits);

namespace
{
// The client's credits have ended.
void CC_CreditsDone()
{
	// Only the first env_credits found fires its output, as its own activator and caller,
	// whichever one rolled the credits.
	if (CBaseEntity* credits = gEntList.FindEntityByClassname(nullptr, "env_credits"))
		static_cast<CCredits*>(credits)->m_OnCreditsDone.FireOutput(credits, credits);
}
// Carries no cheat flag, unlike the commands above, as the client has to give it in ordinary play.
ConCommand creditsdone("creditsdone", CC_CreditsDone);
} // namespace
