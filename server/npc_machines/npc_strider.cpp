// The strider's body: its data, spawn and inputs, the console variables of the
// whole class, its relationships and senses, the height model (ideal height,
// crouch, stand, crouch walk), the turning gestures and the line-of-fire
// search that picks the height the guns can shoot from.
#include "server/npc_machines/npc_strider.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/debug_overlay.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_senses.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/entity/collisionproperty.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_clock.h"
#include "server/entry/server_game.h"
#include "server/physics/props_break.h"
#include "platform/quenlib/qstrings.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/npc/npc_bullseye.h"
#include "server/physics/physics_bone_follower.h"
#include "server/player/kr2_classes.h"
#include "server/player/player.h"
#include "shared/animation/activities.h"
#include "shared/gameplay/ammodef.h"
#include "shared/physics/contents.h"

// Starting health, cut to a whole number in Spawn. The maximum is a separate fixed 500, so at the
// default a fresh strider stands at 350 of 500.
ConVar sk_strider_health("sk_strider_health", "350");
ConVar npc_strider_height_adj("npc_strider_height_adj", "0");
ConVar strider_immolate("strider_immolate", "0");
ConVar strider_eyepositions("strider_eyepositions", "0");
ConVar strider_show_focus("strider_show_focus", "0");
ConVar strider_distributed_fire("strider_distributed_fire", "1");
ConVar strider_show_cannonlos("strider_show_cannonlos", "0");
ConVar strider_show_weapon_los_z("strider_show_weapon_los_z", "0");
ConVar strider_show_weapon_los_condition("strider_show_weapon_los_condition", "0");
ConVar strider_idle_test("strider_idle_test", "0");
ConVar strider_always_use_procedural_height("strider_always_use_procedural_height", "0");
// Any value above 0.1 replaces the target height, both in OverrideNavigatorMove and at the end of
// UpdateHeightForLineOfFire. It still goes through the clamp.
ConVar strider_test_height("strider_test_height", "0");
ConVar strider_pct_height_no_crouch_move("strider_pct_height_no_crouch_move", "90");
// The peek and free pass settings from here on are copied into m_PlayerFreePass by
// PostInitializeNPC, so a change at runtime reaches only striders initialized afterwards.
ConVar strider_peek_time("strider_peek_time", "0.75");
ConVar strider_peek_time_after_damage("strider_peek_time_after_damage", "4.0");
ConVar strider_peek_eye_dist("strider_peek_eye_dist", "1.75");
ConVar strider_peek_eye_dist_z("strider_peek_eye_dist_z", "4.0");
ConVar strider_free_pass_start_time("strider_free_pass_start_time", "3");
ConVar strider_free_pass_cover_dist("strider_free_pass_cover_dist", "120");
ConVar strider_free_pass_duration("strider_free_pass_duration", "2");
ConVar strider_free_pass_refill_rate("strider_free_pass_refill_rate", "0.5");
ConVar strider_free_pass_move_tolerance("strider_free_pass_move_tolerance", "320");
ConVar strider_free_knowledge("strider_free_knowledge", "0.5");

namespace
{
constexpr const char* kStriderModel = "models/combine_strider.mdl";
constexpr const char* kNeckBone = "combine_strider.neck_bone";
constexpr unsigned int kGroundMask = 0x2400b;
constexpr const char* kSounds[] = {
	"NPC_Strider.Charge", "NPC_Strider.RagdollDetach", "NPC_Strider.Whoosh", "NPC_Strider.Creak",
	"NPC_Strider.Alert",  "NPC_Strider.Pain",		   "NPC_Strider.Death", "NPC_Strider.FireMinigun",
	"NPC_Strider.Shoot",  "NPC_Strider.OpenHatch",	 "NPC_Strider.Footstep", "NPC_Strider.Skewer",
};
constexpr const char* kMaterials[] = {
	"effects/water_highlight", "sprites/bluelaser1",	"effects/blueblacklargebeam", "effects/strider_pinch_dudv",
	"effects/blueblackflash",  "effects/strider_bulge_dudv", "effects/strider_muzzle",
};
// Bones that get a physics follower. CreateVPhysics takes the count from the array's size, so an
// entry can be added or dropped here without touching other code.
const char* const kBoneFollowers[] = {
	"Combine_Strider.Body_Bone",	  "Combine_Strider.Leg_Left_Bone1", "Combine_Strider.Leg_Right_Bone1",
	"Combine_Strider.Leg_Hind_Bone1", "Combine_Strider.Leg_Left_Bone",	"Combine_Strider.Leg_Right_Bone",
	"Combine_Strider.Leg_Hind_Bone",
};

// The overlay interface may be null, in which case nothing is drawn. Callers need no check of
// their own.
void DrawLine(const Vector& from, const Vector& to, int r, int g, int b, float duration)
{
	if (debugoverlay)
		debugoverlay->OverlayLine(&from.x, &to.x, r, g, b, false, duration);
}

// The pose's clamps, and the one place a height comes back to a float.
float ClampHeight(float height) { return std::max(CNPC_Strider::kMinHeight, std::min(CNPC_Strider::kMaxHeight, height)); }

// Accepts a value only if it already has the float type and converts nothing. On any other type
// *value is left as it was, and each caller picks its own fallback.
bool FloatArgument(const InputData& data, float* value)
{
	if (data.value.FieldType() == FIELD_FLOAT)
	{
		*value = data.value.Float();
		return true;
	}
	return false;
}
} // namespace

// The gun geometry below is shared by all striders and measured once, by MeasureSharedAttachments.
// Zero in this offset means "not measured yet", which is what Activate tests.
float CNPC_Strider::s_cannonHeightOffset = 0.0f;
// Vertical distance from the origin to the minigun's base. EyePosition, the view offset and the
// minigun's line-of-fire test all add it, so they agree on where the eye is.
float CNPC_Strider::s_eyeHeightOffset = 0.0f;
// Muzzle positions in the strider's own axes: x forward, y left, z up. WeaponLOSCondition turns
// them toward a target to predict where a gun would be after the body has turned.
Vector CNPC_Strider::s_bigGunLocal;
Vector CNPC_Strider::s_minigunLocal;
float CNPC_Strider::s_walkHalfWidth = 0.0f;

// The pose, attachment and bone follower members are not listed, because they depend on the loaded
// model or on live entities. OnRestore builds them again after a load.
DATA_BEGIN(CNPC_Strider)
DATA_EMBEDDED(m_EnemyUpdatedTimer)
DATA_EMBEDDED_PTR(m_pMinigun)
DATA_FIELD(m_miniGunAmmo, FIELD_INTEGER)
DATA_FIELD(m_nextShootTime, FIELD_TIME)
DATA_FIELD(m_nextStompTime, FIELD_TIME)
DATA_FIELD(m_ragdollTime, FIELD_TIME)
DATA_FIELD(m_miniGunShootDuration, FIELD_FLOAT)
DATA_FIELD(m_aimYaw, FIELD_FLOAT)
DATA_FIELD(m_aimPitch, FIELD_FLOAT)
DATA_FIELD(m_blastHit, FIELD_VECTOR)
DATA_FIELD(m_blastNormal, FIELD_VECTOR)
DATA_FIELD(m_vecHitPos, FIELD_POSITION_VECTOR)
DATA_ARRAY(m_vecIKTarget, FIELD_POSITION_VECTOR, 6)
DATA_EMBEDDED(m_PlayerFreePass)
DATA_EMBEDDED(m_PostureAnimationTimer)
DATA_FIELD(m_hRagdoll, FIELD_EHANDLE)
DATA_FIELD(m_hCannonTarget, FIELD_EHANDLE)
DATA_EMBEDDED(m_AttemptCannonLOSTimer)
DATA_EMBEDDED(m_LowZCorrectionTimer)
DATA_FIELD(m_BodyTargetBone, FIELD_INTEGER)
DATA_FIELD(m_iVisibleEnemies, FIELD_INTEGER)
DATA_FIELD(m_flTargetAcquiredTime, FIELD_FLOAT)
DATA_FIELD(m_bCrouchLocked, FIELD_BOOLEAN)
DATA_FIELD(m_bNoCrouchWalk, FIELD_BOOLEAN)
DATA_KEYFIELD(m_bDisableBoneFollowers, FIELD_BOOLEAN, "disablephysics")
DATA_FIELD(m_idealHeight, FIELD_FLOAT)
DATA_FIELD(m_HeightVelocity, FIELD_FLOAT)
DATA_FIELD(m_prevYaw, FIELD_FLOAT)
DATA_FIELD(m_doTurn, FIELD_FLOAT)
DATA_FIELD(m_doLeft, FIELD_FLOAT)
DATA_FIELD(m_doRight, FIELD_FLOAT)
DATA_FIELD(m_flNextTurnAct, FIELD_TIME)
DATA_FIELD(m_strTrackName, FIELD_STRING)
DATA_FIELD(m_hFocus, FIELD_EHANDLE)
DATA_FIELD(m_hSmoke, FIELD_EHANDLE)
DATA_INPUTFUNC(FIELD_FLOAT, "SetMinigunTime", InputSetMinigunTime)
DATA_INPUTFUNC(FIELD_STRING, "SetMinigunTarget", InputSetMinigunTarget)
DATA_INPUTFUNC(FIELD_STRING, "SetCannonTarget", InputSetCannonTarget)
DATA_INPUTFUNC(FIELD_STRING, "FlickRagdoll", InputFlickRagdoll)
DATA_INPUTFUNC(FIELD_VOID, "Crouch", InputCrouch)
DATA_INPUTFUNC(FIELD_VOID, "Stand", InputStand)
DATA_INPUTFUNC(FIELD_FLOAT, "SetHeight", InputSetHeight)
DATA_INPUTFUNC(FIELD_STRING, "SetTargetPath", InputSetTargetPath)
DATA_INPUTFUNC(FIELD_STRING, "ClearTargetPath", InputClearTargetPath)
DATA_INPUTFUNC(FIELD_VOID, "DisableCrouchWalk", InputDisableCrouchWalk)
DATA_INPUTFUNC(FIELD_VOID, "EnableCrouchWalk", InputEnableCrouchWalk)
DATA_THINKFUNC(CarriedThink)
DATA_THINKFUNC(CannonHitThink)
DATA_END()

EXTERN_SEND_TABLE(DT_AI_BaseNPC);

// The feet and the cannon's impact go as plain vectors: the clients place the legs with them.
#define STRIDER_IK_TARGET(i)                                                                                           \
	SendPropVector("m_vecIKTarget[" #i "]",                                                                            \
				   static_cast<int>(offsetof(CNPC_Strider, m_vecIKTarget) + (i) * sizeof(Vector)),                    \
				   static_cast<int>(sizeof(Vector)), -1, PROPF_COORD, 0.0f, HIGH_DEFAULT)

QV_SERVER_CLASS_IMPL_UNDECLARED(CNPC_Strider, DT_NPC_Strider)
SEND_TABLE_BEGIN(CNPC_Strider, DT_NPC_Strider)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_AI_BaseNPC)),
	SendPropVector(SEND_MEMBER(m_vecHitPos), -1, PROPF_COORD, 0.0f, HIGH_DEFAULT), STRIDER_IK_TARGET(0),
	STRIDER_IK_TARGET(1), STRIDER_IK_TARGET(2), STRIDER_IK_TARGET(3), STRIDER_IK_TARGET(4), STRIDER_IK_TARGET(5),
SEND_TABLE_END()

QV_ENTITY_FACTORY(npc_strider, CNPC_Strider);

// The minigun is owned by the strider: allocated here, before any field is restored, and deleted
// in the destructor.
CNPC_Strider::CNPC_Strider() : m_pMinigun(new CStriderMinigun), m_PlayerFreePass(this)
{
	RegisterClassSchedules();
	// The game clock never reads -1, so these four timers start out in the past rather than at a
	// moment still to come.
	m_EnemyUpdatedTimer.m_next = -1.0f;
	m_AttemptCannonLOSTimer.m_next = -1.0f;
	m_LowZCorrectionTimer.m_next = -1.0f;
	m_PostureAnimationTimer.m_next = -1.0f;
	// The word "null" stands for no track. HasUnstartedTrack treats it the same as an empty name.
	m_strTrackName = AllocPooledString("null");
	m_pMinigun->m_vecAnchor = Vector(FLT_MAX, FLT_MAX, FLT_MAX);
}

CNPC_Strider::~CNPC_Strider() { delete m_pMinigun; }

void CNPC_Strider::Precache()
{
	PrecacheModel(kStriderModel);
	PrecacheBreakPieces(kStriderModel);
	for (const char* sound : kSounds)
		PrecacheScriptSound(sound);
	for (const char* material : kMaterials)
		PrecacheMaterial(material);
	PrecacheModel("sprites/physbeam.vmt");
	UTIL_PrecacheOther("sparktrail");
	BaseClass::Precache();
}

// Sets up the body in a fixed order: assets and model first, then hull and collision, then the
// pose and attachment lookups that need the model, then the lift off the ground, and InitializeNPC
// once all that is in place.
void CNPC_Strider::Spawn()
{
	Precache();
	m_miniGunAmmo = GetAmmoDef()->Index("StriderMinigun");
	m_pMinigun->PrepareForSpawn();
	EnableServerIK();

	SetModel(kStriderModel);
	BaseClass::Spawn();
	AddEFlags(EFLAG_DONTBLOCKLOS);

	SetHullType(HULL_LARGE_CENTERED);
	SetHullSizeNormal();
	SetDefaultEyeOffset();
	// The origin hangs kMaxHeight above the ground, so paths are flown at that level although the
	// legs walk. The type is set again after InitializeNPC so that it holds whatever the base
	// chooses there.
	if (GetNavigator())
		GetNavigator()->SetNavType(NAV_FLY);
	m_flGroundSpeed = 500.0f;
	SetState(NPC_STATE_NONE);
	SetBloodColor(-1);
	SetHealth(static_cast<int>(sk_strider_health.GetFloat()));
	SetMaxHealth(500);
	m_flFieldOfView = 0.0f;

	AddFlag(0x400);
	SetCollisionGroup(26);
	SetSolid(SHAPE_BBOX);
	AddSolidFlags(0x10);
	SetMoveType(MOVETYPE_STEP);
	AddEFlags(0x18000000);
	AddSolidFlags(3);

	CacheModelIndices();
	CapabilitiesAdd(0x041c0004);

	// The ground is found with a 32-unit box and the origin then lifted to standing height. Over a
	// floor at z 100 the box's centre stops at about 116, and the origin ends at 116 + kMaxHeight.
	// With no ground within 1024 units the lift is added to the placed position.
	Vector origin = DropPointToGround(GetLocalOrigin(), Vector(-16, -16, -16), Vector(16, 16, 16), this);
	origin.z += kMaxHeight;
	SetLocalOrigin(origin);

	InitializeNPC();
	// The NPC base takes the spawn health as the maximum; the strider's is fixed.
	SetMaxHealth(500);
	if (GetNavigator())
		GetNavigator()->SetNavType(NAV_FLY);
	AddClassRelationship(CLASS_MISSILE, D_NU, 0);

	m_bCrouchLocked = false;
	m_PostureAnimationTimer.SetInterval(8.0f, 16.0f);
	// Written after the interval is set, so the first crouch or stand need not wait out the 8 to
	// 16 seconds that separate later ones.
	m_PostureAnimationTimer.m_next = -1.0f;
	// No bone yet: until Activate looks it up, BodyTarget falls back to the base class.
	m_BodyTargetBone = -1;

	SpawnFocusBullseye();

	m_EnemyUpdatedTimer.m_next = Now();
	SetDistTooFar(6000.0f);
	if (GetEnemies())
		GetEnemies()->SetFreeKnowledgeDuration(strider_free_knowledge.GetFloat());
}

// Looks up everything that is an index into the current model. It must run again whenever the
// model may have been loaded anew, hence the calls from Spawn, Activate and OnRestore.
void CNPC_Strider::CacheModelIndices()
{
	m_poseBodyHeight = LookupPoseParameter("body_height");
	m_poseYaw = LookupPoseParameter("yaw");
	m_posePitch = LookupPoseParameter("pitch");
	m_poseMinigunYaw = LookupPoseParameter("miniGunYaw");
	m_poseMinigunPitch = LookupPoseParameter("miniGunPitch");
	m_bigGunAttachment = LookupAttachment("BigGun");
	const int walk = SelectHeaviestSequence(ACT_WALK);
	Vector mins, maxs;
	// Without a walk sequence or its box the shared half width keeps its previous value.
	if (walk >= 0 && ExtractBbox(walk, mins, maxs))
		s_walkHalfWidth = (maxs.x - mins.x) * 0.5f;
	// Makes the surrounding bounds follow the hitboxes, which move with the pose, instead of the
	// fixed hull.
	CollisionProp()->SetSurroundingBoundsType(SURROUND_HITBOXES);
}

void CNPC_Strider::Activate()
{
	BaseClass::Activate();
	m_BodyTargetBone = LookupBone(kNeckBone);
	if (m_BodyTargetBone < 0)
		DevMsg("Couldn't find npc_strider bone %s, which is used as target for others\n", kNeckBone);
	CacheModelIndices();
	// The first strider to get here measures for all. If the model has no "biggun" attachment the
	// offset stays zero, and the next strider to activate tries again.
	if (s_cannonHeightOffset == 0.0f)
		MeasureSharedAttachments();
}

void CNPC_Strider::MeasureSharedAttachments()
{
	// The attachments the guns fire from are only known on a posed body: measure them once on a temporary strider.
	auto* probe = static_cast<CNPC_Strider*>(CreateEntityByName("npc_strider"));
	if (!probe)
		return;
	// Must be set before DispatchSpawn: the probe lives for a moment and should not create physics
	// followers.
	probe->m_bDisableBoneFollowers = true;
	DispatchSpawn(probe);
	const int walk = probe->SelectWeightedSequence(ACT_WALK);
	if (walk >= 0)
		probe->SetSequence(walk);
	// Bones cached in the spawn pose would give attachment positions that do not belong to the
	// walk sequence just set.
	probe->InvalidateBoneCache();
	const Vector origin = probe->GetAbsOrigin();
	Vector position;
	QAngle angles;
	if (probe->GetAttachmentByName("biggun", position, angles))
	{
		// Two forms of the same point are kept: the plain height difference for a test straight
		// above the hub, and the local position for a test from the gun's real place beside it.
		s_cannonHeightOffset = position.z - origin.z;
		MatrixInverseTransformPoint(position, probe->EntityToWorldTransform(), s_bigGunLocal);
	}
	if (probe->GetAttachmentByName("minigunbase", position, angles))
		s_eyeHeightOffset = position.z - origin.z;
	if (probe->GetAttachmentByName("minigun", position, angles))
		MatrixInverseTransformPoint(position, probe->EntityToWorldTransform(), s_minigunLocal);
	// The results live in the static members, so the probe has no further use.
	UTIL_Remove(probe);
}

void CNPC_Strider::OnRestore()
{
	BaseClass::OnRestore();
	CacheModelIndices();
	CreateVPhysics();
}

// While a dropship carries it, the strider has no class, so class relationships toward the Combine
// do not apply to it until it is released.
int CNPC_Strider::Classify() { return HangsFromDropship() ? CLASS_NONE : CLASS_COMBINE; }

bool CNPC_Strider::HangsFromDropship()
{
	CBaseEntity* owner = GetOwnerEntity();
	return owner && owner->ClassMatches("npc_combinedropship");
}

// Bone followers are entities of their own and would outlive the strider if they were not
// destroyed before it goes.
void CNPC_Strider::UpdateOnRemove()
{
	DestroyBoneFollowers();
	BaseClass::UpdateOnRemove();
}

void CNPC_Strider::DestroyBoneFollowers()
{
	if (m_pBoneFollowers)
		m_pBoneFollowers->DestroyBoneFollowers();
}

// May be called repeatedly: the manager is created once and filled only while it has no followers,
// so a restore does not double them. It reports success even when followers are disabled.
bool CNPC_Strider::CreateVPhysics()
{
	if (!m_bDisableBoneFollowers)
	{
		if (!m_pBoneFollowers)
			m_pBoneFollowers = std::make_unique<CBoneFollowerManager>();
		if (m_pBoneFollowers->GetNumBoneFollowers() == 0)
			m_pBoneFollowers->InitBoneFollowers(this, static_cast<int>(std::size(kBoneFollowers)), const_cast<const char**>(kBoneFollowers));
	}
	return true;
}

// Acceleration equals the ideal speed, so full speed is reached from rest in about one second
// whatever that speed is. The cast is needed because GetIdealSpeed is not const.
float CNPC_Strider::GetIdealAccel() const { return const_cast<CNPC_Strider*>(this)->GetIdealSpeed(); }

void CNPC_Strider::InitBoneControllers()
{
	// A restore sets the model again after the saved fields are back: the body keeps the height it was saved at.
	const float saved = m_bRestoring ? GetHeight() : kMaxHeight;
	// The height has to be read before this call, which may reset the pose, and written back after
	// it.
	BaseClass::InitBoneControllers();
	ApplyBodyHeight(saved);
	// On a restore the target height comes from the saved fields and must not be replaced with the
	// standing one.
	if (!m_bRestoring)
		m_idealHeight = kMaxHeight;
}

// The flag is up only for the duration of the base restore, so that InitBoneControllers can tell a
// load from a fresh spawn.
int CNPC_Strider::Restore(IRestore& restore)
{
	m_bRestoring = true;
	const int status = BaseClass::Restore(restore);
	m_bRestoring = false;
	return status;
}

// --- heights ---------------------------------------------------------------------------------------------------

float CNPC_Strider::GetHeight()
{
	// The model can be set before CacheModelIndices has run, so the index is looked up on demand.
	// A model without this parameter counts as fully standing.
	if (m_poseBodyHeight < 0)
		m_poseBodyHeight = LookupPoseParameter("body_height");
	return m_poseBodyHeight >= 0 ? GetPoseParameter(m_poseBodyHeight) : kMaxHeight;
}

// The body's hub as opposed to the entity's origin, which does not move when the strider crouches.
// At height 400 the hub is 100 units below the origin. UpdateHeightForLineOfFire uses the same 500
// to turn a hub z back into a height.
Vector CNPC_Strider::GetAdjustedOrigin()
{
	Vector origin = GetAbsOrigin();
	origin.z -= 500.0f - GetHeight();
	return origin;
}

void CNPC_Strider::ApplyBodyHeight(float height)
{
	if (m_poseBodyHeight < 0)
		m_poseBodyHeight = LookupPoseParameter("body_height");
	if (m_poseBodyHeight >= 0)
		SetPoseParameter(m_poseBodyHeight, ClampHeight(height));
}

// Sets only the goal. The pose follows over later moves, through UpdateBodyHeight.
void CNPC_Strider::SetTargetBodyHeight(float height) { m_idealHeight = ClampHeight(height); }

void CNPC_Strider::SetTargetBodyHeightForZ(float z) { SetTargetBodyHeight(kMaxHeight - (z - GetAbsOrigin().z)); }

Vector CNPC_Strider::EyePosition()
{
	Vector eye = GetAdjustedOrigin();
	eye.z += s_eyeHeightOffset;
	return eye;
}

// Gives the offset that leads from the origin to EyePosition: at height 400 it is
// s_eyeHeightOffset - 100. It is also stored in the entity, so readers of the stored value see the
// current crouch.
Vector CNPC_Strider::GetViewOffsetForHeight()
{
	SetViewOffset(Vector(0, 0, GetHeight() - 500.0f + s_eyeHeightOffset));
	return BaseClass::GetViewOffset();
}

// Recomputes the offset on each read, because the pose can change without anyone updating it. The
// cast lets a const getter refresh the stored value.
const Vector& CNPC_Strider::GetViewOffset() const
{
	const_cast<CNPC_Strider*>(this)->GetViewOffsetForHeight();
	return BaseClass::GetViewOffset();
}

// Takes x and y from the origin and only the height from the cannon. Without the attachment the
// origin's own height is used.
Vector CNPC_Strider::CannonMuzzleLevel()
{
	Vector muzzle = GetAbsOrigin();
	Vector bigGun;
	QAngle angles;
	if (m_bigGunAttachment > 0 && GetAttachment(m_bigGunAttachment, bigGun, angles))
		muzzle.z = bigGun.z;
	return muzzle;
}

// Shooters aim at the neck bone, which moves with the pose. Both arguments matter only in the
// fallback, when the bone was not found.
Vector CNPC_Strider::BodyTarget(const Vector& shooterPosition, bool noisy)
{
	if (m_BodyTargetBone >= 0)
	{
		Vector position;
		QAngle angles;
		GetBonePosition(m_BodyTargetBone, position, angles);
		return position;
	}
	return BaseClass::BodyTarget(shooterPosition, noisy);
}

Vector CNPC_Strider::Weapon_ShootPosition()
{
	Vector position;
	QAngle angles;
	if (m_bigGunAttachment > 0 && GetAttachment(m_bigGunAttachment, position, angles))
		return position;
	return GetAbsOrigin();
}

bool CNPC_Strider::AttachmentWorld(const char* name, Vector& position, QAngle* angles)
{
	QAngle unused;
	return GetAttachmentByName(name, position, angles ? *angles : unused);
}

// Moves the pose toward m_idealHeight at a limited speed that builds up and then dies away. The
// velocity is kept between calls, so the motion stays smooth when the goal changes midway.
void CNPC_Strider::UpdateBodyHeight(float interval)
{
	const float current = GetHeight();
	const float difference = m_idealHeight - current;
	const float sign = difference < 0.0f ? -1.0f : 1.0f;
	const float distance = std::fabs(difference);
	// Within a hundredth the body stays put: the pose never settles closer than that.
	if (distance <= 0.01f || interval <= 0.0f)
		return;
	// A minimum speed of 10 in the needed direction gets the body going from rest and keeps it
	// from creeping near the goal.
	if (std::fabs(m_HeightVelocity) < 10.0f)
		m_HeightVelocity = 10.0f * sign;
	// At the current speed the goal is less than 0.4161 seconds away, so brake by a fifth per
	// call. If a whole step would still overshoot, the speed is set to land exactly: with distance
	// 1 and interval 0.1 it becomes 10.
	if (distance < sign * m_HeightVelocity * 0.4161f)
	{
		m_HeightVelocity *= 0.8f;
		if (distance < sign * m_HeightVelocity * interval)
			m_HeightVelocity = sign / interval * distance;
	}
	else
	{
		// Halving and adding 150 makes the speed approach 300 and also turns round a velocity that
		// points the wrong way. From rest with 100 to go and 0.1 second steps, it is 155, then
		// 227.5 cut to about 203.
		m_HeightVelocity = m_HeightVelocity * 0.5f + sign * 150.0f;
		// Caps the speed at distance / 0.4161, so the next call finds itself at the edge of the
		// braking zone and not deep inside it.
		if (distance < m_HeightVelocity * sign * 0.4161f)
			m_HeightVelocity = sign * distance * 2.403268445085316f;
	}
	ApplyBodyHeight(current + interval * m_HeightVelocity);
}

// Runs the facing and the height on each move, then returns false so that the navigator still does
// the moving itself. The height rules are applied in sequence, and a later one overrides an
// earlier one.
bool CNPC_Strider::OverrideNavigatorMove(float interval)
{
	const float now = Now();
	CBaseEntity* cannonTarget = m_hCannonTarget.Get();
	CBaseEntity* enemy = GetEnemy();
	if (cannonTarget)
	{
		// A cannon target takes the facing from the enemy, and while it exists the strider does
		// not stand up by itself.
		AddFacingTargetWithOffset(cannonTarget, cannonTarget->GetAbsOrigin(), 1.0f, 0.5f);
	}
	else if (enemy)
	{
		const float seen = now - GetEnemyLastTimeSeen();
		const bool player = enemy->IsPlayer();
		// A player is faced however long ago he was seen, unless he holds a free pass. Any other
		// enemy is faced for 3 seconds after it was last seen.
		if ((player && !m_PlayerFreePass.HasPass()) || (!player && seen < 3.0f))
			AddFacingTargetWithOffset(enemy, GetEnemyLKP(), 1.0f, 0.5f);
		// After more than 7 seconds without sight of the enemy there is no reason to stay low,
		// unless a Crouch input has locked the posture.
		if (!m_bCrouchLocked && m_idealHeight < kMaxHeight && seen > 7.0f)
			SetTargetBodyHeight(kMaxHeight);
	}
	else if (!m_bCrouchLocked)
	{
		SetTargetBodyHeight(kMaxHeight);
	}

	if (strider_test_height.GetFloat() > 0.1f)
		SetTargetBodyHeight(strider_test_height.GetFloat());

	if (!m_bCrouchLocked && m_bNoCrouchWalk && IsMoving())
	{
		// At the default of 90 the lift is nine tenths of the range: a target height in the lowest
		// tenth is raised to kMinHeight plus 0.9 of the range, and higher targets are left alone.
		const float lift = strider_pct_height_no_crouch_move.GetFloat() * 0.01f * kHeightRange;
		if (m_idealHeight < kMaxHeight - lift)
			SetTargetBodyHeight(kMinHeight + lift);
	}
	UpdateBodyHeight(interval);
	MotorFacingHook();
	return false;
}

// Adds up how far the body has turned and plays a turning gesture once the total passes 180 while
// standing still. It returns false on every path.
bool CNPC_Strider::MotorFacingHook()
{
	const float yaw = GetAbsAngles().y;
	if (yaw != m_prevYaw)
	{
		// Yaw grows counterclockwise, so a negative difference from the old yaw to the new is a
		// left turn.
		const float change = AngleDifference(m_prevYaw, yaw);
		if (change < 0.0f)
			m_doLeft += -change;
		else
			m_doRight += change;
		m_prevYaw = yaw;
	}
	// The two sums are added again on every call until they are cleared, so the total also grows
	// after the turn has ended. A single turn of 10 degrees passes 180 on the 19th call.
	m_doTurn += m_doLeft + m_doRight;
	if (IsMoving() || m_doTurn <= 180.0f || Now() <= m_flNextTurnAct)
		return false;
	const int activity = m_doLeft > m_doRight ? ACT_GESTURE_TURN_LEFT : ACT_GESTURE_TURN_RIGHT;
	if (SelectWeightedSequence(activity) >= 0)
	{
		const int layer = AddGesture(activity);
		if (layer < 0)
		{
			// No free layer: wait half a second. The sums are cleared below in this case too, so a
			// new total has to build up first.
			m_flNextTurnAct = Now() + 0.5f;
		}
		else
		{
			SetLayerPriority(layer, 100);
			if (m_doTurn > 360.0f)
				SetLayerPlaybackRate(layer, 1.5f);
			// Read after the playback rate is set, since a faster gesture ends sooner and the next
			// one may follow earlier.
			m_flNextTurnAct = Now() + GetLayerDuration(layer);
		}
	}
	// Cleared even when the model has no such gesture, otherwise the totals would grow without
	// end.
	m_doLeft = m_doRight = m_doTurn = 0.0f;
	return false;
}

// --- line of fire ----------------------------------------------------------------------------------------------

bool CNPC_Strider::ShotPassesObstacle(const TraceResult& trace, const Vector& target)
{
	// This leniency is for the minigun only. The cannon needs a clear line to its target.
	if (m_hCannonTarget.Get())
		return false;
	auto* hit = static_cast<CBaseEntity*>(trace.m_pEnt);
	if (trace.fraction == 1.0f || !hit || hit->GetHealth() == 0)
		return false;
	TraceResult beyond;
	UTIL_TraceLine(trace.endpos, target, HITS_SHOT, hit, 0, &beyond);
	return beyond.fraction == 1.0f || (beyond.m_pEnt && beyond.m_pEnt == GetEnemy());
}

// Hitting the target itself counts as clear, because the trace then stops short of the end point
// with a fraction below 1.
bool CNPC_Strider::WeaponLOSTrace(const Vector& from, const Vector& to, CBaseEntity* targetEntity)
{
	TraceResult trace;
	UTIL_TraceLine(from, to, HITS_SHOT, this, 0, &trace);
	if (targetEntity && trace.m_pEnt == targetEntity)
		return true;
	return trace.fraction == 1.0f || ShotPassesObstacle(trace, to);
}

// Tests whether the active gun could hit the target if the hub were at the given point, so heights
// can be tried without moving the body. A cannon target selects the cannon's geometry, otherwise
// the minigun's is used. Both traces must pass.
bool CNPC_Strider::WeaponLOSCondition(const Vector& own, const Vector& target, bool)
{
	CBaseEntity* cannonTarget = m_hCannonTarget.Get();
	const float heightOffset = cannonTarget ? s_cannonHeightOffset : s_eyeHeightOffset;
	const Vector& weaponLocal = cannonTarget ? s_bigGunLocal : s_minigunLocal;
	CBaseEntity* targetEntity = cannonTarget ? cannonTarget : GetEnemy();

	const Vector raised(own.x, own.y, own.z + heightOffset);
	if (!WeaponLOSTrace(raised, target, targetEntity))
		return false;

	Vector forward(target.x - own.x, target.y - own.y, 0.0f);
	// A target straight above or below gives no direction to face, so the gun's place cannot be
	// computed.
	if (forward.Length() < 0.001f)
		return false;
	NormalizeVector(forward);
	const Vector left(-forward.y, forward.x, 0.0f);
	// Places the gun as if the body already faced the target. For a target along +y and a local
	// offset of 100 forward and 20 left, the gun is at x -20, y 100 relative to the hub.
	const Vector weapon = own + forward * weaponLocal.x + left * weaponLocal.y + Vector(0, 0, weaponLocal.z);
	if (!WeaponLOSTrace(weapon, target, targetEntity))
		return false;
	if (strider_show_weapon_los_condition.GetInt())
	{
		DrawLine(raised, target, 255, 0, 255, 0.1f);
		DrawLine(weapon, target, 255, 0, 255, 0.1f);
	}
	return true;
}

// Finds a hub height between bottom and top from which the target can be shot. *z is written only
// on success. The target must not be null.
bool CNPC_Strider::FindLineOfFireZ(const Vector& hub, float bottom, float top, float step, CBaseEntity* target,
								   float* z)
{
	const Vector aim = target->BodyTarget(hub, false);
	auto tryZ = [&](float candidate) {
		if (candidate < bottom || candidate > top)
			return false;
		if (!WeaponLOSCondition(Vector(hub.x, hub.y, candidate), aim, false))
			return false;
		*z = candidate;
		if (strider_show_weapon_los_z.GetInt())
			DrawLine(Vector(hub.x, hub.y, candidate), aim, 0, 255, 0, 0.1f);
		return true;
	};
	// Cheap candidates come first, the present height before all others so that the body does not
	// move needlessly. The second puts the minigun 12 units above the aim point, and the last two
	// are the ends of the range.
	if (tryZ(hub.z) || tryZ(aim.z - s_minigunLocal.z + 12.0f) || tryZ(top) || tryZ(bottom))
		return true;
	// With a step of zero or less the loops below would never end.
	if (step <= 0.0f)
		return false;
	// Searches upward before downward, so a higher stance wins over a lower one. From hub -100
	// with step 29 and top -10 it tries -71, -42 and -13, then goes down from -129.
	for (float candidate = hub.z + step; candidate <= top; candidate += step)
		if (tryZ(candidate))
			return true;
	for (float candidate = hub.z - step; candidate >= bottom; candidate -= step)
		if (tryZ(candidate))
			return true;
	return false;
}

// Turns a clear line of fire into either a new target height or a request for a crouch or stand
// animation. It does nothing while a crouch is already requested or the target is outside the view
// cone, and leaves the height alone when no line is found.
void CNPC_Strider::UpdateHeightForLineOfFire(const Vector& hub, CBaseEntity* target)
{
	if (!target || HasCondition(COND_STRIDER_SHOULD_CROUCH) || !FInViewConeEntity(target))
		return;
	const float originZ = GetAbsOrigin().z;
	// The limits are world heights of the hub. The top corresponds to height 490 and the bottom to
	// 490 - kHeightRange.
	const float top = originZ - 10.0f;
	float bottom = top - kHeightRange;
	float z = 0.0f;
	if (!FindLineOfFireZ(hub, bottom, top, 29.0f, target, &z))
		return;
	// Converts the hub's world z to a body height: 110 units below the origin gives 390.
	float height = 500.0f - (originZ - z);
	const float current = GetHeight();

	// The search predicts where the gun would be, which can differ from the posed model. When the
	// body is low and already within 12 units of the answer, moving further will not help, so the
	// real muzzle is checked.
	if (m_LowZCorrectionTimer.Expired() && std::fabs(height - current) < 12.0f && height < 295.7f)
	{
		Vector minigun;
		bool clear = false;
		if (AttachmentWorld("minigun", minigun))
		{
			const Vector aim = target->BodyTarget(hub, false);
			TraceResult trace;
			UTIL_TraceLine(minigun, aim, HITS_SHOT, this, 0, &trace);
			clear = trace.m_pEnt == target || trace.fraction == 1.0f || ShotPassesObstacle(trace, aim);
		}
		if (clear)
		{
			// The real gun has a clear line, so this extra trace is skipped for the next 5
			// seconds.
			m_LowZCorrectionTimer.Set(5.0f);
		}
		else
		{
			// The real gun is blocked although the prediction said otherwise. The search is
			// repeated with the lowest 95.7 units left out, which forces the body up. If nothing
			// is found there, no line of fire is reported.
			bottom += 95.7f;
			if (!FindLineOfFireZ(hub, bottom, top, 29.0f, target, &z))
				return;
			height = 500.0f - (originZ - z);
		}
	}

	if (!strider_always_use_procedural_height.GetInt())
	{
		bool posture = false;
		// Going from one end of the range to the other, the full animation is requested 6 times in
		// 10. When the roll fails, the timed rule below may still request it.
		if (std::fabs(current - kMaxHeight) < 0.1f && std::fabs(height - kMinHeight) < 0.1f && EngineRandomInt(1, 10) <= 6)
		{
			SetCondition(COND_STRIDER_SHOULD_CROUCH);
			posture = true;
		}
		else if (std::fabs(current - kMinHeight) < 0.1f && std::fabs(height - kMaxHeight) < 0.1f &&
				 EngineRandomInt(1, 10) <= 6)
		{
			SetCondition(COND_STRIDER_SHOULD_STAND);
			posture = true;
		}
		else if (m_PostureAnimationTimer.Expired())
		{
			// Less exact cases count when one height is more than 246.5 above the minimum and the
			// other less than 43.5. The timer spaces these out so that the strider does not bob up
			// and down.
			if (current - kMinHeight > 246.5f && height - kMinHeight < 43.5f)
			{
				m_PostureAnimationTimer.Reset();
				SetCondition(COND_STRIDER_SHOULD_CROUCH);
				posture = true;
			}
			else if (height - kMinHeight > 246.5f && current - kMinHeight < 43.5f)
			{
				m_PostureAnimationTimer.Reset();
				SetCondition(COND_STRIDER_SHOULD_STAND);
				posture = true;
			}
		}
		if (posture)
		{
			// The crouch or stand animation moves the body from here.
			SetTargetBodyHeight(current);
			return;
		}
	}
	// Set only when the height is driven directly. The posture branch returns before this.
	SetCondition(COND_STRIDER_HAS_LOS_Z);
	SetTargetBodyHeight(height);
	if (strider_test_height.GetFloat() > 0.1f)
		SetTargetBodyHeight(strider_test_height.GetFloat());
}

// Returns the point with its z lowered to where the box comes to rest. That is the box's own
// origin, so it lies -mins.z above the ground. If nothing is hit within 1024 units the point comes
// back unchanged.
Vector CNPC_Strider::DropPointToGround(const Vector& point, const Vector& mins, const Vector& maxs, CBaseEntity* ignore)
{
	TraceResult trace;
	UTIL_TraceHull(point, point - Vector(0, 0, 1024), mins, maxs, kGroundMask, ignore, 0, &trace);
	Vector result = point;
	if (trace.fraction < 1.0f)
		result.z = trace.endpos.z;
	return result;
}

// --- focus, relationships and senses ---------------------------------------------------------------------------

void CNPC_Strider::SpawnFocusBullseye()
{
	CBaseEntity* focus = CreateEntityByName("bullseye_strider_focus");
	// Without a focus the strider simply has none: scanner reports then move nothing.
	if (!focus)
		return;
	m_hFocus = focus;
	focus->AddSpawnFlags(0x30000);
	focus->SetAbsOrigin(GetAbsOrigin());
	DispatchSpawn(focus);
}

// Null when the focus was never created or has been removed, so callers have to check.
CNPC_Bullseye* CNPC_Strider::FocusBullseye() { return dynamic_cast<CNPC_Bullseye*>(m_hFocus.Get()); }

bool CNPC_Strider::CannonTargetAlive()
{
	CBaseEntity* target = m_hCannonTarget.Get();
	return target && target->GetLifeState() == LIFESTATE_ALIVE;
}

// True while a path name has been given but no goal entity is set for it yet.
bool CNPC_Strider::HasUnstartedTrack() const
{
	const char* track = m_strTrackName != STRING_NONE ? STRING(m_strTrackName) : "";
	return track[0] && Q_strcasecmp(track, "null") != 0 && !GetGoalEnt();
}

// The cannon target is hated whatever its class, since it can be an entity toward which the
// strider would otherwise have no hostility.
int CNPC_Strider::GetRelationshipDisposition(CBaseEntity* target)
{
	if (target && target == m_hCannonTarget.Get())
		return D_HT;
	return BaseClass::GetRelationshipDisposition(target);
}

// While a cannon target exists nothing else can be an enemy. Otherwise any combat character is
// accepted without asking the base class.
bool CNPC_Strider::IsValidEnemy(CBaseEntity* entity)
{
	if (CBaseEntity* cannonTarget = m_hCannonTarget.Get())
		return entity == cannonTarget;
	if (dynamic_cast<CBaseCombatCharacter*>(entity))
		return true;
	return BaseClass::IsValidEnemy(entity);
}

void CNPC_Strider::AddEntityRelationship(CBaseEntity* entity, int disposition, int priority)
{
	// A hated bullseye is put into memory at once with its position, so it can be chosen as an
	// enemy before it has been seen.
	if (entity && disposition == D_HT && entity->ClassMatches("npc_bullseye"))
		UpdateEnemyMemory(entity, entity->GetAbsOrigin());
	BaseClass::AddEntityRelationship(entity, disposition, priority);
}

bool CNPC_Strider::FVisible(CBaseEntity* entity, int traceMask, CBaseEntity** blocker)
{
	const bool seen = BaseClass::FVisible(entity, traceMask, blocker);
	// The free pass can only take sight away: it is asked after the base class has found the
	// player visible, and a negative answer from the base stands.
	if (seen && entity && entity == m_PlayerFreePass.GetPassTarget())
		return m_PlayerFreePass.ShouldAllowFVisible(seen);
	return seen;
}

// A report from a scanner also moves the focus bullseye to the reported place and makes it
// something to hate, so the strider has a point to attack there. Other reports go straight to the
// base class.
bool CNPC_Strider::UpdateEnemyMemory(CBaseEntity* enemy, const Vector& position, CBaseEntity* informer)
{
	if (informer && informer->ClassMatches("npc_cscanner"))
	{
		EmitSound("NPC_Strider.Alert");
		if (CNPC_Bullseye* focus = FocusBullseye())
		{
			focus->SetAbsOrigin(position + Vector(0, 0, 32));
			SetCondition(COND_STRIDER_ENEMY_UPDATED);
			m_EnemyUpdatedTimer.Set(20.0f);
			AddEntityRelationship(focus, D_HT, -1);
			// A player spotted by a scanner loses any free pass.
			if (enemy && enemy->IsPlayer())
				m_PlayerFreePass.Revoke(false);
			// The focus has a class name other than "npc_bullseye", so AddEntityRelationship does
			// not remember it and it must be done here. The base version is called directly to
			// skip the scanner handling.
			BaseClass::UpdateEnemyMemory(focus, focus->GetAbsOrigin(), this);
		}
		// The base class then records the report as the strider's own.
		informer = this;
	}
	return BaseClass::UpdateEnemyMemory(enemy, position, informer);
}

bool CNPC_Strider::ShouldMoveAndShoot()
{
	CBaseEntity* enemy = GetEnemy();
	return enemy && FInViewConeEntity(enemy);
}

void CNPC_Strider::PostInitializeNPC()
{
	// A carried strider is moved by the dropship, so its own movement is switched off and its
	// regular think is replaced by CarriedThink at the time already scheduled.
	if (HangsFromDropship())
	{
		SetMoveType(MOVETYPE_NONE);
		SetActivity(ACT_STRIDER_CARRIED);
		SetThink(&CNPC_Strider::CarriedThink, GetNextThink());
		RemoveFlag(0x400);
	}
	m_PlayerFreePass.SetPassTarget(UTIL_PlayerByIndex(1));
	// The player starts without a pass and has to earn one under the parameters below.
	m_PlayerFreePass.SetTimeRemaining(0.0f);
	AI_FreePassParams_t params;
	params.timeToTrigger = strider_free_pass_start_time.GetFloat();
	params.duration = strider_free_pass_duration.GetFloat();
	params.moveTolerance = strider_free_pass_move_tolerance.GetFloat();
	params.refillRate = strider_free_pass_refill_rate.GetFloat();
	params.coverDist = strider_free_pass_cover_dist.GetFloat();
	params.peekTime = strider_peek_time.GetFloat();
	params.peekTimeAfterDamage = strider_peek_time_after_damage.GetFloat();
	params.peekEyeDist = strider_peek_eye_dist.GetFloat();
	params.peekEyeDistZ = strider_peek_eye_dist_z.GetFloat();
	m_PlayerFreePass.SetParams(params);
}

void CNPC_Strider::NPCThink()
{
	// Renewed on every think while a ragdoll is held, so the next stomp comes no sooner than 5
	// seconds after it is gone.
	if (m_hRagdoll.Get())
		m_nextStompTime = Now() + 5.0f;
	BaseClass::NPCThink();
	// The gun aims after the base think has settled enemy and movement. The bone followers come
	// last so that they copy the final pose.
	m_pMinigun->Tick(this, 0.1f);
	if (m_pBoneFollowers)
		m_pBoneFollowers->UpdateBoneFollowers();
}

void CNPC_Strider::PrescheduleThink()
{
	BaseClass::PrescheduleThink();
	// Below the last 50 points of health, inclusive, each pass has a 1 in 21 chance of sparks, as
	// both ends of the random range count.
	if (GetHealth() <= 50 && EngineRandomInt(0, 20) == 0)
	{
		if (CBaseEntity* trail = CreateEntityByName("sparktrail"))
		{
			trail->SetOwnerEntity(this);
			DispatchSpawn(trail);
		}
	}
	if (strider_eyepositions.GetInt())
	{
		DebugOverlay_Cross3D(EyePosition(), 16.0f, 0, 255, 0, false, 0.1f);
		DebugOverlay_Cross3D(GetAbsOrigin() - Vector(0, 0, 330), 16.0f, 255, 255, 0, false, 0.1f);
	}
	if (strider_show_focus.GetInt())
	{
		if (CBaseEntity* focus = m_hFocus.Get())
		{
			const float now = Now();
			Vector forward, right, up;
			AnglesToVectors(QAngle(now * 20.0f, now * 10.0f, 0.0f), &forward, &right, &up);
			const Vector at = focus->GetAbsOrigin();
			DrawLine(at, at + forward * 24.0f, 255, 255, 0, 0.1f);
			DrawLine(at, at + right * 24.0f, 255, 255, 0, 0.1f);
			DrawLine(at, at + up * 24.0f, 255, 255, 0, 0.1f);
		}
	}
}

// The minigun is off for as long as a script controls the strider, so that it does not fire during
// a scene.
void CNPC_Strider::OnStateChange(NPC_STATE oldState, NPC_STATE newState)
{
	if (oldState == NPC_STATE_SCRIPT && newState != NPC_STATE_SCRIPT)
		m_pMinigun->SetEnabled(true);
	else if (newState == NPC_STATE_SCRIPT)
		m_pMinigun->SetEnabled(false);
	BaseClass::OnStateChange(oldState, newState);
}

// Ignores the hint and never lowers the thinking rate of an awake strider. Only sleep makes it
// dormant.
void CNPC_Strider::UpdateEfficiency(bool)
{
	m_Efficiency = GetSleepState() != AISS_AWAKE ? AIE_DORMANT : AIE_NORMAL;
	m_MoveEfficiency = AIME_NORMAL;
}

void CNPC_Strider::DeathSound(const CTakeDamageInfo*) { EmitSound("NPC_Strider.Death"); }
void CNPC_Strider::AlertSound() { EmitSound("NPC_Strider.Alert"); }
void CNPC_Strider::PainSound(const CTakeDamageInfo*) { EmitSound("NPC_Strider.Pain"); }

int CNPC_Strider::DrawDebugTextOverlays()
{
	int line = BaseClass::DrawDebugTextOverlays();
	if (!(m_debugOverlays & 1))
		return line;
	char text[128];
	std::snprintf(text, sizeof(text), "Ideal Height: %.1f; Height: %.1f", m_idealHeight, GetHeight());
	EntityText(line++, text, 0.0f);
	if (m_PlayerFreePass.HasPass())
	{
		std::snprintf(text, sizeof(text), "Free pass: %.1f", m_PlayerFreePass.GetTimeRemaining());
		EntityText(line++, text, 0.0f);
	}
	if (CBaseEntity* player = UTIL_PlayerByIndex(1))
	{
		if (GetSenses() && GetSenses()->HasSeen(player))
		{
			EntityText(line++, "See player", 0.0f);
		}
		else
		{
			const float remaining = m_PlayerFreePass.GetTimeRemaining();
			// The remaining time is set to zero for the test and put back afterwards, so an active
			// pass is not mistaken for peeking. What the base class sees and the override still
			// refuses is then shown as a peek.
			m_PlayerFreePass.SetTimeRemaining(0.0f);
			if (BaseClass::FVisible(player, 0x4081, nullptr) && !FVisible(player, 0x4081, nullptr))
				EntityText(line++, "Player peeking", 0.0f);
			m_PlayerFreePass.SetTimeRemaining(remaining);
		}
	}
	return line;
}

// --- inputs ----------------------------------------------------------------------------------------------------

void CNPC_Strider::InputSetMinigunTime(InputData& data)
{
	float value = 0.0f;
	// Anything but a float argument sets the duration to 0.
	m_miniGunShootDuration = FloatArgument(data, &value) ? value : 0.0f;
}

// A missing or non-float argument means the lowest height. Unless the posture is locked, a strider
// with neither enemy nor cannon target is sent back to kMaxHeight by its next
// OverrideNavigatorMove.
void CNPC_Strider::InputSetHeight(InputData& data)
{
	float value = kMinHeight;
	SetTargetBodyHeight(FloatArgument(data, &value) ? value : kMinHeight);
}

void CNPC_Strider::InputFlickRagdoll(InputData&)
{
	// Without a held ragdoll the input is dropped rather than remembered for later.
	if (m_hRagdoll.Get())
		SetCondition(COND_STRIDER_DO_FLICK);
}

// The request is left out when the crouch is already running, so it is not played twice. The lock
// is set either way and keeps OverrideNavigatorMove from raising the body until a Stand input
// arrives.
void CNPC_Strider::InputCrouch(InputData&)
{
	if (!IsCurSchedule(SCHED_STRIDER_CROUCH))
		SetCondition(COND_STRIDER_SHOULD_CROUCH);
	m_bCrouchLocked = true;
}

void CNPC_Strider::InputStand(InputData&)
{
	if (!IsCurSchedule(SCHED_STRIDER_STAND))
		SetCondition(COND_STRIDER_SHOULD_STAND);
	m_bCrouchLocked = false;
}

// Takes effect on the next move through OverrideNavigatorMove, and only while the posture is not
// locked by Crouch.
void CNPC_Strider::InputDisableCrouchWalk(InputData&) { m_bNoCrouchWalk = true; }
void CNPC_Strider::InputEnableCrouchWalk(InputData&) { m_bNoCrouchWalk = false; }
