// Triggers that do more than fire outputs: the damage volume, the autosave
// triggers, the music track, the proximity meter, the player's automatic
// movement switch and the impact pulse.
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "server/entity/entitylist.h"
#include "server/entry/server_clock.h"
#include "shared/entity/saverestore_utlvector.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "shared/physics/entity_links.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"
#include "server/world/brushes.h"
#include "server/world/triggers.h"

namespace
{
// Brush triggers that act on what touches them: they hurt or heal, ask for an autosave, start a
// music track, measure distance, switch automatic movement or push. Most set themselves up through
// InitTrigger in Spawn and then work from touch calls. The damage and proximity triggers also run
// a think, started by a touch or, for radiation, at spawn, and take their victims or candidates
// from TouchLinked at each run. The state that must outlast a save is listed in the data table
// after each class.
constexpr int DMG_RADIATION = 0x40000;

// The live entities of the trigger's engine touch links (not its touching list),
// gathered first: what is done to them may change the links.
std::vector<CBaseEntity*> TouchLinked(CBaseEntity* trigger)
{
	std::vector<CBaseEntity*> touched;
	auto* head = static_cast<touchlink_t*>(trigger->GetDataObject(TOUCHLINK));
	if (!head)
		return touched;
	// The links form a ring that starts and ends at the head, which stands for no entity itself.
	// Handles whose entity is gone give null and are left out.
	for (touchlink_t* link = head->nextLink; link != head; link = link->nextLink)
	{
		if (CBaseEntity* entity = link->entityTouched.Get())
			touched.push_back(entity);
	}
	return touched;
}
} // namespace

// --- trigger_hurt -------------------------------------------------------------------------------

class CTriggerHurt : public CBaseTrigger
{
public:
	QV_CLASS(CTriggerHurt, CBaseTrigger);
	DATA_DECLARE();

	void Spawn() override
	{
		BaseClass::Spawn();
		InitTrigger();
		// Kept because the doubling in HurtAllTouchers changes m_flDamage, and the start value is
		// needed to go back to.
		m_flOriginalDamage = m_flDamage;
		SetThink(nullptr);
		if (m_bitsDamageInflict & DMG_RADIATION)
		{
			SetThink(&CTriggerHurt::RadiationThink);
			// The random delay of up to half a second keeps radiation triggers that spawn together
			// from all thinking in the same frame.
			SetNextThink(Now() + (enginerandom ? enginerandom->RandomFloat(0.0f, 0.5f) : 0.0f));
		}
	}
	void Touch(CBaseEntity* other) override
	{
		// Starts the pulses only if no think is set. Later touches do not restart the clock, and a
		// radiation trigger, which always has its think, never changes over to HurtThink.
		if (!GetThink())
		{
			SetThink(&CTriggerHurt::HurtThink);
			SetNextThink(Now());
		}
	}
	void HurtThink()
	{
		// m_flDamage is per second, so a pulse each half second deals half: 10 gives 5 a pulse. A
		// pulse that hurts nobody clears the think, which lets the next Touch start it again.
		if (HurtAllTouchers(0.5f) > 0)
			SetNextThink(Now() + 0.5f);
		else
			SetThink(nullptr);
	}
	void RadiationThink()
	{
		// A player that can see the trigger's volume hears it on its Geiger counter: the nearer, the louder.
		Vector mins, maxs;
		CollisionProp()->WorldSpaceAABB(&mins, &maxs);
		if (CBasePlayer* player = ToBasePlayer(UTIL_FindClientInBoxPVS(mins, maxs)))
		{
			Vector centre = player->WorldSpaceCenter();
			// Clamping the player's centre to the box gives the nearest point of the box. With the
			// box from 0 to 100 on x and the player level with it at 150, the nearest is 100, the
			// distance 50 and the range 150. Inside the box the range is 0.
			Vector nearest(std::fmin(std::fmax(centre.x, mins.x), maxs.x), std::fmin(std::fmax(centre.y, mins.y), maxs.y),
						   std::fmin(std::fmax(centre.z, mins.z), maxs.z));
			player->SetGeigerRange((centre - nearest).Length() * 3.0f);
		}
		// The think runs four times a second for the counter, but damage waits for half a second
		// and is scaled by the time really passed.
		float elapsed = Now() - m_flLastDmgTime;
		if (elapsed >= 0.5f)
			HurtAllTouchers(elapsed);
		SetNextThink(Now() + 0.25f);
	}
	int HurtAllTouchers(float elapsed)
	{
		float damage = m_flDamage * elapsed;
		m_flLastDmgTime = Now();
		// Emptied at each pulse, so the list names only those hurt by the latest one; EndTouch
		// relies on that.
		m_hurtEntities.RemoveAll();
		int hurt = 0;
		for (CBaseEntity* entity : TouchLinked(this))
			hurt += HurtEntity(entity, damage) ? 1 : 0;
		// The damage for this pulse was worked out above, so a doubling shows from the next one:
		// 10 with a cap of 20 runs 10, 20, 20. A pulse that hurts nobody brings back the start
		// value only when three seconds have passed since the last that did.
		if (m_damageModel == 1)
		{
			if (hurt)
			{
				m_flDamage = m_flDamage * 2.0f > m_flDamageCap ? m_flDamageCap : m_flDamage * 2.0f;
				m_flDmgResetTime = Now() + 3.0f;
			}
			else if (Now() > m_flDmgResetTime)
				m_flDamage = m_flOriginalDamage;
		}
		return hurt;
	}
	// Answers true only if the entity could take damage and passed the filters; only then do the
	// outputs fire and the entity join m_hurtEntities.
	bool HurtEntity(CBaseEntity* other, float amount)
	{
		if (!other->GetTakeDamage() || !PassesTriggerFilters(other))
			return false;
		// Negative damage heals: -10 a second gives back 5 health in a half-second pulse.
		if (amount < 0.0f)
			other->TakeHealth(-amount, m_bitsDamageInflict);
		else
		{
			Vector centre = CollisionProp()->WorldSpaceCenter();
			Vector nearest;
			other->CollisionProp()->CalcNearestPoint(centre, &nearest);
			CTakeDamageInfo info(this, this, amount, m_bitsDamageInflict);
			Vector direction = nearest - centre;
			float length = direction.Length();
			// The trigger's centre may lie inside the victim, which makes the length zero; the
			// direction then stays zero and no division takes place.
			if (length > 0.0f)
				direction = direction * (1.0f / length);
			GuessDamageForce(&info, direction, nearest);
			other->TakeDamage(info);
		}
		if (other->IsPlayer())
			m_OnHurtPlayer.FireOutput(other, this);
		else
			m_OnHurt.FireOutput(other, this);
		m_hurtEntities.AddToTail(EHANDLE(other));
		return true;
	}
	void EndTouch(CBaseEntity* other) override
	{
		// Someone who runs through between two pulses would get off unhurt. If the latest pulse
		// missed them, they take half a second's worth on leaving.
		if (PassesTriggerFilters(other) && m_hurtEntities.Find(EHANDLE(other)) == -1)
			HurtEntity(other, m_flDamage * 0.5f);
		BaseClass::EndTouch(other);
	}

	float m_flOriginalDamage = 0.0f;
	// Per second, and negative to heal. The SetDamage input writes it directly and leaves
	// m_flOriginalDamage as it was.
	float m_flDamage = 0.0f;
	// Has an effect only with damage model 1.
	float m_flDamageCap = 20.0f;
	int m_bitsDamageInflict = 0;
	int m_damageModel = 0;
	float m_flLastDmgTime = 0.0f;
	float m_flDmgResetTime = 0.0f;
	CUtlVector<EHANDLE> m_hurtEntities;
	COutputEvent m_OnHurt;
	COutputEvent m_OnHurtPlayer;
};
DATA_BEGIN(CTriggerHurt)
DATA_FUNCTION(RadiationThink)
DATA_FUNCTION(HurtThink)
DATA_FIELD(m_flOriginalDamage, FIELD_FLOAT)
DATA_KEYFIELD(m_flDamage, FIELD_FLOAT, "damage")
DATA_KEYFIELD(m_flDamageCap, FIELD_FLOAT, "damagecap")
DATA_KEYFIELD(m_bitsDamageInflict, FIELD_INTEGER, "damagetype")
DATA_KEYFIELD(m_damageModel, FIELD_INTEGER, "damagemodel")
DATA_FIELD(m_flLastDmgTime, FIELD_TIME)
DATA_FIELD(m_flDmgResetTime, FIELD_TIME)
DATA_UTLVECTOR(m_hurtEntities, FIELD_EHANDLE)
DATA_INPUT(m_flDamage, FIELD_FLOAT, "SetDamage")
DATA_OUTPUT(m_OnHurt, "OnHurt")
DATA_OUTPUT(m_OnHurtPlayer, "OnHurtPlayer")
DATA_END()
QV_ENTITY_FACTORY(trigger_hurt, CTriggerHurt);

// --- trigger_togglesave, trigger_autosave ------------------------------------------------------------

namespace
{
// Save triggers belong to one-player games.
bool RemovedInMultiplayer(CBaseEntity* trigger)
{
	// True means the trigger is being removed and the caller must not set it up. Without game
	// rules the game counts as one-player.
	if (!g_gameRules || !g_gameRules->IsMultiplayer())
		return false;
	UTIL_Remove(trigger);
	return true;
}

void RequestAutosave()
{
	if (engine)
		engine->ServerCommand("autosave\n");
}
} // namespace

// An autosave trigger that can be used again: each save switches it off, and Enable arms it for
// the next.
class CTriggerToggleSave : public CBaseTrigger
{
public:
	QV_CLASS(CTriggerToggleSave, CBaseTrigger);
	DATA_DECLARE();

	void Spawn() override
	{
		if (!RemovedInMultiplayer(this))
			InitTrigger();
	}
	// Its own switch: the volume stays a trigger either way.
	void Enable() override { m_bDisabled = false; }
	void Disable() override { m_bDisabled = true; }
	void Touch(CBaseEntity* other) override
	{
		if (m_bDisabled || !other->IsPlayer())
			return;
		// Switched off before the save is asked for, so a player who stays inside does not cause
		// another, and the saved flag already reads disabled.
		m_bDisabled = true;
		RequestAutosave();
	}

	bool m_bDisabled = false;
};
DATA_BEGIN(CTriggerToggleSave)
DATA_KEYFIELD(m_bDisabled, FIELD_BOOLEAN, "StartDisabled")
DATA_END()
QV_ENTITY_FACTORY(trigger_togglesave, CTriggerToggleSave);

// An autosave trigger that works once: the first player to touch it removes it.
class CTriggerSave : public CBaseTrigger
{
public:
	QV_CLASS(CTriggerSave, CBaseTrigger);
	DATA_DECLARE();

	void Spawn() override
	{
		if (!RemovedInMultiplayer(this))
			InitTrigger();
	}
	void Touch(CBaseEntity* other) override
	{
		if (!other->IsPlayer())
			return;
		// Told to the engine ahead of the autosave request, so that the new unit is known before
		// the save is made.
		if (m_bForceNewLevelUnit)
			engine->NotifyNewUnit();
		UTIL_Remove(this);
		RequestAutosave();
	}

	bool m_bForceNewLevelUnit = false;
};
DATA_BEGIN(CTriggerSave)
DATA_KEYFIELD(m_bForceNewLevelUnit, FIELD_BOOLEAN, "NewLevelUnit")
DATA_END()
QV_ENTITY_FACTORY(trigger_autosave, CTriggerSave);

// --- trigger_cdaudio ---------------------------------------------------------------------------------

class CTriggerCDAudio : public CBaseTrigger
{
public:
	QV_CLASS(CTriggerCDAudio, CBaseTrigger);

	void Spawn() override
	{
		BaseClass::Spawn();
		InitTrigger();
	}
	void Touch(CBaseEntity* other) override
	{
		if (other->IsPlayer())
			PlayOnce();
	}
	// Any use plays the track, whoever the activator is; only a touch has to come from a player.
	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override { PlayOnce(); }
	void PlayOnce()
	{
		// The track number is taken from m_iHealth. The trigger goes away afterwards even if the
		// number is out of range and nothing plays.
		PlayTrack(m_iHealth);
		SetTouch(nullptr);
		UTIL_Remove(this);
	}
	static void PlayTrack(int track)
	{
		// Valid values are -1, which pauses, and 0 to 30.
		if (track < -1 || track > 30)
		{
			Warning("TriggerCDAudio - Track %d out of range\n", track);
			return;
		}
		// Edict 1 is the first client's slot, so only that player hears the track. A free slot
		// means nobody is there.
		EdictSlot* client = engine ? engine->PEntityOfEntIndex(1) : nullptr;
		if (!client || client->m_bFree)
			return;
		char command[32];
		if (track == -1)
			snprintf(command, sizeof(command), "cd pause\n");
		else
			snprintf(command, sizeof(command), "cd play %3d\n", track);
		engine->ClientCommand(client, command);
	}
};
QV_ENTITY_FACTORY(trigger_cdaudio, CTriggerCDAudio);

// --- trigger_proximity -----------------------------------------------------------------------------------

class CTriggerProximity : public CBaseTrigger
{
public:
	QV_CLASS(CTriggerProximity, CBaseTrigger);
	DATA_DECLARE();

	void Spawn() override
	{
		// Zero would make the division in MeasureThink meaningless, so an unset radius becomes 32.
		if (m_fRadius == 0.0f)
			m_fRadius = 32.0f;
		InitTrigger();
	}
	void Activate() override
	{
		BaseClass::Activate();
		// The name is resolved once, here. A target that is missing gives a warning, and
		// MeasureThink stops itself when it finds the handle empty.
		m_hMeasureTarget = gEntList.FindEntityByName(nullptr, m_iszMeasureTarget);
		if (!m_hMeasureTarget.Get() || !m_hMeasureTarget.Get()->edict())
			Warning("TriggerProximity - Missing measure target or measure target with no origin!\n");
	}
	void StartTouch(CBaseEntity* other) override
	{
		BaseClass::StartTouch(other);
		if (!PassesTriggerFilters(other))
			return;
		// Counts the entities that pass the filters, so the think can stop when the last one
		// leaves. Each arrival sets the think for now, which also restarts it after a stop.
		++m_nTouchers;
		SetThink(&CTriggerProximity::MeasureThink);
		SetNextThink(Now());
	}
	void EndTouch(CBaseEntity* other) override
	{
		BaseClass::EndTouch(other);
		if (!PassesTriggerFilters(other))
			return;
		if (--m_nTouchers == 0)
			SetNextThink(-1.0f);
	}
	// Finds the touching entity nearest to the target and sends its distance as a fraction of the
	// radius.
	void MeasureThink()
	{
		CBaseEntity* target = m_hMeasureTarget.Get();
		if (!target)
		{
			SetNextThink(-1.0f);
			return;
		}
		CBaseEntity* nearest = nullptr;
		// The search starts a little beyond the radius, and the test below makes the real cut.
		// With radius 32, an entity at 16 gives 0.5, while one at 50 can be the nearest but is not
		// reported.
		float best = m_fRadius + 100.0f;
		for (CBaseEntity* entity : TouchLinked(this))
		{
			if (!PassesTriggerFilters(entity))
				continue;
			float distance = (entity->GetLocalOrigin() - target->GetLocalOrigin()).Length();
			if (distance < best)
			{
				best = distance;
				nearest = entity;
			}
		}
		if (nearest && best <= m_fRadius)
		{
			float fraction = best / m_fRadius;
			// Fires only when the value changes, so an entity standing still does not send the
			// output every frame.
			if (fraction != m_NearestEntityDistance.m_Value.Float())
				m_NearestEntityDistance.Set(fraction, nearest, this);
		}
		// A think time of now runs again in the next frame; -1, used above, stops it.
		SetNextThink(Now());
	}

	string_t m_iszMeasureTarget;
	EHANDLE m_hMeasureTarget;
	float m_fRadius = 0.0f;
	int m_nTouchers = 0;
	COutputFloat m_NearestEntityDistance;
};
DATA_BEGIN(CTriggerProximity)
DATA_THINKFUNC(MeasureThink)
DATA_KEYFIELD(m_iszMeasureTarget, FIELD_STRING, "measuretarget")
DATA_FIELD(m_hMeasureTarget, FIELD_EHANDLE)
DATA_KEYFIELD(m_fRadius, FIELD_FLOAT, "radius")
DATA_FIELD(m_nTouchers, FIELD_INTEGER)
DATA_OUTPUT(m_NearestEntityDistance, "NearestEntityDistance")
DATA_END()
QV_ENTITY_FACTORY(trigger_proximity, CTriggerProximity);

// --- trigger_playermovement ---------------------------------------------------------------------------------

// Switches the player's automatic movement (the step up while moving) off
// inside, when its flag asks to.
class CTriggerPlayerMovement : public CBaseTrigger
{
public:
	QV_CLASS(CTriggerPlayerMovement, CBaseTrigger);

	void Spawn() override
	{
		if (m_spawnflags & 0x10)
		{
			DevMsg("*** trigger_playermovement using obsolete spawnflag. Remove and reset with new value for \"Disable "
				   "auto player movement\"\n");
			// Moves the old bit to the new one and keeps the others: 0x11 becomes 0x81. It must
			// happen before any touch, because SetAutoMovement looks only at the new bit.
			NetworkSet(m_spawnflags, (m_spawnflags & ~0x10) | 0x80);
		}
		BaseClass::Spawn();
		InitTrigger();
	}
	void StartTouch(CBaseEntity* other) override { SetAutoMovement(other, false); }
	void EndTouch(CBaseEntity* other) override { SetAutoMovement(other, true); }

private:
	static constexpr int SF_TRIGGER_DISABLE_AUTO_MOVEMENT = 0x80;

	// Does nothing at all without the spawn flag, on leaving as well as on entering, so such a
	// trigger never touches the player's setting.
	void SetAutoMovement(CBaseEntity* other, bool allow)
	{
		if (!(m_spawnflags & SF_TRIGGER_DISABLE_AUTO_MOVEMENT) || !PassesTriggerFilters(other))
			return;
		if (CBasePlayer* player = ToBasePlayer(other))
			player->m_Local.Set(player->m_Local.m_bAllowAutoMovement, allow);
	}
};
QV_ENTITY_FACTORY(trigger_playermovement, CTriggerPlayerMovement);

// --- trigger_impact -------------------------------------------------------------------------------------------

class CTriggerImpact : public CTriggerMultiple
{
public:
	QV_CLASS(CTriggerImpact, CTriggerMultiple);
	DATA_DECLARE();

	void Spawn() override
	{
		m_flNoise = m_flNoise < 0.0f ? 0.0f : (m_flNoise > 1.0f ? 1.0f : m_flNoise);
		m_flViewkick = m_flViewkick < 0.0f ? 0.0f : (m_flViewkick > 1.0f ? 1.0f : m_flViewkick);
		// The volume starts switched off and takes effect only during the short pulse that
		// InputImpact opens.
		m_bDisabled = true;
		BaseClass::Spawn();
	}
	// Fires the pure force as an output, switches the volume on and lets the Disable think switch
	// it off a tenth of a second later. A second Impact within that time moves the end back
	// instead of adding a pulse.
	void InputImpact(InputData& data)
	{
		Vector direction = AnglesToForward(GetAbsAngles());
		m_pOutputForce.Set(direction * m_flMagnitude, data.pActivator, data.pCaller);
		Enable();
		SetThink(&CTriggerImpact::Disable);
		SetNextThink(Now() + 0.1f);
	}
	int DrawDebugTextOverlays() override
	{
		int line = BaseClass::DrawDebugTextOverlays();
		if (m_debugOverlays & 0x1)
		{
			char text[64];
			std::snprintf(text, sizeof(text), "Magnitude: %3.2f", m_flMagnitude);
			EntityText(line++, text, 0.0f);
		}
		// Answers the next free line, so that further text goes below and not over this.
		return line;
	}
	// Pushes and kicks without calling the base class's StartTouch.
	void StartTouch(CBaseEntity* other) override
	{
		const Vector forward = AnglesToForward(GetAbsAngles());
		if (IPhysicsObject* physics = other->VPhysicsGetObject())
		{
			Vector noise(0, 0, 0);
			if (enginerandom)
			{
				// Noise is added to a forward vector of length 1 and scaled with it. With
				// magnitude 1000, noise 0.1 and forward (1,0,0), x comes out between 900 and 1100,
				// y and z between -100 and 100.
				noise.x = enginerandom->RandomFloat(-m_flNoise, m_flNoise);
				noise.y = enginerandom->RandomFloat(-m_flNoise, m_flNoise);
				noise.z = enginerandom->RandomFloat(-m_flNoise, m_flNoise);
			}
			physics->ApplyForceCenter((forward + noise) * m_flMagnitude);
		}
		// The kick tips the view along the push, without the noise.
		auto* player = dynamic_cast<CBasePlayer*>(other);
		if (player && std::fabs(m_flMagnitude) > 0.0f)
		{
			// Magnitude 200 with view kick 0.5 gives -10. Facing along x that is all roll, facing
			// along y all pitch.
			const float kick = m_flMagnitude * m_flViewkick * -0.1f;
			player->ViewPunch(QAngle(kick * forward.y, 0.0f, kick * forward.x));
		}
	}
	// Takes effect from the next Impact or touch, for the force and the view kick alike.
	void InputSetMagnitude(InputData& data) { m_flMagnitude = data.value.Float(); }

	float m_flMagnitude = 0.0f;
	float m_flNoise = 0.0f;
	float m_flViewkick = 0.0f;
	COutputVector m_pOutputForce;
};
DATA_BEGIN(CTriggerImpact)
DATA_KEYFIELD(m_flMagnitude, FIELD_FLOAT, "Magnitude")
DATA_KEYFIELD(m_flNoise, FIELD_FLOAT, "Noise")
DATA_KEYFIELD(m_flViewkick, FIELD_FLOAT, "Viewkick")
DATA_INPUTFUNC(FIELD_VOID, "Impact", InputImpact)
DATA_INPUTFUNC(FIELD_FLOAT, "SetMagnitude", InputSetMagnitude)
DATA_OUTPUT(m_pOutputForce, "ImpactForce")
DATA_THINKFUNC(Disable)
DATA_END()
QV_ENTITY_FACTORY(trigger_impact, CTriggerImpact);
