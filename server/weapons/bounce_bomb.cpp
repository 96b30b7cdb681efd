// The hopping mine.
#include "server/weapons/bounce_bomb.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/effects/explosion_shake.h"
#include "server/effects/soundent.h"
#include "server/effects/sprite.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/physics/physics_hook.h"
#include "server/player/kr2_classes.h"
#include "server/player/player.h"
#include "shared/animation/activities.h"
#include "shared/physics/contents.h"
#include "shared/physics/physics_saverestore.h"
#include "shared/sound/soundenvelope.h"

namespace
{
const char* const kBounceBombModel = "models/props_combine/combine_mine01.mdl";
const char* const kBounceBombGlowSprite = "sprites/glow01.vmt";
const char* const kWarnLoop = "NPC_CombineMine.ActiveLoop";
// Indexed by the MineState value, so the order must follow the enum, and a new state needs its
// name here as well as a wider bound in DrawDebugTextOverlays.
const char* const kStateNames[] = {"Dormant", "Deploy", "Captive", "Armed", "Triggered", "Launched"};

// Within this distance the mine wakes and shows its light; only within the smaller kTriggerRadius
// does it act against a foe.
constexpr float kWakeRadius = 245.0f;
constexpr float kLightHeight = 10.0f;
// The host's physics rests the mine a hair inside the ground, and its traces take a start less than
// 1/32 inside a face as stuck: the mine looks from just clear of that, or it would never see anyone.
constexpr float kSightLift = 0.0625f;
constexpr float kTriggerRadius = 100.0f;
// Just over the wake radius squared.
constexpr float kSearchStartSq = 60026.0f;
// A body of exactly this mass still counts as light, and the mine will not grip it.
constexpr float kMaxLightMass = 1000.0f;
constexpr int kMaxFlips = 6;
// The value of the "blendstates" pose parameter with the hooks fully open; 0 is closed.
constexpr int kHooksOpen = 64;
constexpr int kLightBrightness = 190;
constexpr int kHintMineSpot = 15;
constexpr int kBounceBombRenderModeAdditive = 5;
constexpr int kBounceBombCollisionGroupDebris = 1;
constexpr int kCollisionGroupInteractive = 4;
constexpr int kNotATarget = 0x8000;
// The physics object's game flags: gripping the ground, held by the cannon.
constexpr uint16_t kGameFlagGripping = 0x2;
constexpr uint16_t kGameFlagHeld = 0x4;
constexpr uint16_t kCallbackTouchReports = 0x8;
constexpr int kSightMask = 0x400B;
constexpr float kHookStrength = 454.5454f;
constexpr int kPickupPunted = 1;
constexpr int kDropPlaced = 2;
constexpr int kDropLaunched = 3;

// Looked up on every call, so a change of sv_gravity counts for the next jump. 600 is used when
// the variable cannot be found.
float Gravity()
{
	ConVar* gravity = cvar ? cvar->FindVar("sv_gravity") : nullptr;
	return gravity ? gravity->GetFloat() : 600.0f;
}
} // namespace

// Three map names create the same class. Code that compares m_iClassname, as IsValidLocation does,
// still tells them apart.
QV_ENTITY_FACTORY(bounce_bomb, CBounceBomb);
QV_ENTITY_FACTORY(combine_bouncemine, CBounceBomb);
QV_ENTITY_FACTORY(combine_mine, CBounceBomb);

// Think and touch functions are listed so that a saved game can restore a pointer to them; a new
// one given to SetThink or SetTouch needs its entry here too.
DATA_BEGIN(CBounceBomb)
DATA_CUSTOM_FIELD(m_pWarnSound, GetSoundSaveRestoreOps())
DATA_KEYFIELD(m_flExplosionDelay, FIELD_FLOAT, "ExplosionDelay")
DATA_KEYFIELD(m_bBounce, FIELD_BOOLEAN, "Bounce")
DATA_FIELD(m_bAwake, FIELD_BOOLEAN)
DATA_FIELD(m_hNearestNPC, FIELD_EHANDLE)
DATA_FIELD(m_hSprite, FIELD_EHANDLE)
DATA_FIELD(m_LastSpriteColor, FIELD_COLOR32)
DATA_FIELD(m_flHookPositions, FIELD_FLOAT)
DATA_FIELD(m_iHookN, FIELD_INTEGER)
DATA_FIELD(m_iHookE, FIELD_INTEGER)
DATA_FIELD(m_iHookS, FIELD_INTEGER)
DATA_FIELD(m_iAllHooks, FIELD_INTEGER)
DATA_KEYFIELD(m_bLockSilently, FIELD_BOOLEAN, "LockSilently")
DATA_FIELD(m_bFoeNearest, FIELD_BOOLEAN)
DATA_FIELD(m_flIgnoreWorldTime, FIELD_TIME)
DATA_KEYFIELD(m_bDisarmed, FIELD_BOOLEAN, "StartDisarmed")
DATA_FIELD(m_bPlacedByPlayer, FIELD_BOOLEAN)
DATA_FIELD(m_bHeldByPhysgun, FIELD_BOOLEAN)
DATA_FIELD(m_iFlipAttempts, FIELD_INTEGER)
DATA_FIELD(m_flTimeGrabbed, FIELD_TIME)
DATA_FIELD(m_flMotionEnableTime, FIELD_TIME)
DATA_FIELD(m_iMineState, FIELD_INTEGER)
DATA_FIELD(m_hPhysicsAttacker, FIELD_EHANDLE)
DATA_FIELD(m_flLastPhysicsInfluenceTime, FIELD_TIME)
DATA_CUSTOM_FIELD(m_pConstraint, GetPhysObjSaveRestoreOps(PIID_IPHYSICSCONSTRAINT))
DATA_OUTPUT(m_OnPulledUp, "OnPulledUp")
DATA_INPUTFUNC(FIELD_VOID, "Disarm", InputDisarm)
DATA_THINKFUNC(ExplodeThink)
DATA_ENTITYFUNC(ExplodeTouch)
DATA_THINKFUNC(SearchThink)
DATA_THINKFUNC(BounceThink)
DATA_THINKFUNC(SettleThink)
DATA_THINKFUNC(CaptiveThink)
DATA_END()

CBounceBomb::~CBounceBomb()
{
	// The mine owns the sound patch. ExplodeThink destroys it and clears the pointer, so this
	// handles a mine removed in some other way without destroying the patch twice.
	if (m_pWarnSound)
		CSoundEnvelopeController::GetController().DestroyPatch(m_pWarnSound);
}

void CBounceBomb::Precache()
{
	PrecacheModel(kBounceBombModel);
	for (const char* sound : {"NPC_CombineMine.Hop", "NPC_CombineMine.FlipOver", "NPC_CombineMine.TurnOn",
							  "NPC_CombineMine.TurnOff", "NPC_CombineMine.OpenHooks", "NPC_CombineMine.CloseHooks",
							  kWarnLoop})
		PrecacheScriptSound(sound);
	PrecacheModel(kBounceBombGlowSprite);
}

void CBounceBomb::Spawn()
{
	Precache();
	// Creates the warning loop and fades it to silence. m_bFoeNearest is still false on a new
	// mine, so no TurnOff sound is heard.
	Wake(false);
	SetModel(kBounceBombModel);
	SetSolid(SHAPE_VPHYSICS);
	m_hSprite = nullptr;
	m_takedamage = DAMAGEABLE_EVENTS_ONLY;
	SetViewOffset(Vector(0.0f, 0.0f, kSightLift));

	// The lookups need the model, so they come after SetModel. SetHooksPose and CaptiveThink skip
	// a negative index.
	m_iHookN = LookupPoseParameter("blendnorth");
	m_iHookE = LookupPoseParameter("blendeast");
	m_iHookS = LookupPoseParameter("blendsouth");
	m_iAllHooks = LookupPoseParameter("blendstates");
	m_flHookPositions = 0.0f;
	SetHealth(100);
	m_bBounce = true;
	SetSequence(SelectWeightedSequence(ACT_IDLE));

	if (IPhysicsObject* physics = VPhysicsGetObject())
		physics->SetGameFlags(physics->GetGameFlags() & ~kGameFlagGripping);
	SetHooksPose(kHooksOpen);
	m_bHeldByPhysgun = false;
	m_iFlipAttempts = 0;
	// A mine with a parent gets no physics here; SettleThink creates it once the parent is gone.
	if (!GetMoveParent())
		CreateVPhysics();
	// FLT_MAX stands for "not grabbed": Now() minus it is hugely negative, so the one second test
	// in SearchThink cannot pass.
	m_flTimeGrabbed = FLT_MAX;
	// The state comes last, because deploying opens the hooks and lights the sprite, which need
	// the pose index and model set above.
	SetMineState(m_bDisarmed ? MINE_STATE_DORMANT : MINE_STATE_DEPLOY);
}

void CBounceBomb::OnRestore()
{
	BaseClass::OnRestore();
	// Only a level change leaves the light behind: a sprite never crosses one.
	const color32& c = m_LastSpriteColor;
	// UpdateLight zeroes the saved colour when no sprite is lit, so one nonzero channel is enough
	// to show that a light was on. The channels go in by value, so UpdateLight may rewrite
	// m_LastSpriteColor, to which c refers.
	if (g_engineGlobals && g_engineGlobals->eLoadType == MapLoad_Transition && !m_hSprite.Get() &&
		(c.r || c.g || c.b || c.a))
		UpdateLight(true, c.r, c.g, c.b, c.a);
}

// A constraint left on its hooks would hold a physics object that is gone.
void CBounceBomb::UpdateOnRemove()
{
	DestroyConstraint();
	BaseClass::UpdateOnRemove();
}

bool CBounceBomb::CreateVPhysics()
{
	VPhysicsInitNormal(SHAPE_VPHYSICS, 0, false);
	return true;
}

int CBounceBomb::VPhysicsTakeDamage(const CTakeDamageInfo& info)
{
	// Gripping the ground, it does not budge.
	if (m_pConstraint)
		return 0;
	BaseClass::VPhysicsTakeDamage(info);
	return 1;
}

int CBounceBomb::DrawDebugTextOverlays()
{
	int line = BaseClass::DrawDebugTextOverlays();
	if (m_debugOverlays & 0x1)
	{
		char text[64];
		if (m_iMineState >= 0 && m_iMineState <= MINE_STATE_LAUNCHED)
			snprintf(text, sizeof(text), "%s", kStateNames[m_iMineState]);
		else
			snprintf(text, sizeof(text), "Unknown state %d", m_iMineState);
		EntityText(line++, text, 0);
	}
	return line;
}

CBasePlayer* CBounceBomb::HasPhysicsAttacker(float window)
{
	// The window includes its end: with 0.5, a mine last handled at 10.0 still names its player at
	// 10.5 and returns null after that. The time is stamped at pickup and at drop, not while the
	// mine is carried.
	return Now() - m_flLastPhysicsInfluenceTime <= window ? m_hPhysicsAttacker.Get() : nullptr;
}

// --- pieces -----------------------------------------------------------------------------------------

void CBounceBomb::SetHooksPose(float value)
{
	if (m_iAllHooks >= 0)
		SetPoseParameter(m_iAllHooks, value);
	if (GetStudioHeader())
		StudioFrameAdvance();
}

void CBounceBomb::FadeWarning(float seconds)
{
	// The patch goes on playing at zero volume, so Wake can bring it back by raising the volume
	// alone.
	if (m_pWarnSound)
		CSoundEnvelopeController::GetController().ChangeVolume(m_pWarnSound, 0.0f, seconds);
}

void CBounceBomb::DestroyConstraint()
{
	// Clearing the pointer matters as much as freeing the joint: VPhysicsTakeDamage and
	// SearchThink take a non-null m_pConstraint to mean that the mine is gripping. A second call
	// does nothing.
	if (m_pConstraint && physenv)
		physenv->DestroyConstraint(m_pConstraint);
	m_pConstraint = nullptr;
}

void CBounceBomb::EnableTouchReports()
{
	if (IPhysicsObject* physics = VPhysicsGetObject())
		physics->SetCallbackFlags(physics->GetCallbackFlags() | kCallbackTouchReports);
}

bool CBounceBomb::IsFriend(CBaseEntity* entity)
{
	// The listed classes are friends of a mine set by the map, and placing by the player turns the
	// answer round. A metropolice unit is a friend at first and a foe once m_bPlacedByPlayer is
	// set; a class not listed goes the other way.
	const int classType = entity->Classify();
	const bool friendly = classType == CLASS_NONE || classType == CLASS_COMBINE || classType == CLASS_METROPOLICE ||
						  classType == CLASS_MILITARY || classType == CLASS_SCANNER;
	return m_bPlacedByPlayer ? !friendly : friendly;
}

void CBounceBomb::UpdateLight(bool on, int r, int g, int b, int a)
{
	// A change of colour is a new sprite: the old one is always removed first, so the mine never
	// carries two lights.
	if (CSprite* old = m_hSprite.Get())
		UTIL_Remove(old);
	m_hSprite = nullptr;
	if (on)
	{
		Vector up;
		AnglesToVectors(GetAbsAngles(), nullptr, nullptr, &up);
		// The light sits 10 units along the mine's own up axis, not the world's, and the parenting
		// below keeps it there as the mine tumbles.
		CSprite* sprite = CSprite::SpriteCreate(kBounceBombGlowSprite, GetAbsOrigin() + up * kLightHeight, false);
		if (sprite)
		{
			sprite->SetParent(this);
			sprite->SetTransparency(kBounceBombRenderModeAdditive, r, g, b, a, 0);
			sprite->SetScale(0.35f);
			m_hSprite = sprite;
		}
	}
	// The colour is kept only if a sprite really exists; OnRestore rebuilds the light from it
	// after a level change.
	if (m_hSprite.Get())
		m_LastSpriteColor = color32{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
									static_cast<uint8_t>(a)};
	else
		m_LastSpriteColor = color32{0, 0, 0, 0};
}

void CBounceBomb::Wake(bool awake)
{
	CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
	if (!m_pWarnSound)
	{
		CReliableBroadcastRecipientFilter filter;
		m_pWarnSound = controller.CreatePatch(filter, entindex(), kWarnLoop);
		if (m_pWarnSound)
			controller.Play(m_pWarnSound, 1.0f, 100.0f);
	}
	if (awake)
	{
		// Only a foe is announced by sound; a friend gets the green light in silence.
		// m_bFoeNearest must be up to date by now, which is why SearchThink calls FindNearestNPC
		// before Wake.
		if (m_bFoeNearest)
		{
			EmitSound("NPC_CombineMine.TurnOn");
			if (m_pWarnSound)
				controller.ChangeVolume(m_pWarnSound, 1.0f, 0.1f);
		}
		if (m_bFoeNearest)
			UpdateLight(true, 255, 0, 0, kLightBrightness);
		else
			UpdateLight(true, 0, 255, 0, kLightBrightness);
	}
	else
	{
		// Matches TurnOn: the sound is played only if the last one seen nearest was a foe.
		if (m_bFoeNearest)
			EmitSound("NPC_CombineMine.TurnOff");
		m_hNearestNPC = nullptr;
		FadeWarning(0.1f);
		UpdateLight(false, 0, 0, 0, 0);
	}
	m_bAwake = awake;
}

void CBounceBomb::OpenHooks(bool silent)
{
	// Only the sound, the grip flag and the pose change here. The joint itself lasts until
	// DestroyConstraint, which the captive and triggered states call right after this.
	if (!silent)
		EmitSound("NPC_CombineMine.OpenHooks");
	if (IPhysicsObject* physics = VPhysicsGetObject())
		physics->SetGameFlags(physics->GetGameFlags() & ~kGameFlagGripping);
	SetHooksPose(kHooksOpen);
}

void CBounceBomb::CloseHooks()
{
	if (!m_bLockSilently)
		EmitSound("NPC_CombineMine.CloseHooks");
	if (IPhysicsObject* physics = VPhysicsGetObject())
		physics->SetGameFlags(physics->GetGameFlags() | kGameFlagGripping);
	// Silence is good for one lock; after it, each closing of the hooks is heard.
	m_bLockSilently = false;
	SetHooksPose(0.0f);
	// A successful grip gives the mine its full count of flips for the next time it is torn loose.
	m_iFlipAttempts = 0;
}

void CBounceBomb::Flip(const Vector& force, const Vector& torque)
{
	// Six flips are made and the seventh call stops the thinking, so a mine in a hopeless spot
	// does not hop for ever. Being picked up or punted by the cannon resets the count and, for a
	// mine still deploying, starts SettleThink again.
	if (m_iFlipAttempts >= kMaxFlips)
	{
		// It lies where it is.
		SetThink(nullptr);
		return;
	}
	EmitSound("NPC_CombineMine.FlipOver");
	if (IPhysicsObject* physics = VPhysicsGetObject())
	{
		physics->ApplyForceCenter(force);
		physics->ApplyTorqueCenter(torque);
	}
	++m_iFlipAttempts;
}

bool CBounceBomb::IsValidLocation()
{
	// More than a test: when it returns false it has already called Flip to push the mine away, so
	// the caller only has to wait for it to come to rest. A mine spot hint within 180 units is
	// looked for first and pushes harder; other mines are checked only if there is none.
	const Vector origin = GetAbsOrigin();
	CBaseEntity* avoid = nullptr;
	float pushSpeed = 0.0f;
	CHintCriteria criteria;
	criteria.SetHintType(kHintMineSpot);
	criteria.SetFlags(bits_HINT_NODE_NEAREST);
	criteria.AddIncludePosition(origin, 180.0f);
	if (CAI_Hint* hint = CAI_HintManager::FindHint(origin, criteria))
	{
		avoid = hint;
		pushSpeed = 120.0f;
	}
	else
	{
		for (CBaseEntity* other = gEntList.FirstEnt(); other; other = gEntList.NextEnt(other))
		{
			// 676 is 26 squared, so a mine 20 units away (400) is too close and one 30 units away
			// (900) is not.
			if (other != this && other->m_iClassname == m_iClassname &&
				(other->GetAbsOrigin() - origin).LengthSqr() < 676.0f)
			{
				avoid = other;
				pushSpeed = 60.0f;
				break;
			}
		}
		if (!avoid)
			return true;
	}
	IPhysicsObject* physics = VPhysicsGetObject();
	const float mass = physics ? physics->GetMass() : 1.0f;
	Vector away = origin - avoid->GetAbsOrigin();
	away.z = 0.0f;
	NormalizeVector(away);
	// The push is scaled by mass because the impulse is divided by it again: heavy or light, the
	// mine gains 200 upward and 60 or 120 sideways. With a mass of 30 that is 6000 up and 1800 or
	// 3600 sideways.
	Flip(Vector(0.0f, 0.0f, 200.0f * mass) + away * mass * pushSpeed, Vector(100.0f, 0.0f, 0.0f));
	return false;
}

float CBounceBomb::FindNearestNPC()
{
	// Starting just over 245 squared (60025) lets someone at exactly 245 units count, while an
	// empty search returns about 245.002, which SearchThink sees as beyond the wake radius.
	float bestSq = kSearchStartSq;
	m_hNearestNPC = nullptr;
	const Vector origin = GetAbsOrigin();
	auto consider = [&](CBaseEntity* candidate)
	{
		// Anyone whose eyes are below the mine is passed over, such as someone on a lower floor.
		if (candidate->EyePosition().z < origin.z)
			return;
		const float distanceSq = (candidate->GetAbsOrigin() - origin).LengthSqr();
		// The distance is compared first, so the sight trace is spent only on a candidate that
		// would win. On a tie the earlier one stays, and the player is considered last.
		if (distanceSq < bestSq && FVisible(candidate, kSightMask))
		{
			bestSq = distanceSq;
			m_hNearestNPC = candidate;
		}
	};
	for (CAI_BaseNPC* npc : CAI_BaseNPC::AllNPCs())
	{
		if (!npc || npc->GetLifeState() != 0 || npc->Classify() == CLASS_BULLSEYE ||
			npc->ClassMatches("npc_turret_floor") || npc->ClassMatches("npc_turret_ground"))
			continue;
		consider(npc);
	}
	CBasePlayer* player = UTIL_GetLocalPlayer();
	if (player && !(player->GetFlags() & kNotATarget))
		consider(player);

	// The light is remade only when the nearest changes between friend and foe, not on each
	// search. With nobody found m_bFoeNearest keeps its value, and Wake(false) uses it to choose
	// whether to play TurnOff.
	if (CBaseEntity* nearest = m_hNearestNPC.Get())
	{
		const bool foe = !IsFriend(nearest);
		if (foe && !m_bFoeNearest)
		{
			UpdateLight(true, 255, 0, 0, kLightBrightness);
			m_bFoeNearest = true;
		}
		else if (!foe && m_bFoeNearest)
		{
			UpdateLight(true, 0, 255, 0, kLightBrightness);
			m_bFoeNearest = false;
		}
	}
	return std::sqrt(bestSq);
}

float CBounceBomb::JumpImpulse(float mass, float height, float gravity)
{
	// No gravity, no fall to beat: the jump has nothing to push with.
	if (gravity <= 0.0f)
		return 0.0f;
	// The root is the time to fall from that height, and gravity times it is the speed needed to
	// reach it. For a height of 200 under gravity 600: sqrt(200 / 300) is about 0.816 s, giving
	// about 490 units per second, times the mass.
	return mass * gravity * std::sqrt(height / (0.5f * gravity));
}

// --- states -----------------------------------------------------------------------------------------

void CBounceBomb::SetMineState(int state)
{
	// The usual way is deploy, armed, triggered: SettleThink finds a place and grips, SearchThink
	// waits for a foe, BounceThink jumps and ExplodeTouch ends it. The cannon leads aside: an
	// armed mine held long enough turns captive, one set down deploys again, and one shot away is
	// launched. Each case sets the think it needs, so callers return right after a change of state
	// rather than touch the think time again.
	m_iMineState = state;
	switch (state)
	{
	case MINE_STATE_DORMANT:
		FadeWarning(0.1f);
		UpdateLight(false, 0, 0, 0, 0);
		SetThink(nullptr);
		break;
	case MINE_STATE_DEPLOY:
		OpenHooks(true);
		UpdateLight(true, 0, 0, 255, kLightBrightness);
		SetThink(&CBounceBomb::SettleThink);
		SetNextThink(Now() + 0.1f);
		// A mine looking for its place must not explode on the ground it lands on, so a touch
		// function left from an earlier state is cleared.
		SetTouch(nullptr);
		break;
	case MINE_STATE_CAPTIVE:
		FadeWarning(0.2f);
		EnableTouchReports();
		OpenHooks(false);
		DestroyConstraint();
		UpdateLight(true, 0, 0, 255, kLightBrightness);
		SetThink(&CBounceBomb::CaptiveThink);
		SetNextThink(Now() + 0.1f);
		SetTouch(nullptr);
		break;
	case MINE_STATE_ARMED:
		// Armed starts dark; Wake lights it when somebody comes within range.
		UpdateLight(false, 0, 0, 0, 0);
		SetThink(&CBounceBomb::SearchThink);
		SetNextThink(Now() + 0.1f);
		break;
	case MINE_STATE_TRIGGERED:
	{
		OpenHooks(false);
		// The joint has to go before the push below, or it would still tie the mine to the ground.
		DestroyConstraint();
		CSoundEnt::InsertSound(SOUND_DANGER, GetAbsOrigin(), 300, 1.0f, this);
		FadeWarning(0.2f);
		SetTouch(&CBounceBomb::ExplodeTouch);
		EnableTouchReports();
		if (IPhysicsObject* physics = VPhysicsGetObject())
		{
			physics->Wake();
			const float forceX = 350.0f * EngineRandomFloat(-1.0f, 1.0f);
			const float forceY = 350.0f * EngineRandomFloat(-1.0f, 1.0f);
			physics->ApplyForceCenter(Vector(forceX, forceY, 525.0f));
			const float torqueX = 10.0f + EngineRandomFloat(0.0f, 20.0f);
			const float torqueY = 10.0f + EngineRandomFloat(0.0f, 20.0f);
			physics->ApplyTorqueCenter(Vector(torqueX, torqueY, 0.0f));
		}
		// The mine is still at the ground when it is triggered, and the real jump comes only at
		// 0.5 s. For the first second ExplodeTouch therefore ignores everything but combat
		// characters.
		m_flIgnoreWorldTime = Now() + 1.0f;
		UpdateLight(true, 255, 0, 0, kLightBrightness);
		SetThink(&CBounceBomb::BounceThink);
		SetNextThink(Now() + 0.5f);
		break;
	}
	case MINE_STATE_LAUNCHED:
		UpdateLight(true, 255, 0, 0, kLightBrightness);
		// No think is left to run: a launched mine goes off only by touch.
		SetThink(nullptr);
		SetNextThink(Now() + 0.5f);
		SetTouch(&CBounceBomb::ExplodeTouch);
		EnableTouchReports();
		break;
	default:
		DevMsg("**Unknown Mine State: %d\n", state);
		break;
	}
}

void CBounceBomb::SettleThink()
{
	// Set first, so that each early return below tries again in 0.05 s; arming the mine at the end
	// replaces this time.
	SetNextThink(Now() + 0.05f);
	if (GetMoveParent())
		return;
	IPhysicsObject* physics = VPhysicsGetObject();
	if (!physics)
	{
		CreateVPhysics();
		physics = VPhysicsGetObject();
		if (!physics)
		{
			Msg("**** Can't create vphysics for combine_mine!\n");
			UTIL_Remove(this);
			return;
		}
		// A new body is woken so that it falls first; the test below takes a sleeping body to mean
		// that the mine has settled.
		physics->Wake();
	}
	// A disarmed, moving or held mine keeps polling here without gripping. After a flip this is
	// also what makes it wait until it lies still.
	if (m_bDisarmed || !physics->IsAsleep() || (physics->GetGameFlags() & kGameFlagHeld))
		return;

	TraceResult trace;
	const Vector origin = GetAbsOrigin();
	UTIL_TraceLine(origin, origin - Vector(0.0f, 0.0f, 1024.0f), HITS_SHOT, this, 0, &trace);
	if (trace.fraction != 1.0f)
	{
		CBaseEntity* below = TraceHitEntity(trace);
		IPhysicsObject* belowPhysics = below ? below->VPhysicsGetObject() : nullptr;
		// Something light enough to move, or that can be damaged, is no ground to grip: the mine
		// throws itself off in a random direction and tries again where it lands.
		const bool lightProp = belowPhysics && belowPhysics->GetMass() <= kMaxLightMass;
		if (lightProp || (below && below->m_takedamage == DAMAGEABLE_YES))
		{
			const float x = EngineRandomFloat(-1000.0f, 1000.0f);
			const float y = EngineRandomFloat(-1000.0f, 1000.0f);
			Flip(Vector(x, y, 2500.0f), Vector(160.0f, 0.0f, 160.0f));
			return;
		}
		Vector up;
		AnglesToVectors(GetAbsAngles(), nullptr, nullptr, &up);
		// up.z is the cosine of the tilt, so 0.8 allows about 37 degrees. A mine tilted by 30
		// (0.87) may grip, one at 45 (0.71) or upside down is flipped.
		if (up.z <= 0.8f)
		{
			Flip(Vector(0.0f, 0.0f, 2500.0f), Vector(60.0f, 0.0f, 0.0f));
			return;
		}
	}
	if (!IsValidLocation())
		return;
	if (physenv)
	{
		// Without a physics object of its own the world holds the other end where it is.
		constraint_ballsocketparams_t hooks;
		hooks.constraintPosition[0] = origin;
		if (g_PhysWorldObject)
			g_PhysWorldObject->WorldToLocal(&hooks.constraintPosition[0], origin);
		// Each end of the joint is given in the local space of its own object, though both name
		// the same point, the mine's origin.
		physics->WorldToLocal(&hooks.constraintPosition[1], origin);
		hooks.constraint.strength = 1.0f;
		hooks.constraint.forceLimit = kHookStrength;
		hooks.constraint.torqueLimit = kHookStrength;
		m_pConstraint = physenv->CreateBallsocketConstraint(g_PhysWorldObject, physics, nullptr, hooks);
		if (m_pConstraint)
			m_pConstraint->SetGameData(this);
	}
	CloseHooks();
	SetMineState(MINE_STATE_ARMED);
}

void CBounceBomb::SearchThink()
{
	// With no client who could see this place, the mine neither animates nor searches, and looks
	// again only every half second.
	if (!UTIL_FindClientInPVS(edict()))
	{

		SetNextThink(Now() + 0.5f);
		return;
	}
	SetNextThink(Now() + 0.1f);
	if (GetStudioHeader())
		StudioFrameAdvance();

	IPhysicsObject* physics = VPhysicsGetObject();
	if (physics && !physics->IsMotionEnabled() && m_flMotionEnableTime > Now())
		physics->EnableMotion(true);

	// A gripping mine must be held for a full second to come loose: grabbed at 20.0, it turns
	// captive at the first search from 21.0 on. This comes before the search, so a mine just
	// pulled up does not trigger in the same think.
	if (m_pConstraint && Now() - m_flTimeGrabbed >= 1.0f)
	{
		m_OnPulledUp.FireOutput(this, this);
		SetMineState(MINE_STATE_CAPTIVE);
		return;
	}

	const float distance = FindNearestNPC();
	// A foe at 150 units wakes the mine with a red light and sound, and at 90 sets it off. A
	// friend at 90 only gets the green light.
	if (distance <= kWakeRadius)
	{
		if (!m_bAwake)
			Wake(true);
		CBaseEntity* nearest = m_hNearestNPC.Get();
		if (distance <= kTriggerRadius && nearest && !IsFriend(nearest))
		{
			if (m_bBounce)
				SetMineState(MINE_STATE_TRIGGERED);
			else
			{
				SetThink(&CBounceBomb::ExplodeThink);
				SetNextThink(Now() + m_flExplosionDelay);
			}
		}
	}
	else if (m_bAwake)
		Wake(false);
}

void CBounceBomb::BounceThink()
{
	// The jump is made once; after it only a touch can set the mine off.
	SetThink(nullptr);
	IPhysicsObject* physics = VPhysicsGetObject();
	if (!physics)
		return;
	const Vector origin = GetAbsOrigin();
	TraceResult trace;
	UTIL_TraceLine(origin, origin + Vector(0.0f, 0.0f, 200.0f), HITS_SHOT, this, kCollisionGroupInteractive, &trace);
	float height;
	CBaseEntity* above = TraceHitEntity(trace);
	// Under something with physics the mine jumps with full force to strike it. Otherwise it stops
	// 24 units short of what the trace met: a ceiling 100 above gives 76, open air 176, and one 20
	// above would give -4, so 0.1 is the least.
	if (trace.fraction != 1.0f && above && above->VPhysicsGetObject())
		height = 200.0f;
	else
		height = std::max(trace.endpos.z - origin.z - 24.0f, 0.1f);

	Vector up;
	AnglesToVectors(GetAbsAngles(), nullptr, nullptr, &up);
	physics->Wake();
	// The push follows the mine's own up axis, so a mine on a slope jumps off at an angle.
	physics->ApplyForceCenter(up * JumpImpulse(physics->GetMass(), height, Gravity()));
	const float torqueX = EngineRandomFloat(5.0f, 25.0f);
	const float torqueY = EngineRandomFloat(5.0f, 25.0f);
	physics->ApplyTorqueCenter(Vector(torqueX, torqueY, 0.0f));
	// Part of the target's own motion is added, so the jump carries the way a running foe is
	// going.
	if (CBaseEntity* nearest = m_hNearestNPC.Get())
		physics->ApplyForceCenter(nearest->GetSmoothedVelocity() * 10.0f);
	EmitSound("NPC_CombineMine.Hop");
}

void CBounceBomb::CaptiveThink()
{
	SetNextThink(Now() + 0.05f);
	// The hooks open and close while the mine is captive: the absolute sine runs from 0 to 1 and
	// back about every 0.79 s, moving the pose between 0 and 64.
	if (m_iAllHooks >= 0)
		SetPoseParameter(m_iAllHooks, std::fabs(std::sin(4.0f * Now())) * kHooksOpen);
}

void CBounceBomb::ExplodeTouch(CBaseEntity* other)
{
	// In the cannon's hold, touches do not count, and neither do trigger volumes or debris at any
	// time.
	if (m_bHeldByPhysgun || (other->GetSolidFlags() & SOLIDF_TRIGGER) ||
		other->GetCollisionGroup() == kBounceBombCollisionGroupDebris)
		return;
	if (Now() < m_flIgnoreWorldTime && !other->GetCombatCharacter())
		return;
	ExplodeThink();
}

void CBounceBomb::ExplodeThink()
{
	// UTIL_Remove only marks the mine, so another touch can still arrive in the same frame;
	// without this test it would explode twice.
	if (IsMarkedForDeletion())
		return;
	// The mine is made non-solid and immune before the blast is created, so its own explosion
	// finds nothing here to hit.
	SetSolid(SHAPE_NONE);
	m_takedamage = DAMAGEABLE_NO;
	UpdateLight(false, 0, 0, 0, 0);
	if (m_pWarnSound)
	{
		CSoundEnvelopeController::GetController().DestroyPatch(m_pWarnSound);
		m_pWarnSound = nullptr;
	}
	// A player who handled the mine within the last half second is credited with the blast;
	// otherwise the mine is its own owner.
	CBaseEntity* owner = HasPhysicsAttacker(0.5f);
	ExplosionCreateByOptions(GetAbsOrigin(), GetAbsAngles(), owner ? owner : static_cast<CBaseEntity*>(this), 150,
							 125, true);
	UTIL_Remove(this);
}

void CBounceBomb::InputDisarm(InputData&)
{
	// Works only on a gripping mine that is not the player's; in other states the input is
	// ignored.
	if (m_bPlacedByPlayer || m_iMineState != MINE_STATE_ARMED)
		return;
	DestroyConstraint();
	// Keeps SettleThink from gripping again; the cannon clears it when it takes or punts the mine.
	m_bDisarmed = true;
	EmitSound("NPC_CombineMine.OpenHooks");
	if (IPhysicsObject* physics = VPhysicsGetObject())
		physics->SetGameFlags(physics->GetGameFlags() & ~kGameFlagGripping);
	SetHooksPose(kHooksOpen);
	// The state is written directly, and the lines around it do the work of the dormant case in
	// SetMineState; a change there has to be made here as well.
	m_iMineState = MINE_STATE_DORMANT;
	FadeWarning(0.1f);
	UpdateLight(false, 0, 0, 0, 0);
	SetThink(nullptr);
}

// --- the cannon -------------------------------------------------------------------------------------

void CBounceBomb::OnPhysGunPickup(CBasePlayer* player, int reason)
{
	m_hPhysicsAttacker = player;
	m_flLastPhysicsInfluenceTime = Now();
	m_iFlipAttempts = 0;
	if (reason == kPickupPunted)
	{
		m_bHeldByPhysgun = false;
		if (m_iMineState == MINE_STATE_ARMED)
		{
			if (IPhysicsObject* physics = VPhysicsGetObject())
				physics->EnableMotion(false);
			m_flMotionEnableTime = Now() + 0.1f;
		}
		else if (m_iMineState != MINE_STATE_TRIGGERED)
		{
			// Punting a loose mine makes it the player's, which turns friend and foe round. It
			// then looks for a new place, with touch off so that it does not explode on landing.
			m_bDisarmed = false;
			m_bPlacedByPlayer = true;
			SetTouch(nullptr);
			SetThink(&CBounceBomb::SettleThink);
			SetNextThink(Now() + 0.1f);
			m_flIgnoreWorldTime = Now() + 0.1f;
		}
		return;
	}
	if (m_iMineState == MINE_STATE_ARMED)
	{
		// Yellow marks a mine being pulled. The state stays armed; m_flTimeGrabbed starts the
		// second that SearchThink counts before it lets go.
		UpdateLight(true, 255, 255, 0, kLightBrightness);
		m_bHeldByPhysgun = true;
		m_flTimeGrabbed = Now();
		return;
	}
	m_bHeldByPhysgun = true;
	// A triggered mine keeps its state in the cannon's hold, and its jump still comes; any other
	// goes back to deploying, where SettleThink waits until it is let go.
	if (m_iMineState != MINE_STATE_TRIGGERED)
	{
		m_bDisarmed = false;
		SetMineState(MINE_STATE_DEPLOY);
	}
}

void CBounceBomb::OnPhysGunDrop(CBasePlayer* player, int reason)
{
	m_hPhysicsAttacker = player;
	m_flLastPhysicsInfluenceTime = Now();
	// Ends the count of the pull, so a mine let go too early starts from nothing at the next grab.
	m_flTimeGrabbed = FLT_MAX;
	m_bHeldByPhysgun = false;
	if (m_iMineState == MINE_STATE_ARMED)
	{
		// Let go before it came loose, the mine is still gripping. Putting it to sleep removes the
		// yellow light, and the next search wakes it with the right colour if somebody is near.
		Wake(false);
		return;
	}
	if (reason == kDropPlaced)
	{
		// Set before deploying, so that once the mine is armed again its search already treats the
		// player as a friend.
		m_bPlacedByPlayer = true;
		SetMineState(MINE_STATE_DEPLOY);
	}
	else if (reason == kDropLaunched)
		SetMineState(MINE_STATE_LAUNCHED);
}
