// What every model door shares: its state machine, locking, sounds from its
// model, same-named doors that move together, blocking and area portals.
#include "server/physics/props_door.h"

#include <cstdio>
#include <cstring>

#include "brodel1/keyvalues/keyvalues.h"
#include "brodel1/math/collision.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/physics_engine.h"
#include "platform/quenlib/qstrings.h"
#include "server/ai/ai_basenpc.h"
#include "server/sound/soundemittersystem.h"
#include "server/entity/entitylist.h"
#include "server/entity/sendprop.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/physics/physics_hook.h"
#include "server/physics/physics_solver.h"
#include "server/world/func_areaportalbase.h"
#include "shared/animation/activitylist.h"
#include "shared/animation/studio_queries.h"
#include "shared/entity/entity_consts.h"

namespace
{
// Turns uses, NPC requests and map inputs into door moves, while a derived class supplies the
// motion through StartOpening, StartClosing, HaltDoor and ResumeDoor. DoorOpen and DoorClose set
// m_eDoorState, install a move-done callback and start the motion; the callback settles the state,
// sounds and outputs. Of the doors sharing a name, one is master and holds the others in
// m_hDoorList: Use is passed up to it, and opening, closing and blocking are passed down. Use
// records m_hActivator and the end of a move clears it, so code that needs it must run before
// that.
constexpr int kAnimEventOpenRequest = 1;
constexpr int kSoundTypePlayer = 4;
constexpr int kPlayerSoundVolume = 512;
constexpr float kPlayerSoundDuration = 0.5f;
constexpr float kBlockerSolverSeconds = 4.0f;
// Stands in for a sound that is unset or given as "0", so the play and precache calls have a name
// to work with.
const char* const kNullDoorSound = "DoorSound.Null";

bool IsPlayerEntity(const CBaseEntity* entity) { return entity && entity->IsPlayer(); }

// The text of one key of a door_options sub-section, or null when it has none.
const char* SectionValue(KeyValues* section, const char* key)
{
	// A model may lack a skin, hardware or defaults section; a null section reads as a missing
	// key, so callers need not test for it.
	if (!section)
		return nullptr;
	KeyValues* value = section->FindKey(key);
	return value ? value->GetString() : nullptr;
}
} // namespace

// The three functions at the end are the move-done callbacks; they are listed so that a game saved
// in mid-move can restore the pending one. The master handle is saved although the door list is
// not: after a restore it still tells a led door from its leader.
DATA_BEGIN(CBasePropDoor)
DATA_KEYFIELD(m_nHardwareType, FIELD_INTEGER, "hardware")
DATA_KEYFIELD(m_flAutoReturnDelay, FIELD_FLOAT, "returndelay")
DATA_FIELD(m_hActivator, FIELD_EHANDLE)
DATA_KEYFIELD(m_SoundMoving, FIELD_SOUNDNAME, "soundmoveoverride")
DATA_KEYFIELD(m_SoundOpen, FIELD_SOUNDNAME, "soundopenoverride")
DATA_KEYFIELD(m_SoundClose, FIELD_SOUNDNAME, "soundcloseoverride")
DATA_EMBEDDED(m_ls)
DATA_FIELD(m_bLocked, FIELD_BOOLEAN)
DATA_KEYFIELD(m_bForceClosed, FIELD_BOOLEAN, "forceclosed")
DATA_FIELD(m_eDoorState, FIELD_INTEGER)
DATA_FIELD(m_hMaster, FIELD_EHANDLE)
DATA_FIELD(m_hBlocker, FIELD_EHANDLE)
DATA_FIELD(m_bFirstBlocked, FIELD_BOOLEAN)
DATA_OUTPUT(m_OnBlockedOpening, "OnBlockedOpening")
DATA_OUTPUT(m_OnBlockedClosing, "OnBlockedClosing")
DATA_OUTPUT(m_OnUnblockedOpening, "OnUnblockedOpening")
DATA_OUTPUT(m_OnUnblockedClosing, "OnUnblockedClosing")
DATA_OUTPUT(m_OnFullyOpen, "OnFullyOpen")
DATA_OUTPUT(m_OnFullyClosed, "OnFullyClosed")
DATA_OUTPUT(m_OnOpen, "OnOpen")
DATA_OUTPUT(m_OnClose, "OnClose")
DATA_INPUTFUNC(FIELD_VOID, "Open", InputOpen)
DATA_INPUTFUNC(FIELD_STRING, "OpenAwayFrom", InputOpenAwayFrom)
DATA_INPUTFUNC(FIELD_VOID, "Close", InputClose)
DATA_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle)
DATA_INPUTFUNC(FIELD_VOID, "Lock", InputLock)
DATA_INPUTFUNC(FIELD_VOID, "Unlock", InputUnlock)
DATA_FUNCTION(DoorOpenMoveDone)
DATA_FUNCTION(DoorCloseMoveDone)
DATA_FUNCTION(DoorAutoCloseThink)
DATA_END()

EXTERN_SEND_TABLE(DT_DynamicProp);

// Adds no networked fields of its own: clients get what a dynamic prop sends.
QV_SERVER_CLASS_IMPL(CBasePropDoor, DT_BasePropDoor)
SEND_TABLE_BEGIN(CBasePropDoor, DT_BasePropDoor)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_DynamicProp)),
SEND_TABLE_END()

// A door without "returndelay" stays open.
CBasePropDoor::CBasePropDoor() = default;

// These two sounds live inside the embedded m_ls, so their keys are matched by hand here and not
// by the data table.
bool CBasePropDoor::KeyValue(const char* keyName, const char* value)
{
	if (!Q_strcasecmp(keyName, "soundlockedoverride"))
	{
		m_ls.sLockedSound = AllocPooledString(value);
		return true;
	}
	if (!Q_strcasecmp(keyName, "soundunlockedoverride"))
	{
		m_ls.sUnlockedSound = AllocPooledString(value);
		return true;
	}
	return BaseClass::KeyValue(keyName, value);
}

// The order matters: the derived door's angles and state are set before the physics shadow is
// made, and CalcDoorSounds comes last because it may set that shadow's material. It may also
// remove the door, so a derived Spawn must test for deletion after calling this.
void CBasePropDoor::Spawn()
{
	BaseClass::Spawn();
	if (IsMarkedForDeletion())
		return;
	ForceFadeScaleAlwaysVisible();
	Precache();
	SnapToSpawnPosition();

	// The flag gives only the starting state; from here on m_bLocked alone is consulted, and the
	// Lock and Unlock inputs change it.
	if (m_spawnflags & SF_DOOR_LOCKED)
		m_bLocked = true;
	SetMoveType(MOVETYPE_PUSH);
	// Zero means the map gave no speed. For a rotating door this is degrees per second, so a 90
	// degree swing takes 0.9 seconds.
	if (m_flSpeed == 0.0f)
		m_flSpeed = 100.0f;
	RemoveFlag(FL_STATICPROP);

	SetSolid(SHAPE_VPHYSICS);
	VPhysicsInitShadow(false, false);
	// Asks for the entity's own ray and box tests, which TestCollision answers.
	AddSolidFlags(SOLIDF_CUSTOMRAYTEST | SOLIDF_CUSTOMBOXTEST);
	SetBodygroup(1, m_nHardwareType);
	if (m_nHardwareType == 0 && !m_bLocked)
	{
		const Vector& o = GetAbsOrigin();
		DevWarning("Unlocked prop_door '%s' at (%.0f %.0f %.0f) has no hardware. All openable doors must have "
				   "hardware!\n",
				   STRING(GetEntityName()), o.x, o.y, o.z);
	}
	if (!m_bBlockLOSSetByPropData)
		CalculateBlockLOS();
	SetDoorBlocker(nullptr);
	CalcDoorSounds();
}

void CBasePropDoor::Precache()
{
	BaseClass::Precache();
	// Looked up once by name; Use plays no sequence for an index below zero.
	m_nActivityOpen = ActivityList_IndexForName("ACT_DOOR_OPEN");
	m_nActivityLocked = ActivityList_IndexForName("ACT_DOOR_LOCKED");
}

// For a sound, the map's override wins, then the skin or hardware section, then "defaults", then
// the null sound. With skin 2 and hardware 1, "open" is read from "skin2" and "locked" from
// "hardware1".
bool CBasePropDoor::CalcDoorSounds()
{
	const model_t* model = modelinfo ? modelinfo->GetModel(GetModelIndex()) : nullptr;
	if (!model || !modelinfo->GetStudiomodel(model))
	{
		// Map content must not stop the server: the door goes, the level runs on.
		const Vector& o = GetAbsOrigin();
		Warning("prop_door with no model at %.2f %.2f %.2f\n", o.x, o.y, o.z);
		UTIL_Remove(this);
		return false;
	}

	// kKeys and the sounds array below follow this order, and the entries up to MOVE are read from
	// the skin section, the later ones from the hardware section. A new entry must keep all three
	// in step.
	enum
	{
		OPEN,
		CLOSE,
		MOVE,
		LOCKED,
		UNLOCKED,
		COUNT
	};
	static const char* const kKeys[COUNT] = {"open", "close", "move", "locked", "unlocked"};
	std::string found[COUNT];
	const char* text = modelinfo->GetModelKeyValueText(model);
	KeyValues* tree = new KeyValues("");
	if (text && text[0] && tree->LoadFromBuffer(STRING(GetModelName()), text))
	{
		// "door_options" is looked for among the top-level keys, which are siblings of the first
		// one, so the walk uses GetNextKey and does not descend.
		KeyValues* options = tree;
		while (options && Q_strcasecmp(options->GetNameString(), "door_options"))
			options = options->GetNextKey();
		if (options)
		{
			char name[32];
			snprintf(name, sizeof(name), "skin%d", m_nSkin);
			KeyValues* skin = options->FindKey(name);
			snprintf(name, sizeof(name), "hardware%d", m_nHardwareType);
			KeyValues* hardware = options->FindKey(name);
			KeyValues* defaults = options->FindKey("defaults");
			for (int i = 0; i < COUNT; ++i)
			{
				const char* value = SectionValue(i <= MOVE ? skin : hardware, kKeys[i]);
				// An empty value counts as missing here, so a section can leave a key blank and
				// still get the default.
				if (!value || !value[0])
					value = SectionValue(defaults, kKeys[i]);
				if (value)
					found[i] = value;
			}
			// The surface is read from the skin section alone, with no default; without it the
			// model's own material stays.
			const char* surface = SectionValue(skin, "surfaceprop");
			if (surface && physprops && VPhysicsGetObject())
				VPhysicsGetObject()->SetMaterialIndex(physprops->GetSurfaceIndex(surface));
		}
	}
	// The strings were copied into found, so they outlive the tree.
	tree->deleteThis();

	string_t* sounds[COUNT] = {&m_SoundOpen, &m_SoundClose, &m_SoundMoving, &m_ls.sLockedSound, &m_ls.sUnlockedSound};
	for (int i = 0; i < COUNT; ++i)
	{
		// A reference, so the assignments below write straight into the door's own fields. A sound
		// set by the map is not STRING_NONE and is left alone.
		string_t& sound = *sounds[i];
		if (sound == STRING_NONE && !found[i].empty())
			sound = AllocPooledString(found[i].c_str());
		// "0" silences a sound whether it came from the map or from the model.
		if (sound == STRING_NONE || !strcmp(STRING(sound), "0"))
			sound = AllocPooledString(kNullDoorSound);
		PrecacheScriptSound(STRING(sound));
	}
	return true;
}

void CBasePropDoor::Activate()
{
	BaseClass::Activate();
	// Anything but closed, ajar included, lets sight through from the start.
	UpdateAreaPortals(!IsDoorClosed());

	// The first door of a name to activate leads the others.
	if (m_iName == STRING_NONE || m_hMaster.Get() || HasSlaves())
		return;
	// With three doors named "gate", the first to activate lists the other two and becomes their
	// master; when those activate they return above. Unnamed doors are never grouped. A door that
	// already leads others is passed over, so groups stay one level deep.
	for (CBaseEntity* entity = gEntList.FindEntityByName(nullptr, m_iName); entity;
		 entity = gEntList.FindEntityByName(entity, m_iName))
	{
		auto* door = dynamic_cast<CBasePropDoor*>(entity);
		if (!door || door == this || door->HasSlaves())
			continue;
		m_hDoorList.emplace_back(door);
		door->m_hMaster = this;
		door->SetOwnerEntity(this);
	}
}

// The portals are found by the door's own name, so a map links them by targeting that name.
void CBasePropDoor::UpdateAreaPortals(bool open)
{
	UseAreaPortalsTargeting(this, m_iName, open);
}

// The flag withholds only the use capability; inputs and NPCOpenDoor reach the door without it.
int CBasePropDoor::ObjectCaps()
{
	int caps = BaseClass::ObjectCaps();
	if (!(m_spawnflags & SF_DOOR_IGNORE_USE))
		caps |= CAPS_IMPULSE_USE;
	return caps;
}

bool CBasePropDoor::NPCOpenDoor(CAI_BaseNPC* npc)
{
	// This goes through Use, so a led door hands the request to its master, and a locked one only
	// gives its locked response.
	if (IsDoorClosed())
		Use(npc, npc, USEMODE_ON, 0.0f);
	return true;
}

bool CBasePropDoor::IsNPCOpening(CAI_BaseNPC* npc) const
{
	// The activator is cleared when the move ends, so this holds for one swing only. Led doors
	// answer too, because DoorOpen copies the activator to them.
	return npc && IsDoorOpening() && m_hActivator.Get() == npc;
}

// --- Sounds ------------------------------------------------------------------------------------------------------

void CBasePropDoor::PlayMovingSound() { EmitSound(STRING(m_SoundMoving)); }

void CBasePropDoor::StopMovingSound() { StopSound(STRING(m_SoundMoving)); }

void CBasePropDoor::InsertPlayerSound(int)
{
	CSoundEnt::InsertSound(kSoundTypePlayer, GetAbsOrigin(), kPlayerSoundVolume, kPlayerSoundDuration,
						   m_hActivator.Get());
}

// --- Opening and closing ------------------------------------------------------------------------------------------

void CBasePropDoor::DoorOpen(CBaseEntity* openAwayFrom)
{
	// Also what stops repeated requests, such as a master passing the opening to a door that has
	// already started. A closed, closing or ajar door goes on.
	if (IsDoorOpen() || IsDoorOpening())
		return;
	// Opened before the door moves, or the first gap would show an area that is not drawn;
	// DoorCloseMoveDone closes the portals only once the door is shut.
	UpdateAreaPortals(true);
	if (!IsSilent())
	{
		PlayMovingSound();
		if (IsPlayerEntity(m_hActivator.Get()) && !(m_spawnflags & SF_DOOR_SILENT_TO_NPCS))
			InsertPlayerSound(0);
	}
	// State and callback must be set before StartOpening. With no distance to travel it can finish
	// at once and run DoorOpenMoveDone; setting the state afterwards would leave the door marked
	// as opening for good.
	m_eDoorState = DOOR_STATE_OPENING;
	SetMoveDone(&CBasePropDoor::DoorOpenMoveDone);
	StartOpening(openAwayFrom);
	m_OnOpen.FireOutput(this, this);

	// A handle is null once its door has been removed. The activator goes along so that the led
	// doors' sounds and NPC notices name the same user.
	for (auto& handle : m_hDoorList)
		if (CBasePropDoor* door = handle.Get())
		{
			door->m_hActivator = m_hActivator;
			door->DoorOpen(openAwayFrom);
		}
}

void CBasePropDoor::DoorClose()
{
	if (IsDoorClosed() || IsDoorClosing())
		return;
	if (!IsSilent())
	{
		PlayMovingSound();
		if (IsPlayerEntity(m_hActivator.Get()))
			InsertPlayerSound(1);
	}
	// Set before StartClosing for the same reason as in DoorOpen: the move can end inside that
	// call.
	m_eDoorState = DOOR_STATE_CLOSING;
	SetMoveDone(&CBasePropDoor::DoorCloseMoveDone);
	StartClosing();
	m_OnClose.FireOutput(this, this);

	for (auto& handle : m_hDoorList)
		if (CBasePropDoor* door = handle.Get())
			door->DoorClose();
}

void CBasePropDoor::DoorOpenMoveDone()
{
	SetDoorBlocker(nullptr);
	if (!IsSilent())
		EmitSound(STRING(m_SoundOpen));
	m_eDoorState = DOOR_STATE_OPEN;
	// A delay of -1 means the door stays open. Otherwise the move-done timer is reused as a wait:
	// with a delay of 4, DoorAutoCloseThink runs after 4.1 seconds.
	if (m_flAutoReturnDelay != -1.0f)
	{
		SetMoveDone(&CBasePropDoor::DoorAutoCloseThink);
		SetMoveDoneTime(m_flAutoReturnDelay + 0.1f);
	}
	if (CAI_BaseNPC* npc = dynamic_cast<CAI_BaseNPC*>(m_hActivator.Get()))
		npc->OnDoorFullyOpen(this);
	m_OnFullyOpen.FireOutput(this, this);
	OnDoorFullyOpened();
	// Cleared last, since the NPC notice above and the derived hook may still read it.
	m_hActivator = nullptr;
}

void CBasePropDoor::DoorCloseMoveDone()
{
	SetDoorBlocker(nullptr);
	if (!IsSilent())
	{
		StopMovingSound();
		EmitSound(STRING(m_SoundClose));
	}
	m_eDoorState = DOOR_STATE_CLOSED;
	// Passes on whoever used the door, so it must fire before the activator is cleared below.
	m_OnFullyClosed.FireOutput(m_hActivator.Get(), this);
	UpdateAreaPortals(false);
	OnDoorFullyClosed();
	m_hActivator = nullptr;
}

void CBasePropDoor::DoorAutoCloseThink()
{
	// An automatic close asks for more room than a used one. If the room is taken, the whole delay
	// is waited again and nothing is forced.
	if (CanDoorClose(true))
		DoorClose();
	else
		SetMoveDoneTime(m_flAutoReturnDelay + 0.1f);
}

// --- Inputs ------------------------------------------------------------------------------------------------------

void CBasePropDoor::OpenIfUnlocked(CBaseEntity* activator, CBaseEntity* openAwayFrom)
{
	// A closing or ajar door passes this test and opens. The lock is tested here because DoorOpen
	// does not look at it.
	if (m_bLocked || IsDoorOpen() || IsDoorOpening())
		return;
	PlayLockSounds(this, &m_ls, false, false);
	m_OnOpen.FireOutput(activator, this);
	DoorOpen(openAwayFrom);
}

void CBasePropDoor::InputOpen(InputData& data) { OpenIfUnlocked(data.pActivator, nullptr); }

void CBasePropDoor::InputOpenAwayFrom(InputData& data)
{
	// If no entity has that name the result is null, and the door opens to its default side, as
	// with a plain Open.
	CBaseEntity* entity = gEntList.FindEntityByName(nullptr, data.value.String(), data.pActivator, data.pCaller);
	OpenIfUnlocked(data.pActivator, entity);
}

// Asks neither the lock nor CanDoorClose; whatever is in the way is dealt with by the blocking
// code when the door meets it.
void CBasePropDoor::InputClose(InputData& data)
{
	if (IsDoorClosed())
		return;
	m_OnClose.FireOutput(data.pActivator, this);
	DoorClose();
}

void CBasePropDoor::InputToggle(InputData&)
{
	// Acts only on a door at rest: one that is moving or ajar ignores the input. The lock prevents
	// opening but not closing.
	if (IsDoorClosed())
	{
		if (!m_bLocked)
			DoorOpen(nullptr);
	}
	else if (IsDoorOpen())
	{
		DoorClose();
	}
}

// Leaves the door where it is, so an open door can be locked; Use then gets the locked response
// even where it could have closed the door.
void CBasePropDoor::InputLock(InputData&) { m_bLocked = true; }

void CBasePropDoor::InputUnlock(InputData&)
{
	// Only a warning: the door is unlocked all the same.
	if (m_nHardwareType == 0)
	{
		const Vector& o = GetAbsOrigin();
		DevWarning("Unlocking prop_door '%s' at (%.0f %.0f %.0f) with no hardware. All openable doors must have "
				   "hardware!\n",
				   STRING(GetEntityName()), o.x, o.y, o.z);
	}
	m_bLocked = false;
}

// --- Use ---------------------------------------------------------------------------------------------------------

void CBasePropDoor::Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value)
{
	// One door decides for the group, so its members cannot answer the same use differently.
	if (CBasePropDoor* master = m_hMaster.Get())
	{
		master->Use(activator, caller, useType, value);
		return;
	}
	// Recorded before any branch, because DoorOpen, the player sound and IsNPCOpening all read it.
	m_hActivator = activator;
	// Someone caught by a closing door is freed first: the door swings away from the blocker, with
	// no look at the lock.
	if (m_hBlocker.Get() && IsDoorClosing())
	{
		DoorOpen(m_hBlocker.Get());
		return;
	}
	// An open door without SF_DOOR_USE_CLOSES matches none of the branches, so using it does
	// nothing.
	if (IsDoorClosed() || (IsDoorOpen() && (m_spawnflags & SF_DOOR_USE_CLOSES)))
	{
		if (m_bLocked)
		{
			int sequence = m_nActivityLocked >= 0 ? SelectWeightedSequence(m_nActivityLocked) : -1;
			if (sequence >= 0)
				PlayDoorSequence(sequence);
			PlayLockSounds(this, &m_ls, true, false);
			return;
		}
		PlayLockSounds(this, &m_ls, false, false);
		// A model without the sequence, or whose sequence has no open event, still works: the
		// request is then made at once below.
		int sequence = m_nActivityOpen >= 0 ? SelectWeightedSequence(m_nActivityOpen) : -1;
		if (sequence >= 0)
		{
			PlayDoorSequence(sequence);
			// The sequence's open event makes the request at the right moment.
			if (HasAnimEvent(sequence, kAnimEventOpenRequest))
				return;
		}
		OnUseRequest();
		return;
	}
	// A use in mid-swing turns the door back without testing for room.
	if (IsDoorOpening())
		DoorClose();
	else if (IsDoorClosing() || IsDoorAjar())
		DoorOpen(m_hActivator.Get());
}

void CBasePropDoor::PlayDoorSequence(int sequence)
{
	// Rewound so that a second use replays the sequence from its start.
	SetCycle(0.0f);
	ResetSequence(sequence);
	ResetClientsideFrame();
	SetThink(&CDynamicProp::AnimThink);
	SetNextThink(g_engineGlobals->curtime + 0.1f);
}

void CBasePropDoor::OnUseRequest()
{
	// An open door that may not close falls to DoorOpen, which returns at once, so the request is
	// dropped.
	if (IsDoorOpen() && CanDoorClose(false))
		DoorClose();
	else
		DoorOpen(m_hActivator.Get());
}

void CBasePropDoor::HandleAnimEvent(animevent_t* event)
{
	// Only the open request: doors fire no inputs from their animations.
	if (event->event == kAnimEventOpenRequest)
		OnUseRequest();
}

// --- Blocking ----------------------------------------------------------------------------------------------------

void CBasePropDoor::SetDoorBlocker(CBaseEntity* blocker)
{
	m_hBlocker = blocker;
	if (!blocker)
		m_bFirstBlocked = false;
}

void CBasePropDoor::StartBlocked(CBaseEntity* other)
{
	// Marks the door that was actually stopped before the whole group is told, since DoorBlockedBy
	// uses the mark to tell it from the rest. The mark stays until SetDoorBlocker gets null,
	// normally at the end of a move.
	m_bFirstBlocked = true;
	CBasePropDoor* leader = m_hMaster.Get() ? m_hMaster.Get() : this;
	for (auto& handle : leader->m_hDoorList)
		if (CBasePropDoor* door = handle.Get())
			door->DoorBlockedBy(other);
	leader->DoorBlockedBy(other);
}

void CBasePropDoor::DoorBlockedBy(CBaseEntity* other)
{
	// The door the push stopped is held already; the others stop with it.
	if (!m_bFirstBlocked)
		HaltDoor();
	SetDoorBlocker(other);
	if (!IsSilent())
		StopMovingSound();
	bool npcBlocker = other && other->IsNPC();
	// The branch is chosen before DoorOpen or DoorClose changes the state, so the output still
	// names the move that was blocked. An NPC in the way reverses the door; anything else leaves
	// it waiting for EndBlocked.
	if (IsDoorClosing())
	{
		if (npcBlocker)
			DoorOpen(other);
		m_OnBlockedClosing.FireOutput(other, this);
	}
	else
	{
		if (npcBlocker)
			DoorClose();
		if (CAI_BaseNPC* npc = dynamic_cast<CAI_BaseNPC*>(m_hActivator.Get()))
			npc->OnDoorBlocked(this);
		m_OnBlockedOpening.FireOutput(other, this);
	}
}

void CBasePropDoor::Blocked(CBaseEntity* other)
{
	// Only a "forceclosed" door acts on what it pushes against, and only on physics objects.
	if (!m_bForceClosed || !other || other->GetMoveType() != MOVETYPE_VPHYSICS)
		return;
	// What cannot be damaged is handed to a solver for 4 seconds; the rest takes its current
	// health as crush damage, so an object with 40 health is dealt 40.
	if (other->m_takedamage == DAMAGEABLE_NO || other->m_takedamage == DAMAGEABLE_EVENTS_ONLY)
		CreatePhysicsEntitySolver(this, other, true, kBlockerSolverSeconds);
	else
		other->TakeDamage(CTakeDamageInfo(this, this, static_cast<float>(other->GetHealth()), DMG_CRUSH));
}

void CBasePropDoor::EndBlocked()
{
	CBasePropDoor* leader = m_hMaster.Get() ? m_hMaster.Get() : this;
	leader->DoorUnblocked();
}

void CBasePropDoor::DoorUnblocked()
{
	// Resumes only the doors that DoorBlockedBy halted; the marked one never had its move
	// cancelled. The leader alone plays the sound and fires the output for the group.
	for (auto& handle : m_hDoorList)
		if (CBasePropDoor* door = handle.Get())
			if (!door->m_bFirstBlocked)
				door->ResumeDoor();
	if (!IsSilent())
		PlayMovingSound();
	if (IsDoorClosing())
		m_OnUnblockedClosing.FireOutput(this, this);
	else
		m_OnUnblockedOpening.FireOutput(this, this);
	// Last, because resuming can finish the move at once and change the state that picks the
	// output above.
	if (!m_bFirstBlocked)
		ResumeDoor();
}

// --- Restore, collision and debug text --------------------------------------------------------------------------

void CBasePropDoor::OnRestore()
{
	// A door's physics is a shadow the push moves, not the dynamic prop's static one.
	CBreakableProp::OnRestore();
	if (!VPhysicsGetObject())
		VPhysicsInitShadow(false, false);
}

bool CBasePropDoor::TestCollision(const Ray& ray, unsigned int, TraceResult& trace)
{
	IPhysicsObject* object = VPhysicsGetObject();
	if (!object || !physcollision || !modelinfo || !modelinfo->GetModel(GetModelIndex()))
		return false;
	// Tests the physics shape at the entity's present origin and angles, so a swinging door is hit
	// where it stands now.
	physcollision->TraceBox(ray, object->GetCollide(), GetAbsOrigin(), GetAbsAngles(), &trace);
	if (trace.fraction < 1.0f || trace.startsolid || trace.allsolid)
	{
		// Taken from the physics object and not the model, because CalcDoorSounds may have given
		// this skin another material.
		trace.surface.surfaceProps = static_cast<int16_t>(object->GetMaterialIndex());
		return true;
	}
	return false;
}

int CBasePropDoor::DrawDebugTextOverlays()
{
	int line = BaseClass::DrawDebugTextOverlays();
	if (!(m_debugOverlays & 0x1))
		return line;
	// Listed in the order of DoorState_t; the range test below protects the lookup from a bad
	// state value.
	static const char* const kStates[] = {"CLOSED", "OPENING", "OPEN", "CLOSING", "AJAR"};
	char text[256];
	const QAngle& spin = GetLocalAngularVelocity();
	snprintf(text, sizeof(text), "Avelocity: %.2f %.2f %.2f", spin.x, spin.y, spin.z);
	EntityText(line++, text, 0);
	if (m_eDoorState >= 0 && m_eDoorState <= DOOR_STATE_AJAR)
	{
		snprintf(text, sizeof(text), "DOOR STATE: %s", kStates[m_eDoorState]);
		EntityText(line++, text, 0);
	}
	return line;
}
