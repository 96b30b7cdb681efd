// The scanner's body: its look by map, repaired spotlight keys, inputs, the
// mine it carries, and how the player's physics tool and thrown objects hurt it.
#include "server/npc/npc_scanner.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <strings.h>
#include <utility>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "platform/quenlib/qstrings.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_squad.h"
#include "server/entry/server_clock.h"
#include "server/entry/util_messages.h"
#include "server/entry/util_trace.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/effects/effect_dispatch.h"
#include "server/effects/explosion_shake.h"
#include "server/effects/temp_entities.h"
#include "server/entity/entitylist.h"
#include "server/entity/globalstate.h"
#include "server/entry/recipientfilter.h"
#include "server/physics/ragdoll_gibs.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/npc/npc_flyer_impact.h"
#include "server/npc_allies/npc_citizen.h"
#include "server/physics/physics_collision.h"
#include "server/player/player.h"
#include "server/world/item.h"
#include "server/weapons/physcannon_state.h"
#include "shared/animation/activities.h"
#include "shared/animation/studio_queries.h"
#include "shared/effects/ieffects.h"
#include "shared/gameplay/takedamageinfo.h"
#include "shared/physics/physics_flags.h"
#include "shared/sound/soundenvelope.h"

// Runs a flying scanner NPC from spawn to break-up. Spawn repairs the keys and builds the body,
// then inputs, BestInspectTarget or a squadmate's message choose something to inspect. That choice
// lives in the target entity or m_vInspectPos, with an end time and m_nFlyMode beside it, and both
// the photo code and the searchlight read it. The searchlight is a beam and a marker entity made
// on demand, steered by SpotlightUpdate and torn down together. Hits from the physics tool or
// thrown objects become damage, and death ends in Gib, either at once or after a fall.
ConVar sk_scanner_health("sk_scanner_health", "0");
ConVar sk_scanner_dmg_dive("sk_scanner_dmg_dive", "0");
ConVar g_debug_cscanner("g_debug_cscanner", "0");

namespace
{
constexpr float kMaxSpotlightWidth = 102.3f;
constexpr int kDamageCrush = 0x1;
// Reason codes compared in OnPhysGunPickup and OnPhysGunDrop. Both name the cases where the body
// is flung rather than carried, and both stall the engine.
constexpr int kPickupPunt = 1;
constexpr int kDropLaunch = 3;
constexpr int kHintScannerSpot = 2;
// Suffixes only: Precache joins each to SoundPrefix() with a dot, the same way EmitScannerSound
// builds the name it plays.
constexpr const char* kShortSounds[] = {"Shoot",	   "Alert",			"Die",		 "Combat",
										"Idle",		   "Pain",			"TakePhoto", "AttackFlash",
										"DiveBombFlyby", "DiveBomb",	"DeployMine", "FlyLoop"};
// Precache and Gib both walk this list for the claw variant, so a piece added here is loaded and
// thrown without further edits.
constexpr const char* kClawGibs[] = {"models/gibs/Shield_Scanner_Gib1.mdl", "models/gibs/Shield_Scanner_Gib2.mdl",
									 "models/gibs/Shield_Scanner_Gib3.mdl", "models/gibs/Shield_Scanner_Gib4.mdl",
									 "models/gibs/Shield_Scanner_Gib5.mdl", "models/gibs/Shield_Scanner_Gib6.mdl"};
constexpr const char* kPlainGibs[] = {"models/gibs/scanner_gib01.mdl", "models/gibs/scanner_gib02.mdl",
									  "models/gibs/scanner_gib04.mdl", "models/gibs/scanner_gib05.mdl"};

// Decides the variant from the first six characters of the map name, ignoring case, so "D3_V48_a"
// matches and "d3_v4" does not. Without globals or a map name the name is taken as empty and the
// answer is false.
bool MapHasClawScanners()
{
	const char* map = g_engineGlobals && g_engineGlobals->mapname ? g_engineGlobals->mapname : "";
	char lowered[256];
	// The loop stops one short of the buffer, leaving room for the terminator below. The cast to
	// unsigned char matters because tolower is undefined for negative char values.
	size_t i = 0;
	for (; map[i] && i < sizeof(lowered) - 1; ++i)
		lowered[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(map[i])));
	lowered[i] = '\0';
	return strncasecmp(lowered, "d3_v48", 6) == 0;
}
} // namespace

// The quoted strings are the names map data and saved games use to reach these members, so they
// have to outlive any renaming in the code. The key "ShouldInspect" and the input
// "InputShouldInspect" are separate names: the first sets the flag directly, while the second runs
// a handler that also drops the current target and the light.
DATA_BEGIN(CNPC_CScanner)
DATA_CUSTOM_FIELD(m_pEngineSound, GetSoundSaveRestoreOps())
DATA_EMBEDDED(m_KilledInfo)
DATA_FIELD(m_flGoalOverrideDistance, FIELD_FLOAT)
DATA_FIELD(m_bPhotoTaken, FIELD_BOOLEAN)
DATA_FIELD(m_vInspectPos, FIELD_VECTOR)
DATA_FIELD(m_fInspectEndTime, FIELD_TIME)
DATA_FIELD(m_fCheckCitizenTime, FIELD_TIME)
DATA_FIELD(m_fCheckHintTime, FIELD_TIME)
DATA_KEYFIELD(m_bShouldInspect, FIELD_BOOLEAN, "ShouldInspect")
DATA_KEYFIELD(m_bOnlyInspectPlayers, FIELD_BOOLEAN, "OnlyInspectPlayers")
DATA_KEYFIELD(m_bNeverInspectPlayers, FIELD_BOOLEAN, "NeverInspectPlayers")
DATA_FIELD(m_fNextPhotographTime, FIELD_TIME)
DATA_FIELD(m_vSpotlightTargetPos, FIELD_POSITION_VECTOR)
DATA_FIELD(m_vSpotlightCurrentPos, FIELD_POSITION_VECTOR)
DATA_FIELD(m_vSpotlightDir, FIELD_VECTOR)
DATA_FIELD(m_vSpotlightAngVelocity, FIELD_VECTOR)
DATA_FIELD(m_flSpotlightCurLength, FIELD_FLOAT)
DATA_FIELD(m_fNextSpotlightTime, FIELD_TIME)
DATA_FIELD(m_nHaloSprite, FIELD_INTEGER)
DATA_FIELD(m_fNextFlySoundTime, FIELD_TIME)
DATA_FIELD(m_nFlyMode, FIELD_INTEGER)
DATA_FIELD(m_nPoseTail, FIELD_INTEGER)
DATA_FIELD(m_nPoseDynamo, FIELD_INTEGER)
DATA_FIELD(m_nPoseFlare, FIELD_INTEGER)
DATA_FIELD(m_nPoseFaceVert, FIELD_INTEGER)
DATA_FIELD(m_nPoseFaceHoriz, FIELD_INTEGER)
DATA_FIELD(m_bIsClawScanner, FIELD_BOOLEAN)
DATA_FIELD(m_bIsOpen, FIELD_BOOLEAN)
DATA_FIELD(m_hSmokeTrail, FIELD_EHANDLE)
DATA_FIELD(m_flFlyNoiseBase, FIELD_FLOAT)
DATA_FIELD(m_flEngineStallTime, FIELD_TIME)
DATA_FIELD(m_vecDiveBombDirection, FIELD_VECTOR)
DATA_FIELD(m_flDiveBombRollForce, FIELD_FLOAT)
DATA_KEYFIELD(m_flSpotlightMaxLength, FIELD_FLOAT, "SpotlightLength")
DATA_KEYFIELD(m_flSpotlightGoalWidth, FIELD_FLOAT, "SpotlightWidth")
DATA_FIELD(m_hPhysicsAttacker, FIELD_EHANDLE)
DATA_FIELD(m_flLastPhysicsInfluenceTime, FIELD_TIME)
DATA_KEYFIELD(m_bNoLight, FIELD_BOOLEAN, "SpotlightDisabled")
DATA_OUTPUT(m_OnPhotographPlayer, "OnPhotographPlayer")
DATA_OUTPUT(m_OnPhotographNPC, "OnPhotographNPC")
DATA_INPUTFUNC(FIELD_VOID, "DisableSpotlight", InputDisableSpotlight)
DATA_INPUTFUNC(FIELD_STRING, "InspectTargetPhoto", InputInspectTargetPhoto)
DATA_INPUTFUNC(FIELD_STRING, "InspectTargetSpotlight", InputInspectTargetSpotlight)
DATA_INPUTFUNC(FIELD_INTEGER, "InputShouldInspect", InputShouldInspect)
DATA_INPUTFUNC(FIELD_STRING, "SetFollowTarget", InputSetFollowTarget)
DATA_INPUTFUNC(FIELD_VOID, "ClearFollowTarget", InputClearFollowTarget)
DATA_INPUTFUNC(FIELD_FLOAT, "SetDistanceOverride", InputSetDistanceOverride)
DATA_INPUTFUNC(FIELD_INTEGER, "SetFlightSpeed", InputSetFlightSpeed)
DATA_INPUTFUNC(FIELD_VOID, "DeployMine", InputDeployMine)
DATA_INPUTFUNC(FIELD_VOID, "EquipMine", InputEquipMine)
DATA_THINKFUNC(DiveBombSoundThink)
DATA_END()

QV_ENTITY_FACTORY(npc_cscanner, CNPC_CScanner);

CNPC_CScanner::CNPC_CScanner()
{
	// The variant is settled at construction because Precache and Spawn both branch on it, as do
	// later activity, mine and gib choices.
	m_bIsClawScanner = MapHasClawScanners();
	LoadClassSchedules();
}

// Loads one variant's body and gibs, not both, so m_bIsClawScanner must be final before this runs.
// It also fills m_nHaloSprite, which SpotlightCreate hands to the beam.
void CNPC_CScanner::Precache()
{
	if (m_bIsClawScanner)
	{
		PrecacheModel("models/shield_scanner.mdl");
		for (const char* gib : kClawGibs)
			PrecacheModel(gib);
	}
	else
	{
		PrecacheModel("models/combine_scanner.mdl");
		for (const char* gib : kPlainGibs)
			PrecacheModel(gib);
	}
	for (const char* name : kShortSounds)
		PrecacheScriptSound(UTIL_VarArgs("%s.%s", SoundPrefix(), name));
	m_nHaloSprite = PrecacheModel("sprites/light_glow03.vmt");
	PrecacheModel("sprites/glow_test02.vmt");
	BaseClass::Precache();
}

// Repairs the map's spotlight keys first, since the current spotlight length is copied from the
// maximum further down. Then it loads and sets the model before looking up pose parameters, which
// belong to that model.
void CNPC_CScanner::Spawn()
{
	if (m_flSpotlightMaxLength <= 0.0f)
	{
		Warning("CNPC_CScanner::Spawn: Invalid spotlight length <= 0, setting to 500\n");
		m_flSpotlightMaxLength = 500.0f;
	}
	// A missing or negative width becomes 100, already below the 102.3 ceiling, so the next check
	// does not fire as well. A width of 150 passes this test and is cut to 102.3 by that one.
	if (m_flSpotlightGoalWidth <= 0.0f)
	{
		Warning("CNPC_CScanner::Spawn: Invalid spotlight width <= 0, setting to 100\n");
		m_flSpotlightGoalWidth = 100.0f;
	}
	if (m_flSpotlightGoalWidth > kMaxSpotlightWidth)
	{
		Warning("CNPC_CScanner::Spawn: Invalid spotlight width %.1f (max %.1f).\n", m_flSpotlightGoalWidth,
				kMaxSpotlightWidth);
		m_flSpotlightGoalWidth = kMaxSpotlightWidth;
	}

	Precache();
	SetModel(m_bIsClawScanner ? "models/shield_scanner.mdl" : "models/combine_scanner.mdl");
	SetHullType(HULL_TINY_CENTERED);
	SetHullSizeNormal();
	SetSolid(SHAPE_BBOX);
	AddSolidFlags(SOLIDF_NOT_STANDABLE);
	SetMoveType(MOVETYPE_VPHYSICS);
	SetBloodColor(-1);
	// Health is read from the console variable at this moment and maximum health is copied from
	// it, so a later change to the variable leaves this scanner alone. The maximum is the
	// yardstick for smoke and for thrown impact damage.
	SetHealth(sk_scanner_health.GetInt());
	SetMaxHealth(GetHealth());
	SetViewOffset(Vector(0, 0, 10));
	m_flFieldOfView = 0.2f;
	SetState(NPC_STATE_NONE);
	AddFlag(FL_FLY);
	AddEFlags(0x18000000);

	const float now = Now();
	m_flGoalOverrideDistance = 0.0f;
	m_vInspectPos = Vector(0, 0, 0);
	m_fInspectEndTime = 0.0f;
	// Absolute times, so the citizen and hint checks start 10 and 15 seconds after spawning rather
	// than at map time zero.
	m_fCheckCitizenTime = now + 10.0f;
	m_fCheckHintTime = now + 15.0f;
	m_fNextPhotographTime = 0.0f;
	m_vSpotlightTargetPos = m_vSpotlightCurrentPos = Vector(0, 0, 0);
	Vector forward;
	AnglesToVectors(GetAbsAngles(), &forward, nullptr, nullptr);
	m_vSpotlightDir = forward;
	m_vSpotlightAngVelocity = Vector(0, 0, 0);
	m_fNextSpotlightTime = 0.0f;
	m_fNextFlySoundTime = 0.0f;
	m_nFlyMode = SCANNER_FLY_PATROL;
	m_vCurrentBanking = m_vSpotlightDir;
	m_fHeadYaw = 0.0f;
	m_flSpotlightCurLength = m_flSpotlightMaxLength;
	m_vCurrentVelocity = Vector(0, 0, 0);
	// Frequencies for the wandering light in SpotlightTargetPosition, which multiplies the clock
	// by each component.
	m_vNoiseMod = Vector(4.0f, -2.0f, EngineRandomInt(0, 1) == 1 ? -2.0f : 2.0f);
	m_flSpeed = (m_spawnflags & SF_CSCANNER_STRIDER_SCOUT) ? 150.0f : 250.0f;

	// Pose indices are cached here once the model is set. A lookup can come back negative, which
	// is why OnStateChange tests its index before use.
	m_nPoseTail = LookupPoseParameter("tail_control");
	m_nPoseDynamo = LookupPoseParameter("dynamo_wheel");
	m_nPoseFlare = LookupPoseParameter("alert_control");
	m_nPoseFaceVert = LookupPoseParameter("flex_vert");
	m_nPoseFaceHoriz = LookupPoseParameter("flex_horz");
	CapabilitiesAdd(0x4001084 | 0x80000);
	m_bPhotoTaken = false;

	InitializeNPC();
	// Done after InitializeNPC, with a null check because other methods here also treat the
	// navigator as optional.
	if (m_pNavigator)
		m_pNavigator->SetNavType(NAV_FLY);

	// The contradiction is reported but not resolved. BestInspectTarget tests
	// m_bOnlyInspectPlayers first, so that key wins.
	if (m_bOnlyInspectPlayers && m_bNeverInspectPlayers)
		DevMsg("ERROR: Scanner set to never and always inspect players!\n");
	// A random phase between 0 and pi, so scanners spawned together need not share the same one.
	m_flFlyNoiseBase = EngineRandomFloat(0.0f, static_cast<float>(M_PI));
	NetworkSet(m_flNextAttack, now);
}

// Finds or makes the camera flash sprite. It can run again on the same scanner, so it first leaves
// if the handle is still good, then searches the children, and creates a sprite as the last
// resort.
void CNPC_CScanner::Activate()
{
	BaseClass::Activate();
	if (m_hFlashSprite.Get())
		return;
	// The sprite is an entity of its own, saved with the game while the handle to it is not: after a
	// load the one made before comes back on the scanner, and a second would be left there for good.
	for (CBaseEntity* child = FirstMoveChild(); child; child = child->NextMovePeer())
	{
		// The model name is what tells the flash apart from other sprites that may hang on the
		// scanner. One already marked for deletion is passed over, since adopting it would leave
		// the handle empty soon after.
		auto* sprite = dynamic_cast<CSprite*>(child);
		if (sprite && !sprite->IsMarkedForDeletion() && sprite->GetModelName() != STRING_NONE &&
			Q_strcasecmp(STRING(sprite->GetModelName()), "sprites/blueflare1.vmt") == 0)
		{
			m_hFlashSprite = sprite;
			return;
		}
	}
	CSprite* flash = CSprite::SpriteCreate("sprites/blueflare1.vmt", GetAbsOrigin(), false);
	if (!flash)
		return;
	flash->SetTransparency(3, 255, 255, 255, 0, 14);
	flash->SetAttachment(this, LookupAttachment("light"));
	// Starts dark. TakePhoto raises the brightness to 255 when the picture is taken.
	flash->SetBrightness(0);
	flash->SetScale(1.4f);
	m_hFlashSprite = flash;
}

// Plays a sound under the variant's prefix and records that the scanner has made one.
// UpdateOnRemove relies on that record, so sounds sent around this method would not be cut off
// there.
void CNPC_CScanner::EmitScannerSound(const char* shortName)
{
	EmitSound(UTIL_VarArgs("%s.%s", SoundPrefix(), shortName));
	m_bHasSpoken = true;
}

void CNPC_CScanner::TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace)
{
	if ((info.GetDamageType() & 0x2) && trace && g_pEffectsInterface)
		g_pEffectsInterface->Ricochet(trace->endpos, trace->plane.normal);
	BaseClass::TraceAttack(info, direction, trace);
}

// Removes the separate entities the scanner made, the light and the flash, before the base class
// clears up. They are entities in their own right and would otherwise outlast it.
void CNPC_CScanner::UpdateOnRemove()
{
	// Cut off whatever it is still saying; one that never spoke, or is already dead, has nothing to cut.
	if (GetLifeState() == LIFESTATE_ALIVE && m_bHasSpoken)
		SentenceStop();
	SpotlightDestroy();
	if (CSprite* flash = m_hFlashSprite.Get())
		UTIL_Remove(flash);
	m_hFlashSprite = nullptr;
	BaseClass::UpdateOnRemove();
}

// The patch is destroyed through the controller that owns it, and the pointer is cleared so a
// second call cannot destroy it twice.
void CNPC_CScanner::StopLoopingSounds()
{
	if (m_pEngineSound)
		CSoundEnvelopeController::GetController().DestroyPatch(m_pEngineSound);
	m_pEngineSound = nullptr;
	BaseClass::StopLoopingSounds();
}

int CNPC_CScanner::DrawDebugTextOverlays()
{
	int line = BaseClass::DrawDebugTextOverlays();
	if (m_debugOverlays & 1)
	{
		Vector velocity;
		GetVelocity(&velocity, nullptr);
		char text[64];
		std::snprintf(text, sizeof(text), "speed (max): %.2f (%.2f)", velocity.Length(), m_flSpeed);
		EntityText(line++, text, 0.0f);
	}
	return line;
}

// The end of the claw's closing animation. Clearing m_bIsOpen switches NPC_TranslateActivity back
// from the angry idle to the plain one.
void CNPC_CScanner::HandleAnimEvent(animevent_t* event)
{
	if (event->event == AE_SCANNER_CLOSED)
	{
		m_bIsOpen = false;
		SetActivity(ACT_IDLE);
		return;
	}
	BaseClass::HandleAnimEvent(event);
}

// For the claw variant nearly every request collapses to one of two idles, picked by whether the
// claw is open. ACT_DISARM has to pass through untouched or the release animation started by
// ReleaseMine would be replaced by an idle.
int CNPC_CScanner::NPC_TranslateActivity(int activity)
{
	if (!m_bIsClawScanner)
		return BaseClass::NPC_TranslateActivity(activity);
	if (activity == ACT_DISARM)
		return activity;
	return m_bIsOpen ? ACT_IDLE_ANGRY : ACT_IDLE;
}

// While the global state is on, players count as neutral. That stops short of excluding them from
// inspection, because IsValidInspectTarget turns away only those it likes.
int CNPC_CScanner::GetRelationshipDisposition(CBaseEntity* target)
{
	if (target && target->Classify() == CLASS_PLAYER && GlobalEntity_GetStateByName("tamber_precriminal") == GLOBAL_ON)
		return D_NU;
	return BaseClass::GetRelationshipDisposition(target);
}

// Only the spots marked for scanners to look over.
bool CNPC_CScanner::IsValidHintType(CAI_Hint* hint) { return hint && hint->HintType() == kHintScannerSpot; }

// Ends the flare that TakePhoto starts. Without this the ideal activity would stay on the finished
// sequence.
void CNPC_CScanner::PrescheduleThink()
{
	BaseClass::PrescheduleThink();
	if (GetIdealActivity() == CAI_BaseNPC::GetActivityID("ACT_SCANNER_FLARE_START") && IsSequenceFinished())
		SetIdealActivity(ACT_IDLE);
}

void CNPC_CScanner::SpeakSentence(int sentenceType)
{
	static const char* const kSentences[] = {"Attention", "Scan", "Proceed", "Curious"};
	if (sentenceType >= 0 && sentenceType < static_cast<int>(std::size(kSentences)))
		EmitScannerSound(kSentences[sentenceType]);
}

// Drives the flare pose fully out in alert or combat and fully in for other states, with nothing
// in between.
void CNPC_CScanner::OnStateChange(NPC_STATE oldState, NPC_STATE newState)
{
	BaseClass::OnStateChange(oldState, newState);
	if (m_nPoseFlare >= 0)
		SetPoseParameter(m_nPoseFlare,
						 newState == NPC_STATE_ALERT || newState == NPC_STATE_COMBAT ? 1.0f : 0.0f);
}

bool CNPC_CScanner::ShouldPlayIdleSound()
{
	if (m_spawnflags & SF_NPC_GAG)
		return false;
	// The range includes both ends, so this is one chance in 26 each time it is asked.
	return EngineRandomInt(0, 25) == 0;
}

bool CNPC_CScanner::IsHeldByPlayer()
{
	IPhysicsObject* body = VPhysicsGetObject();
	return body && (body->GetGameFlags() & PHYSF_PLAYER_HELD);
}

// Names the player to blame for the scanner's motion. While it is held the window is ignored;
// after release the answer lasts for the given seconds since the last pickup or drop. With a
// window of 0.75, a crash 0.5 seconds after launch is credited and one at 1.0 is not. The handle
// may be empty, so the result can be null even inside the window.
CBasePlayer* CNPC_CScanner::HasPhysicsAttacker(float window)
{
	if (IsHeldByPlayer() || Now() - m_flLastPhysicsInfluenceTime < window)
		return m_hPhysicsAttacker.Get();
	return nullptr;
}

// A punt is a shove, not a grab, so it stalls the engine for two seconds and leaves the grabbed
// condition alone. Other pickups set that condition and clear its opposite, keeping the pair
// exclusive. Both paths record the player and the time that HasPhysicsAttacker reads.
void CNPC_CScanner::OnPhysGunPickup(CBasePlayer* player, int reason)
{
	if (reason == kPickupPunt)
	{
		m_flEngineStallTime = Now() + 2.0f;
		// Brings the next think forward so the stall is acted on almost at once instead of at the
		// usual interval.
		SetNextThink(Now() + 0.01f);
		EmitScannerSound("DiveBomb");
	}
	else
	{
		SetCondition(COND_SCANNER_GRABBED_BY_PHYSCANNON);
		ClearCondition(COND_SCANNER_RELEASED_FROM_PHYSCANNON);
	}
	m_hPhysicsAttacker = player;
	m_flLastPhysicsInfluenceTime = Now();
}

// Counterpart of OnPhysGunPickup: the conditions swap for every drop, and a launch also stalls the
// engine. The time is stamped afresh here, so the blame window runs from the release and not from
// the grab.
void CNPC_CScanner::OnPhysGunDrop(CBasePlayer* player, int reason)
{
	ClearCondition(COND_SCANNER_GRABBED_BY_PHYSCANNON);
	SetCondition(COND_SCANNER_RELEASED_FROM_PHYSCANNON);
	if (reason == kDropLaunch)
	{
		m_flEngineStallTime = Now() + 2.0f;
		SetNextThink(Now() + 0.01f);
		EmitScannerSound("DiveBomb");
	}
	m_hPhysicsAttacker = player;
	m_flLastPhysicsInfluenceTime = Now();
}

// Sorts a hit into one of three cases, in this order: held scanners take nothing, recently thrown
// ones are hurt by their own speed, and the rest are hurt only by an object a player has just
// moved or by a combine ball. Plain bumps into walls while flying therefore cost nothing. It calls
// CBaseEntity directly, so collision handling in the classes between is bypassed.
void CNPC_CScanner::VPhysicsCollision(int index, gamevcollisionevent_t* event)
{
	CBaseEntity::VPhysicsCollision(index, event);
	if (IsHeldByPlayer())
		return;
	if (CBasePlayer* thrower = HasPhysicsAttacker(0.75f))
	{
		TakeThrownImpactDamage(thrower);
		return;
	}
	// The index is this scanner's slot in the pair, 0 or 1, so negating it gives the other party.
	CBaseEntity* other = event->pEntities[!index];
	if (!other || !(other->HasPhysicsAttacker(0.5f) || other->ClassMatches("prop_combine_ball")))
		return;
	TakePhysicsImpactDamage(index, event);
}

// Doubles the energy scale from 5 to 10 while the super physics gun is active, then queues the
// damage rather than applying it inside the collision callback.
void CNPC_CScanner::TakePhysicsImpactDamage(int index, gamevcollisionevent_t* event)
{
	const float scale = m_impactEnergyScale * (IsSuperPhysGunActive() ? 10.0f : 5.0f);
	QueueFlyerImpactDamage(this, index, event, scale, FlyerImpactKnock::BeforeCollision);
}

void CNPC_CScanner::TakeThrownImpactDamage(CBasePlayer* attacker)
{
	Vector velocity(0, 0, 0);
	if (IPhysicsObject* body = VPhysicsGetObject())
		body->GetVelocity(&velocity, nullptr);
	// Speed turns into a share of maximum health: 125 units per second takes half, 250 takes all
	// of it, and from 500 up it stays at twice the maximum. A missing physics body counts as no
	// speed and gives zero damage.
	const float share = std::clamp(velocity.Length() * 0.004f, 0.0f, 2.0f);
	CTakeDamageInfo info(this, attacker, share * GetMaxHealth(), kDamageCrush);
	info.SetDamagePosition(GetAbsOrigin());
	TakeDamage(info);
}

// The parent link is the only record of the carried mine; no field holds it. Detaching the mine is
// thus what makes the scanner empty-handed.
CBaseEntity* CNPC_CScanner::CarriedMine() const
{
	for (CBaseEntity* child = FirstMoveChild(); child; child = child->NextMovePeer())
		if (child->ClassMatches("combine_mine"))
			return child;
	return nullptr;
}

// Gives the scanner one mine, or does nothing if it has one. The claw variant holds it at its
// attachment and opens; if there is no such attachment, or for the plain variant, the mine hangs
// 32 units below the origin.
void CNPC_CScanner::InputEquipMine(InputData&)
{
	if (CarriedMine())
		return;
	CBaseEntity* mine = CreateEntityByName("combine_mine");
	if (!mine)
		return;
	const int claw = m_bIsClawScanner ? LookupAttachment("claw") : 0;
	if (claw > 0)
	{
		Vector position;
		QAngle angles;
		GetAttachment(claw, position, angles);
		// The mine is placed in the world before it is parented, so the parent link starts from
		// the intended position.
		mine->SetAbsOrigin(position);
		mine->SetAbsAngles(angles);
		mine->SetOwnerEntity(this);
		mine->SetParent(this, claw);
		m_bIsOpen = true;
		SetActivity(ACT_IDLE_ANGRY);
	}
	else
	{
		mine->SetAbsOrigin(GetAbsOrigin() - Vector(0, 0, 32));
		mine->SetAbsAngles(GetAbsAngles());
		mine->SetOwnerEntity(this);
		mine->SetParent(this);
	}
	// Spawned last, so the mine's own spawn code already finds its position, owner and parent in
	// place.
	DispatchSpawn(mine);
}

// Lets go of the mine if there is one. Calling it again is harmless, since the first call cuts the
// parent link that CarriedMine looks for, and both OnKilled and Gib depend on that.
void CNPC_CScanner::ReleaseMine()
{
	CBaseEntity* mine = CarriedMine();
	if (!mine)
		return;
	mine->SetParent(nullptr);
	// Hands on the scanner's speed so the mine falls along the flight path instead of dropping
	// from a standstill. Its physics body is woken below because a sleeping body would hang in the
	// air.
	mine->SetAbsVelocity(GetAbsVelocity());
	mine->SetOwnerEntity(this);
	EmitScannerSound("DeployMine");
	if (IPhysicsObject* body = mine->VPhysicsGetObject())
		body->Wake();
	if (m_bIsClawScanner)
		SetActivity(ACT_DISARM);
}

void CNPC_CScanner::InputDeployMine(InputData&) { ReleaseMine(); }

// Sets a flag and no more. The light goes out when SpotlightUpdate next sees it, and no input here
// clears it again.
void CNPC_CScanner::InputDisableSpotlight(InputData&) { m_bNoLight = true; }

// Forgets both kinds of target. During a script the target entity is left alone, since it may
// belong to the script. The hint is released with a five second delay before it can be used again,
// and the zero vector stands for no position.
void CNPC_CScanner::ClearInspectTarget()
{
	if (m_IdealNPCState != NPC_STATE_SCRIPT)
		SetTarget(nullptr);
	if (CAI_Hint* hint = GetHintNode())
	{
		hint->Unlock(5.0f);
		SetHintNode(nullptr);
	}
	m_vInspectPos = Vector(0, 0, 0);
}

// Clears first, because clearing afterwards would wipe the new target. A null target with zero
// duration is accepted, and InputClearFollowTarget uses that to stop following.
void CNPC_CScanner::SetInspectTargetToEnt(CBaseEntity* target, float duration)
{
	ClearInspectTarget();
	SetTarget(target);
	m_fInspectEndTime = Now() + duration;
}

// A position of exactly the world origin reads as no target, because HaveInspectTarget treats the
// zero vector as empty.
void CNPC_CScanner::SetInspectTargetToPos(const Vector& position, float duration)
{
	ClearInspectTarget();
	m_vInspectPos = position;
	m_fInspectEndTime = Now() + duration;
}

bool CNPC_CScanner::HaveInspectTarget() { return GetTarget() || !m_vInspectPos.IsZero(); }

// A target entity takes precedence over a stored position. Callers should check HaveInspectTarget
// first, as otherwise the zero vector comes back.
Vector CNPC_CScanner::InspectTargetPosition()
{
	if (CBaseEntity* target = GetTarget())
	{
		Vector eye = target->EyePosition();
		if (m_nFlyMode == SCANNER_FLY_SPOT && !target->IsPlayer())
		{
			// Lights a person's chest rather than the eyes.
			TraceResult floor;
			UTIL_TraceLine(eye, eye - Vector(0, 0, 384), 0x4081, target, 0, &floor);
			// Takes the point three quarters of the way up from the floor to the eyes: with the
			// floor at 0 and eyes at 64 it is 48. If the trace meets no floor, its end 384 units
			// down stands in and the point lies 96 below the eyes.
			eye.z = floor.endpos.z + 0.75f * (eye.z - floor.endpos.z);
		}
		return eye;
	}
	if (m_vInspectPos.IsZero())
		DevMsg("InspectTargetPosition called with no target!\n");
	return m_vInspectPos;
}

// Shared path of the photo, spotlight and follow inputs, which differ in the fly mode they pass. A
// name that finds nothing leaves the present target and mode as they were. On success the old
// navigation goal is dropped so the scanner does not finish its previous trip first.
void CNPC_CScanner::InspectTarget(const char* name, int flyMode, CBaseEntity* activator)
{
	CBaseEntity* target = name ? gEntList.FindEntityGeneric(nullptr, name, activator, this) : nullptr;
	if (!target)
	{
		DevMsg("InspectTarget: target %s not found!\n", name ? name : "");
		return;
	}
	SetInspectTargetToEnt(target, 5.0f);
	m_nFlyMode = flyMode;
	SetCondition(COND_SCANNER_HAVE_INSPECT_TARGET);
	if (m_pNavigator)
		m_pNavigator->ClearGoal();
}

// Picks someone to look over. With the searchlight on, the search is a 500 unit circle around the
// lit spot; without it, 1500 units around the scanner. Someone 600 from the spot is thus ignored
// while the light is on, even if close to the scanner.
CBaseEntity* CNPC_CScanner::BestInspectTarget()
{
	if (!m_bShouldInspect)
		return nullptr;
	CSpotlightEnd* lit = m_hSpotlightTarget.Get();
	const Vector centre = lit ? lit->GetAbsOrigin() : WorldSpaceCenter();
	const float radius = lit ? 500.0f : 1500.0f;
	const int clients = g_engineGlobals ? g_engineGlobals->maxClients : 1;
	// This branch serves a single client and gives up with more. It returns the player on life,
	// flag and range alone, without the sight test or IsValidInspectTarget that the general path
	// applies below.
	if (m_bOnlyInspectPlayers)
	{
		if (clients > 1)
			return nullptr;
		CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
		if (!player || player->GetLifeState() != 0 || (player->GetFlags() & 0x8000) ||
			(player->GetAbsOrigin() - centre).Length() > radius)
			return nullptr;
		return player;
	}
	std::vector<CBaseEntity*> candidates;
	if (!m_bNeverInspectPlayers)
	{
		for (int i = 1; i <= clients; ++i)
		{
			CBaseEntity* player = CBaseEntity::FromEdictIndex(i);
			if (player && (player->GetAbsOrigin() - centre).Length() < radius)
				candidates.push_back(player);
		}
	}
	for (CAI_BaseNPC* npc : AllNPCs())
		if (npc != this && (npc->GetAbsOrigin() - centre).Length() < radius)
			candidates.push_back(npc);

	// The nearest acceptable person wins: weighing the people nearest first, the first one seen and
	// accepted is the answer, and a crowd costs one sight test per person actually in question.
	std::vector<std::pair<float, CBaseEntity*>> people;
	for (CBaseEntity* candidate : candidates)
	{
		const bool person = candidate->IsPlayer() || (candidate->IsNPC() && candidate->Classify() == CLASS_CITIZEN_PASSIVE);
		if (!person || candidate->GetLifeState() != 0 || (candidate->GetFlags() & 0x8000))
			continue;
		// Range was judged from the lit spot, but the ranking uses distance from the scanner
		// itself to the person's eyes.
		const float distance = (candidate->EyePosition() - GetAbsOrigin()).Length();
		if (distance < 16384.0f)
			people.emplace_back(distance, candidate);
	}
	// A stable sort keeps the gathering order for equal distances, so players come before NPCs on
	// a tie.
	std::stable_sort(people.begin(), people.end(),
					 [](const auto& a, const auto& b) { return a.first < b.first; });
	for (const auto& entry : people)
		if (FVisible(entry.second, 0x4081) && IsValidInspectTarget(entry.second))
			return entry.second;
	return nullptr;
}

// Spreads attention around: an entity already targeted by a squad member is refused, and without a
// squad the scanner's own current target is. Anyone it likes is refused too, while neutral or
// hostile ones pass.
bool CNPC_CScanner::IsValidInspectTarget(CBaseEntity* entity)
{
	// A citizen that was looked over a while ago is not ready to be again.
	if (entity->Classify() == CLASS_CITIZEN_PASSIVE)
		if (auto* citizen = dynamic_cast<CNPC_Citizen*>(entity); citizen && citizen->m_fNextInspectTime > Now())
			return false;
	if (CAI_Squad* squad = GetSquad())
	{
		int iterator = 0;
		for (CAI_BaseNPC* member = squad->GetFirstMember(&iterator, false); member;
			 member = squad->GetNextMember(&iterator, false))
			if (member->GetTarget() == entity)
				return false;
	}
	else if (GetTarget() == entity)
	{
		return false;
	}
	return GetRelationshipDisposition(entity) != D_LI;
}

// Offers the current inspection to each other member. The receiver decides for itself in
// HandleInteraction, and the return value is not used.
void CNPC_CScanner::ShareInspectTargetWithSquad()
{
	CAI_Squad* squad = GetSquad();
	if (!squad)
		return;
	int iterator = 0;
	for (CAI_BaseNPC* member = squad->GetFirstMember(&iterator); member; member = squad->GetNextMember(&iterator))
	{
		if (member == this)
			continue;
		// The two messages carry different pointers: the entity itself, or the address of
		// m_vInspectPos. HandleInteraction casts by message type, so the pairing here and there
		// has to stay in step.
		if (CBaseEntity* target = GetTarget())
			member->DispatchInteraction(g_interactionScannerShareEntity, target, this);
		else
			member->DispatchInteraction(g_interactionScannerSharePosition, &m_vInspectPos, this);
	}
}

// Accepts a squadmate's target if this scanner has no enemy, is not already inspecting and is
// within 4000 units. A false return means the message was foreign or declined, and nothing has
// been changed.
bool CNPC_CScanner::HandleInteraction(int interactionType, void* data, CBaseCombatCharacter* sourceEntity)
{
	const bool share = interactionType == g_interactionScannerShareEntity;
	if (!share && interactionType != g_interactionScannerSharePosition)
		return false;
	if (GetEnemy() || HaveInspectTarget() || !data)
		return false;
	auto* source = dynamic_cast<CNPC_CScanner*>(sourceEntity);
	// Takes over the time the sender has left, so both end together: if it stops at 105 and the
	// clock says 102, this one gets 3 seconds. A sender that is not a scanner gives 5.
	const float duration = source ? source->m_fInspectEndTime - Now() : 5.0f;
	if (share)
	{
		auto* entity = static_cast<CBaseEntity*>(data);
		if ((entity->GetAbsOrigin() - GetAbsOrigin()).Length() >= 4000.0f)
			return false;
		SetInspectTargetToEnt(entity, duration);
	}
	else
	{
		const Vector& position = *static_cast<const Vector*>(data);
		if ((position - GetAbsOrigin()).Length() >= 4000.0f)
			return false;
		SetInspectTargetToPos(position, duration);
	}
	// Zero, one and two are equally likely, so two times in three it lights the target and
	// otherwise it photographs it.
	SetSchedule(EngineRandomInt(0, 2) != 0 ? SCHED_SCANNER_SPOTLIGHT_HOVER : SCHED_SCANNER_PHOTOGRAPH_HOVER);
	return true;
}

// Fires the flash and the matching output. A player may also be blinded, while an NPC is told the
// inspection has begun so it can react. A target of neither kind, or none, still gets the sound,
// flash and animation.
void CNPC_CScanner::TakePhoto()
{
	EmitScannerSound("TakePhoto");
	if (CSprite* flash = m_hFlashSprite.Get())
	{
		flash->SetScale(1.4f);
		flash->SetBrightness(255);
		flash->SetRenderColorRGB(255, 255, 255);
	}
	if (CBaseEntity* target = GetTarget())
	{
		if (target->IsPlayer())
		{
			m_OnPhotographPlayer.FireOutput(target, this);
			BlindFlashTarget(target);
		}
		else if (target->IsNPC())
		{
			m_OnPhotographNPC.FireOutput(target, this);
			if (auto* character = dynamic_cast<CBaseCombatCharacter*>(target))
				character->DispatchInteraction(g_interactionScannerInspectBegin, nullptr, this);
		}
	}
	SetIdealActivity(CAI_BaseNPC::GetActivityID("ACT_SCANNER_FLARE_START"));
	m_bPhotoTaken = true;
}

// Whites out a player's view if the player is looking towards the scanner and nothing stands
// between. A strider scout first reports the target to every strider, before those tests, so
// looking away does not prevent the report.
void CNPC_CScanner::BlindFlashTarget(CBaseEntity* target)
{
	if (!target)
		return;
	if (m_spawnflags & SF_CSCANNER_STRIDER_SCOUT)
		for (CAI_BaseNPC* npc : AllNPCs())
			if (npc->ClassMatches("npc_strider"))
				npc->UpdateEnemyMemory(target, target->GetAbsOrigin());
	CBasePlayer* player = ToBasePlayer(target);
	if (!player)
		return;
	const Vector eye = player->EyePosition();
	Vector toScanner = GetAbsOrigin() - eye;
	NormalizeVector(toScanner);
	Vector forward;
	player->EyeVectors(&forward);
	const float dot = DotProduct(toScanner, forward);
	// A cosine of 0.5 is 60 degrees, so the scanner must be within that angle of the view
	// direction. Past this point the value also sets the strength: 0.75 gives an alpha of 180, and
	// a direct look gives 240.
	if (dot <= 0.5f)
		return;
	TraceResult trace;
	UTIL_TraceLine(GetAbsOrigin(), eye, 0x4081, this, 0, &trace);
	if (trace.startsolid || trace.fraction < 1.0f)
		return;
	color32 white = {255, 255, 255, static_cast<uint8_t>(dot * 240.0f)};
	UTIL_ScreenFade(player, white, 3.0f, 0.5f, 1);
}

// Resets m_bPhotoTaken so that an earlier picture does not count for this request. The reset
// happens before the name is looked up, so it holds even if no target is found.
void CNPC_CScanner::InputInspectTargetPhoto(InputData& data)
{
	m_vLastPatrolDir = Vector(0, 0, 0);
	m_bPhotoTaken = false;
	InspectTarget(data.value.String(), SCANNER_FLY_PHOTO, data.pActivator);
}

void CNPC_CScanner::InputInspectTargetSpotlight(InputData& data)
{
	InspectTarget(data.value.String(), SCANNER_FLY_SPOT, data.pActivator);
}

void CNPC_CScanner::InputShouldInspect(InputData& data)
{
	const int value = data.value.Int();
	m_bShouldInspect = value != 0;
	if (value == 0)
	{
		// Compared before ClearInspectTarget, which may empty the target and make the match
		// impossible. The further SetTarget below covers the script state, in which
		// ClearInspectTarget keeps the target.
		if (GetTarget() && GetTarget() == GetEnemy())
			SetEnemy(nullptr);
		ClearInspectTarget();
		SetTarget(nullptr);
		SpotlightDestroy();
	}
}

void CNPC_CScanner::InputSetFollowTarget(InputData& data) { InspectTarget(data.value.String(), SCANNER_FLY_FOLLOW, data.pActivator); }

// Drops the target and goes back to patrol. The mode has to be reset by hand because the clearing
// methods do not touch it.
void CNPC_CScanner::InputClearFollowTarget(InputData&)
{
	SetInspectTargetToEnt(nullptr, 0.0f);
	m_nFlyMode = SCANNER_FLY_PATROL;
}

void CNPC_CScanner::InputSetDistanceOverride(InputData& data)
{
	// A value that does not arrive as a float is read as 0 instead of being converted.
	m_flGoalOverrideDistance = data.value.FieldType() == FIELD_FLOAT ? data.value.Float() : 0.0f;
}

// Kept so maps that send it need not change; the speed follows the variant alone.
void CNPC_CScanner::InputSetFlightSpeed(InputData&) {}

// --- the searchlight ------------------------------------------------------------------------------------

namespace
{
// Height of the ground under a point. With nothing within 384 units the end of the trace is used,
// so the result is 384 below the point and not an error.
float FloorBelow(const Vector& point, CBaseEntity* ignore)
{
	TraceResult trace;
	UTIL_TraceLine(point, point - Vector(0, 0, 384), 0x4081, ignore, 0, &trace);
	return trace.endpos.z;
}
} // namespace

// Steers the light one step. It makes the light if needed, turns it, moves the marker after the
// turned direction, and then fits the beam to the marker. Fly modes other than spot, patrol and
// fast put it out.
void CNPC_CScanner::SpotlightUpdate()
{
	if (m_bNoLight)
	{
		SpotlightDestroy();
		return;
	}
	if (m_nFlyMode != SCANNER_FLY_SPOT && m_nFlyMode != SCANNER_FLY_PATROL && m_nFlyMode != SCANNER_FLY_FAST)
	{
		SpotlightDestroy();
		return;
	}
	// Creation can be refused while m_fNextSpotlightTime lies ahead, so the handles are read again
	// afterwards and the step is skipped if either is empty.
	if (!m_hSpotlight.Get())
		SpotlightCreate();
	CBeam* beam = m_hSpotlight.Get();
	CSpotlightEnd* marker = m_hSpotlightTarget.Get();
	if (!beam || !marker)
		return;

	m_vSpotlightCurrentPos = SpotlightCurrentPosition();
	Vector toSpot = m_vSpotlightCurrentPos - GetAbsOrigin();
	NormalizeVector(toSpot);
	Vector forward;
	AnglesToVectors(GetAbsAngles(), &forward, nullptr, nullptr);
	if (DotProduct(toSpot, forward) < 0.0f)
	{
		// Never lights what lies behind it; the light stays off a while.
		m_fNextSpotlightTime = Now() + 3.0f;
		SpotlightDestroy();
		return;
	}

	// The marker glides at ten times its gap per second, so a gap of 5 units gives 50. Beyond 20
	// units the speed would pass 200, so it is capped and the marker is put straight on the spot.
	const Vector offset = m_vSpotlightCurrentPos - marker->GetAbsOrigin();
	Vector velocity = offset * 10.0f;
	if (velocity.Length() > 200.0f)
	{
		NormalizeVector(velocity);
		velocity *= 200.0f;
		marker->SetAbsOrigin(m_vSpotlightCurrentPos);
	}
	marker->SetAbsVelocity(velocity);

	marker->m_vSpotlightOrg = GetAbsOrigin();
	Vector along = marker->GetAbsOrigin() - GetAbsOrigin();
	const float length = NormalizeVector(along);
	marker->m_vSpotlightDir = along;
	// Smooths the length so the beam does not jump when the spot crosses an edge: at 500 with a
	// new reading of 1000 it becomes 600, then 680.
	m_flSpotlightCurLength = 0.2f * length + 0.8f * m_flSpotlightCurLength;

	const float current = m_flSpotlightCurLength;
	const float maximum = m_flSpotlightMaxLength;
	// Past its maximum length the beam is faded at that maximum and the marker's alpha drops to 0,
	// so a far wall shows no lit end.
	marker->m_clrRender.a = current > maximum ? 0 : 1;
	marker->NetworkStateChanged();
	beam->SetFadeLength(current > maximum ? maximum : current);
	// Width grows with length, so 250 of a 500 maximum gives 16 of 32.
	const float width = maximum > 0.0f ? current / maximum * 32.0f : 0.0f;
	beam->SetWidth(width);
	beam->SetEndWidth(width);
	marker->m_flLightScale = 0.0f;
}

// Makes the marker and the beam, unless a beam exists or the light is still in its off period. It
// starts pointed at the floor under the enemy's last known position, else under the target, else
// straight down.
void CNPC_CScanner::SpotlightCreate()
{
	if (m_hSpotlight.Get() || Now() < m_fNextSpotlightTime)
		return;
	const Vector& origin = GetAbsOrigin();
	Vector direction(0, 0, -1);
	if (GetEnemy())
	{
		Vector spot = GetEnemyLKP();
		spot.z = FloorBelow(spot, GetEnemy());
		direction = spot - origin;
		NormalizeVector(direction);
	}
	else if (CBaseEntity* target = GetTarget())
	{
		Vector spot = target->GetAbsOrigin();
		spot.z = FloorBelow(spot, target);
		direction = spot - origin;
		NormalizeVector(direction);
	}
	m_vSpotlightDir = direction;

	TraceResult trace;
	UTIL_TraceLine(origin, origin + direction * 2024.0f, 0x4081, this, 0, &trace);
	auto* marker = static_cast<CSpotlightEnd*>(CreateEntityByName("spotlight_end"));
	if (!marker)
		return;
	// The marker comes before the beam because EntsInit needs both ends.
	DispatchSpawn(marker);
	marker->SetAbsOrigin(trace.endpos);
	marker->SetOwnerEntity(this);
	marker->NetworkSet(marker->m_bSimulatedEveryTick, false);
	marker->SetRenderColorRGB(255, 255, 255);
	marker->NetworkSet(marker->m_Radius, m_flSpotlightMaxLength);
	m_hSpotlightTarget = marker;

	CBeam* beam = CBeam::BeamCreate("sprites/glow_test02.vmt", 32.0f);
	if (!beam)
		return;
	beam->AddSpawnFlags(0x8000);
	beam->SetColor(255, 255, 255);
	beam->SetHaloTexture(m_nHaloSprite);
	beam->SetHaloScale(32.0f);
	beam->SetEndWidth(beam->GetWidth());
	beam->SetBeamFlags(0x280);
	beam->SetBrightness(32);
	beam->SetNoise(0.0f);
	beam->EntsInit(this, marker);
	beam->SetStartAttachment(LookupAttachment("light"));
	m_hSpotlight = beam;
	// Starts without turning speed, so motion from the previous light does not swing the new one.
	m_vSpotlightAngVelocity = Vector(0, 0, 0);
}

// Removes the beam and its marker as a pair and clears both handles, which lets SpotlightUpdate
// make a new light later. With no beam it returns at once, so callers need not check first.
void CNPC_CScanner::SpotlightDestroy()
{
	CBeam* beam = m_hSpotlight.Get();
	if (!beam)
		return;
	UTIL_Remove(beam);
	m_hSpotlight = nullptr;
	if (CSpotlightEnd* marker = m_hSpotlightTarget.Get())
		UTIL_Remove(marker);
	m_hSpotlightTarget = nullptr;
}

// Chooses where the light ought to point and stores it in m_vSpotlightTargetPos. An enemy outranks
// an inspection. An unseen enemy is lit at the floor of its last known position, a visible NPC at
// its feet, and a visible player in the eyes.
Vector CNPC_CScanner::SpotlightTargetPosition()
{
	if (CBaseEntity* enemy = GetEnemy())
	{
		if (!HasCondition(COND_SEE_ENEMY))
		{
			m_vSpotlightTargetPos = GetEnemyLKP();
			m_vSpotlightTargetPos.z = FloorBelow(m_vSpotlightTargetPos, enemy);
		}
		else if (!enemy->IsPlayer())
		{
			m_vSpotlightTargetPos = enemy->GetAbsOrigin();
			m_vSpotlightTargetPos.z = FloorBelow(m_vSpotlightTargetPos, enemy);
		}
		else
		{
			m_vSpotlightTargetPos = enemy->EyePosition();
		}
	}
	else if (HaveInspectTarget())
	{
		m_vSpotlightTargetPos = InspectTargetPosition();
	}
	else
	{
		// Looks ahead where it flies, wandering a little.
		Vector ahead(m_vCurrentVelocity.x, m_vCurrentVelocity.y, 0.0f);
		NormalizeVector(ahead);
		ahead *= 5.0f;
		const float t = Now() + 1.0f;
		ahead.x += 2.5f * std::sin(t * m_vNoiseMod.x);
		ahead.y += 2.5f * std::cos(t * m_vNoiseMod.y);
		// The absolute value keeps this term from being positive, so the wandering light looks
		// level or downwards and not into the sky.
		ahead.z -= std::fabs(2.5f * std::cos(t * m_vNoiseMod.z));
		m_vSpotlightTargetPos = GetAbsOrigin() + ahead * 2024.0f;
	}
	return m_vSpotlightTargetPos;
}

// Turns the light towards its target by one step and returns what it then strikes. It changes
// m_vSpotlightDir and the angular velocity on each call, so calling it twice in a step would turn
// the light twice as far.
Vector CNPC_CScanner::SpotlightCurrentPosition()
{
	Vector toward = SpotlightTargetPosition() - GetAbsOrigin();
	NormalizeVector(toward);
	CSpotlightEnd* marker = m_hSpotlightTarget.Get();
	if (!m_hSpotlight.Get() || !marker)
	{
		DevMsg("Spotlight pos. called w/o spotlight!\n");
		return Vector(0, 0, 0);
	}
	const float distance = (marker->GetAbsOrigin() - GetAbsOrigin()).Length();
	// With the marker at the scanner the quotient is infinite and the turn a right angle.
	const float turn = std::atan(50.0f / distance);
	// Blends 60 percent of the new turn with 40 percent of the old, so the light swings with some
	// inertia. The length is capped at 1 below.
	m_vSpotlightAngVelocity = (toward - m_vSpotlightDir) * turn * 0.6f + m_vSpotlightAngVelocity * 0.4f;
	if (m_vSpotlightAngVelocity.Length() > 1.0f)
		NormalizeVector(m_vSpotlightAngVelocity);
	m_vSpotlightDir += m_vSpotlightAngVelocity;
	NormalizeVector(m_vSpotlightDir);
	TraceResult trace;
	// Traces twice the maximum length, so spots beyond the beam's reach are still found and
	// SpotlightUpdate can fade it for them.
	UTIL_TraceLine(GetAbsOrigin(), GetAbsOrigin() + m_vSpotlightDir * (2.0f * m_flSpotlightMaxLength), 0x4081, this,
				   0, &trace);
	return trace.endpos;
}

// --- damage and death -----------------------------------------------------------------------------------

int CNPC_CScanner::OnTakeDamage_Alive(const CTakeDamageInfo& info)
{
	SpotlightDestroy();
	m_fNextSpotlightTime = Now() + 2.0f;
	// Smoke starts below about three quarters health. With a maximum of 30 the integer division
	// takes off 7, so the limit is 23. The test uses health as it stands before this hit is passed
	// on.
	if (GetHealth() < GetMaxHealth() - GetMaxHealth() / 4)
		StartSmokeTrail();
	return BaseClass::OnTakeDamage_Alive(info);
}

// Counts damage taken while dying. From 0, two hits of 20 reach -40 and the scanner holds
// together; the next whole point breaks it up. Fractions are cut off, so a hit of 0.9 takes
// nothing. Hits that do not break it still push its body.
int CNPC_CScanner::OnTakeDamage_Dying(const CTakeDamageInfo& info)
{
	SetHealth(GetHealth() - static_cast<int>(info.GetDamage()));
	if (GetHealth() < -40)
	{
		Gib();
		return 1;
	}
	return VPhysicsTakeDamage(info);
}

// One trail at a time, since repeated damage calls this again. Gib removes it by the same handle.
void CNPC_CScanner::StartSmokeTrail()
{
	if (m_hSmokeTrail.Get())
		return;
	SmokeTrail* trail = SmokeTrail::CreateSmokeTrail();
	if (!trail)
		return;
	trail->SetSpawnRate(10);
	trail->SetParticleLifetime(1.0f);
	trail->SetStartSize(8);
	trail->SetEndSize(50);
	trail->SetSpawnRadius(10);
	trail->SetMinSpeed(15);
	trail->SetMaxSpeed(25);
	trail->SetStartColor(Vector(0.5f, 0.5f, 0.5f));
	trail->SetEndColor(Vector(0, 0, 0));
	trail->SetLifetime(500);
	trail->FollowEntity(this);
	m_hSmokeTrail = trail;
}

// Lets go of everything the scanner holds, then either breaks up now or stays whole for a fall.
void CNPC_CScanner::OnKilled(const CTakeDamageInfo& info)
{
	// Kept because Gib passes it to the base class, which may happen long after this call has
	// returned.
	m_KilledInfo = info;
	ReleaseMine();
	m_OnDeath.FireOutput(static_cast<CBaseEntity*>(info.GetAttacker()), this);
	ClearInspectTarget();
	SetCondition(COND_SCHEDULE_DONE);
	SpotlightDestroy();
	// With the spawn flag clear, about three deaths in ten leave a battery, which takes over the
	// scanner's position, speed and spin.
	if (!(m_spawnflags & SF_CSCANNER_NO_DYNAMIC_LIGHT) && EngineRandomFloat(0.0f, 1.0f) < 0.3f)
	{
		if (CBaseEntity* battery = CreateEntityByName("item_battery"))
		{
			battery->SetAbsOrigin(GetAbsOrigin());
			battery->SetAbsVelocity(GetAbsVelocity());
			battery->SetLocalAngularVelocity(GetLocalAngularVelocity());
			// It falls and comes to rest before anyone can take it.
			if (auto* item = dynamic_cast<CItem*>(battery))
				item->ActivateWhenAtRest();
			DispatchSpawn(battery);
		}
	}
	if (CSprite* flash = m_hFlashSprite.Get())
		UTIL_Remove(flash);
	m_hFlashSprite = nullptr;

	CBaseEntity* enemy = GetEnemy();
	// The fall needs a plain scanner with an enemy, more than 120 units below and more than 360
	// away. At 200 above and 400 away it falls; at 200 above and 300 away it breaks up on the
	// spot.
	if (!m_bIsClawScanner && enemy && !(info.GetDamageType() & 0x4000000))
	{
		const float above = GetAbsOrigin().z - enemy->GetAbsOrigin().z;
		const float away = (GetAbsOrigin() - enemy->GetAbsOrigin()).Length();
		if (above > 120.0f && away > 360.0f)
		{
			StartDeathDive();
			return;
		}
	}
	Gib();
}

void CNPC_CScanner::StartDeathDive()
{
	EmitScannerSound("DiveBomb");
	SpotlightDestroy();
	StartSmokeTrail();
}

// Breaks the scanner up and removes it. The opening check stops a second call in the same frame
// from throwing the pieces and exploding twice.
void CNPC_CScanner::Gib()
{
	if (IsMarkedForDeletion())
		return;
	const Vector origin = GetAbsOrigin();
	if (g_pEffectsInterface)
		for (int i = 0; i < 4; ++i)
			g_pEffectsInterface->Sparks(origin + EngineRandomVector(Vector(-12, -12, -12), Vector(12, 12, 12)), 1, 1);
	if (g_pTempEntsSystem)
	{
		CBroadcastRecipientFilter all;
		const Vector centre = WorldSpaceCenter();
		g_pTempEntsSystem->DynamicLight(all, 0.0f, &centre, 255, 180, 100, 0, 100.0f, 0.1f, 0.0f);
	}
	if (m_bIsClawScanner)
		for (const char* gib : kClawGibs)
			CGib::ThrowModelPieces(this, 1, 500, 250, gib, 25.0f);
	else
		for (const char* gib : kPlainGibs)
			CGib::ThrowModelPieces(this, 1, 500, 250, gib, 25.0f);
	ExplosionCreateByOptions(WorldSpaceCenter(), GetAbsAngles(), this, 64, 64, false);
	if (SmokeTrail* trail = m_hSmokeTrail.Get())
	{
		// Zero lifetime before removal, so no further smoke lingers from a trail whose scanner is
		// gone.
		trail->SetParticleLifetime(0.0f);
		UTIL_Remove(trail);
	}
	m_hSmokeTrail = nullptr;
	// An inflictor shows that OnKilled has stored its details. The base version is called by name,
	// because this class's own OnKilled would lead back here.
	if (m_KilledInfo.GetInflictor())
		BaseClass::OnKilled(m_KilledInfo);
	// Comes before the removal below, so a mine still attached is set free instead of going with
	// its parent.
	ReleaseMine();
	UTIL_Remove(this);
}
