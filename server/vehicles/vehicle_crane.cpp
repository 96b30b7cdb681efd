// The magnet crane: its cab and arm, the tip that follows the arm, the spring
// that carries the magnet, dropping and hauling, the load sound and its drivers.
#include "server/vehicles/vehicle_crane.h"

#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "server/ai/ai_basenpc.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_messages.h"
#include "server/physics/physbox.h"
#include "server/physics/physics_bone_follower.h"
#include "server/physics/physics_hook.h"
#include "server/player/player.h"
#include "server/vehicles/vehicle_cannon.h"
#include "server/world/rope.h"
#include "shared/entity/entity_consts.h"
#include "shared/entry/usercmd.h"
#include "shared/physics/physics_saverestore.h"
#include "shared/sound/emitsound.h"
#include "shared/gameplay/takedamageinfo.h"

// Drives a crane whose magnet hangs from an invisible tip entity by a physics spring, with a rope
// drawn alongside. Activate ties these together; after that the arm moves the tip, the tip pulls
// the spring and the spring carries the magnet. Dropping and hauling are done by changing the
// spring's stiffness, not its length. UpdateControls sets rates and starts a drop, then
// UpdateCraneMotion applies them and ends the drop on contact. A player reaches both through
// SetupMove, an NPC through Think and NPC_DriveVehicle, and an empty crane still gets the motion
// from Think.
extern ConVar g_debug_vehicledriver;

namespace
{
constexpr int kCraneCollisionGroupVehicle = 7;
constexpr int kAttackButtons = BUTTON_ATTACK | BUTTON_ATTACK2;
constexpr float kCraneThinkInterval = 0.1f;
constexpr float kLoadSoundMass = 100.0f;
constexpr float kLoadSoundInterval = 5.0f;
// Both times count from the moment the dropped magnet hits something. A hit at 20 s allows the
// next drop after 23 s, while the haul keeps stiffening until 25 s.
constexpr float kDropLockout = 3.0f;
constexpr float kRaiseTime = 5.0f;
constexpr int kChannelVoice = 2;
constexpr int kSoundLevelNormal = 75;
constexpr int kOverlayConstraints = 0x4;
const char* const kFollowerBones[] = {"base", "arm", "platform"};
const char* const kTipModel = "models/props_junk/cardboard_box001a.mdl";

// Where the cable meets the magnet: its "magnetcable_a" attachment, or its origin without one.
Vector CableEnd(CBaseAnimating* magnet)
{
	Vector end = magnet->GetAbsOrigin();
	QAngle angles;
	if (magnet->LookupAttachment("magnetcable_a") > 0)
		magnet->GetAttachmentByName("magnetcable_a", end, angles);
	return end;
}
} // namespace

// --- the tip -----------------------------------------------------------------------------------------------------

DATA_BEGIN(CCraneTip)
DATA_CUSTOM_FIELD(m_pSpring, GetPhysObjSaveRestoreOps(PIID_IPHYSICSSPRING))
DATA_END()

QV_ENTITY_FACTORY(crane_tip, CCraneTip);

// The tip owns the spring, so it goes with the tip. The physics environment may already be gone
// when entities are torn down, hence the second test.
CCraneTip::~CCraneTip()
{
	if (m_pSpring && physenv)
		physenv->DestroySpring(m_pSpring);
}

void CCraneTip::Precache()
{
	PrecacheModel(kTipModel);
	BaseClass::Precache();
}

void CCraneTip::Spawn()
{
	Precache();
	SetModel(kTipModel);
	// The model is never drawn; it gives the tip a shape for its physics shadow, the body the
	// spring is fastened to.
	AddEffects(EFFECTF_NODRAW);
	SetSolid(SHAPE_VPHYSICS);
	AddSolidFlags(SOLIDF_NOT_SOLID);
	VPhysicsInitShadow(false, false);
	SetMoveType(MOVETYPE_NONE);
	BaseClass::Spawn();
	m_pSpring = nullptr;
}

// Returns a tip with its spring already attached, or null. The spring needs the tip's physics
// body, so the entity is created first and removed again if the spring cannot be made.
CCraneTip* CCraneTip::Create(CBaseAnimating* magnet, IPhysicsConstraintGroup* group, const Vector& origin,
							 const QAngle& angles)
{
	auto* tip = dynamic_cast<CCraneTip*>(CBaseEntity::Create("crane_tip", origin, angles));
	if (!tip)
		return nullptr;
	if (!tip->CreateConstraints(magnet, group))
	{
		UTIL_Remove(tip);
		return nullptr;
	}
	return tip;
}

// Joins the tip's body to the magnet's with the spring. The constraint group is accepted but not
// used here.
bool CCraneTip::CreateConstraints(CBaseAnimating* magnet, IPhysicsConstraintGroup*)
{
	IPhysicsObject* magnetBody = magnet ? magnet->VPhysicsGetObject() : nullptr;
	if (!magnetBody)
	{
		Msg(" Error: Tried to create a crane_tip with a crane magnet that has no physics model.\n");
		return false;
	}
	if (!physenv)
		return false;
	const Vector end = CableEnd(magnet);
	springparams_t spring;
	spring.constant = CPropCrane::kHoldSpring;
	// The rest length is the distance at this moment, so the magnet hangs where the map placed it:
	// a tip 300 units from the cable end gives a spring of 300. Later changes of stiffness leave
	// this length alone.
	spring.naturalLength = (GetAbsOrigin() - end).Length();
	spring.damping = CPropCrane::kHoldSpring;
	spring.relativeDamping = 2.0f;
	spring.startPosition = GetAbsOrigin();
	spring.endPosition = end;
	// The two end points above are given in world space.
	spring.useLocalPositions = false;
	// The spring pushes as well as pulls, so it also resists the magnet coming closer than the
	// rest length.
	spring.onlyStretch = false;
	m_pSpring = physenv->CreateSpring(VPhysicsGetObject(), magnetBody, spring);
	return m_pSpring != nullptr;
}

// --- the server vehicle ------------------------------------------------------------------------------------------

CPropCrane* CCraneServerVehicle::Crane() const { return static_cast<CPropCrane*>(m_pVehicle); }

void CCraneServerVehicle::GetVehicleViewPosition(int, Vector* origin, QAngle* angles)
{
	GetSeatViewPosition(m_pVehicle->GetBaseAnimating(), GetPassenger(VEHICLE_ROLE_DRIVER), origin, angles);
}

// Hands the crane to an NPC, or back when driver is null. The crane takes on the NPC's speeds, the
// vehicle sounds play at full volume instead of half, and simulation on every tick is kept for
// when no NPC drives.
void CCraneServerVehicle::NPC_SetDriver(CAI_BaseNPC* driver)
{
	CPropCrane* crane = Crane();
	crane->SetNPCDriver(driver);
	SetVehicleVolume(driver ? 1.0f : 0.5f);
	const bool everyTick = driver == nullptr;
	if (crane->m_bSimulatedEveryTick != everyTick)
	{
		crane->m_bSimulatedEveryTick = everyTick;
		crane->NetworkStateChanged();
	}
}

// Called from the crane's Think while an NPC holds the controls; it does for the NPC what
// SetupMove does for a player.
void CCraneServerVehicle::NPC_DriveVehicle()
{
	CPropCrane* crane = Crane();
	if (g_debug_vehicledriver.GetBool() && m_nNPCButtons)
	{
		Vector forward, right;
		crane->GetVectors(&forward, &right, nullptr);
		const Vector origin = crane->GetAbsOrigin();
		const struct
		{
			int button;
			Vector end;
		} arrows[] = {{BUTTON_FORWARD, origin + forward * 200.0f},
					  {BUTTON_BACK, origin - forward * 200.0f},
					  {BUTTON_MOVELEFT, origin - right * 200.0f},
					  {BUTTON_MOVERIGHT, origin + right * 200.0f}};
		for (const auto& arrow : arrows)
		{
			if (m_nNPCButtons & arrow.button)
				DebugOverlay_Line(origin, arrow.end, 0, 255, 0, true, 0.1f);
		}
		if (m_nNPCButtons & BUTTON_JUMP)
			DebugOverlay_Box(origin, Vector(-20, -20, -20), Vector(20, 20, 20), 0, 255, 0, 0, 0.1f);
	}
	// The controls step by the frame, as a player's do; the motion steps by the think.
	crane->UpdateControls(m_nNPCButtons, m_nNPCButtons, m_flTurnDegrees, FrameTime());
	// A fire order acts once.
	m_nNPCButtons &= ~kAttackButtons;
	// Runs after the controls so that the new arm rate, and a drop just begun, take effect in this
	// same think.
	crane->UpdateCraneMotion(kCraneThinkInterval);
}

// --- the crane ---------------------------------------------------------------------------------------------------

DATA_BEGIN(CPropCrane)
DATA_EMBEDDED(m_ServerVehicle)
DATA_FIELD(m_hPlayer, FIELD_EHANDLE)
DATA_FIELD(m_bMagnetOn, FIELD_BOOLEAN)
DATA_FIELD(m_hNPCDriver, FIELD_EHANDLE)
DATA_FIELD(m_nNPCButtons, FIELD_INTEGER)
DATA_FIELD(m_bLocked, FIELD_BOOLEAN)
DATA_FIELD(m_bEnterAnimOn, FIELD_BOOLEAN)
DATA_FIELD(m_bExitAnimOn, FIELD_BOOLEAN)
DATA_FIELD(m_vecEyeExitEndpoint, FIELD_POSITION_VECTOR)
DATA_OUTPUT(m_playerOn, "PlayerOn")
DATA_OUTPUT(m_playerOff, "PlayerOff")
DATA_FIELD(m_iTurning, FIELD_INTEGER)
DATA_FIELD(m_bStartSoundAtCrossover, FIELD_BOOLEAN)
DATA_FIELD(m_flTurn, FIELD_FLOAT)
DATA_FIELD(m_bExtending, FIELD_BOOLEAN)
DATA_FIELD(m_flExtension, FIELD_FLOAT)
DATA_FIELD(m_flExtensionRate, FIELD_FLOAT)
DATA_FIELD(m_bDropping, FIELD_BOOLEAN)
DATA_FIELD(m_flNextDropAllowedTime, FIELD_TIME)
DATA_FIELD(m_flSlowRaiseTime, FIELD_TIME)
DATA_FIELD(m_flMaxExtensionSpeed, FIELD_FLOAT)
DATA_FIELD(m_flMaxTurnSpeed, FIELD_FLOAT)
DATA_FIELD(m_flExtensionAccel, FIELD_FLOAT)
DATA_FIELD(m_flExtensionDecel, FIELD_FLOAT)
DATA_FIELD(m_flTurnAccel, FIELD_FLOAT)
DATA_FIELD(m_flTurnDecel, FIELD_FLOAT)
DATA_KEYFIELD(m_iszMagnetName, FIELD_STRING, "magnetname")
DATA_FIELD(m_hCraneMagnet, FIELD_EHANDLE)
DATA_FIELD(m_hCraneTip, FIELD_EHANDLE)
DATA_FIELD(m_hRope, FIELD_EHANDLE)
DATA_CUSTOM_FIELD(m_pConstraintGroup, GetPhysObjSaveRestoreOps(PIID_IPHYSICSCONSTRAINTGROUP))
DATA_KEYFIELD(m_vehicleScript, FIELD_STRING, "vehiclescript")
DATA_INPUTFUNC(FIELD_VOID, "Lock", InputLock)
DATA_INPUTFUNC(FIELD_VOID, "Unlock", InputUnlock)
DATA_INPUTFUNC(FIELD_VOID, "ForcePlayerIn", InputForcePlayerIn)
DATA_END()

EXTERN_SEND_TABLE(DT_BaseAnimating);

// Besides the seat state, clients are told whether the magnet is on; the arm, spring and drop
// state are not sent from here.
QV_SERVER_CLASS_IMPL(CPropCrane, DT_PropCrane)
SEND_TABLE_BEGIN(CPropCrane, DT_PropCrane)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseAnimating)), SendPropEHandle(SEND_MEMBER(m_hPlayer)),
	SendPropInt(SEND_MEMBER(m_bMagnetOn), 1, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_bEnterAnimOn), 1, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_bExitAnimOn), 1, PROPF_UNSIGNED),
	SendPropVector(SEND_MEMBER(m_vecEyeExitEndpoint), -1, PROPF_COORD),
SEND_TABLE_END()

QV_ENTITY_FACTORY(prop_vehicle_crane, CPropCrane);

CPropCrane::CPropCrane() : m_BoneFollowerManager(std::make_unique<CBoneFollowerManager>())
{
	m_ServerVehicle.SetVehicle(this);
}

CPropCrane::~CPropCrane()
{
	// The magnet may outlive the crane: it must not keep the group that goes with it.
	if (CPhysMagnet* magnet = GetMagnet(); magnet && magnet->m_pConstraintGroup == m_pConstraintGroup)
		magnet->SetConstraintGroup(nullptr);
	// Done after the magnet has let go of the group, so nothing is left pointing at it once it is
	// destroyed.
	if (m_pConstraintGroup && physenv)
		physenv->DestroyConstraintGroup(m_pConstraintGroup);
}

void CPropCrane::Precache()
{
	BaseClass::Precache();
	m_ServerVehicle.Initialize(m_vehicleScript != STRING_NONE ? STRING(m_vehicleScript) : "");
}

void CPropCrane::Spawn()
{
	Precache();
	SetModel(STRING(GetModelName()));
	SetCollisionGroup(kCraneCollisionGroupVehicle);
	BaseClass::Spawn();
	SetSolid(SHAPE_BBOX);
	// As the box is not solid, the bone followers made in CreateVPhysics provide the crane's
	// collision shape.
	AddSolidFlags(SOLIDF_NOT_SOLID);
	SetMoveType(MOVETYPE_NOCLIP);
	SetTakeDamage(DAMAGEABLE_EVENTS_ONLY);
	m_flTurn = 0.0f;
	m_flExtension = 0.0f;
	m_flNextLoadSoundTime = 0.0f;
	m_flNextDropAllowedTime = 0.0f;
	m_flSlowRaiseTime = 0.0f;
	m_bDropping = false;
	SetMagnetOn(false);
	// A crane starts with the player's limits; SetNPCDriver switches them when an NPC takes over
	// and when it leaves.
	UseSpeeds(kPlayerSpeeds);
	SetPoseParameterByName("armextensionpose", m_flExtension);
	CreateVPhysics();
	SetNextThink(VehicleFirstThinkTime());
}

// Replaces the limits and accelerations but not the rates in progress, so a crane already turning
// moves to its new maximum step by step instead of jumping.
void CPropCrane::UseSpeeds(const Speeds& speeds)
{
	m_flMaxExtensionSpeed = speeds.maxExtension;
	m_flMaxTurnSpeed = speeds.maxTurn;
	m_flExtensionAccel = speeds.extensionAccel;
	m_flExtensionDecel = speeds.extensionDecel;
	m_flTurnAccel = speeds.turnAccel;
	m_flTurnDecel = speeds.turnDecel;
}

// Keeps the networked flag alone; the magnet's own state is changed by SwitchMagnetOn and
// SwitchMagnetOff. Clients are notified on a real change.
void CPropCrane::SetMagnetOn(bool on)
{
	if (m_bMagnetOn == on)
		return;
	m_bMagnetOn = on;
	NetworkStateChanged();
}

// Finds the magnet and builds the hanging gear here, not in Spawn, because the named magnet may
// spawn after the crane. Without a usable magnet or tip the crane removes itself.
void CPropCrane::Activate()
{
	BaseClass::Activate();
	// A restored crane has its magnet, tip, rope and group back already.
	if (m_hCraneMagnet.Get())
		return;
	const char* name = GetEntityName() != STRING_NONE ? STRING(GetEntityName()) : "";
	if (m_iszMagnetName == STRING_NONE || !*STRING(m_iszMagnetName))
	{
		Warning("prop_vehicle_crane %s has no magnet entity specified!\n", name);
		UTIL_Remove(this);
		return;
	}
	// The cast rejects an entity that has the right name but is not a magnet, which GetMagnet's
	// unchecked cast depends on.
	auto* magnet = dynamic_cast<CPhysMagnet*>(gEntList.FindEntityByName(nullptr, STRING(m_iszMagnetName)));
	if (!magnet)
	{
		Warning("prop_vehicle_crane %s failed to find magnet %s.\n", name, STRING(m_iszMagnetName));
		UTIL_Remove(this);
		return;
	}
	m_hCraneMagnet = magnet;
	magnet->SetShadowCastDistance(2048.0f);
	if (physenv)
	{
		constraint_groupparams_t group;
		group.additionalIterations = 0;
		group.minErrorTicks = 15;
		group.errorTolerance = 3.0f;
		m_pConstraintGroup = physenv->CreateConstraintGroup(group);
		// The group belongs to the crane; the magnet just borrows the pointer, and the crane's
		// destructor takes it back.
		magnet->SetConstraintGroup(m_pConstraintGroup);
	}

	Vector tipOrigin;
	QAngle tipAngles;
	// The tip starts exactly at the arm's cable attachment, so the spring's rest length is
	// measured from the right place.
	GetAttachmentByName("cable_tip", tipOrigin, tipAngles);
	CCraneTip* tip = CCraneTip::Create(magnet, m_pConstraintGroup, tipOrigin, tipAngles);
	if (!tip)
	{
		// The group may exist by now; the destructor takes it from the magnet and destroys it.
		UTIL_Remove(this);
		return;
	}
	m_hCraneTip = tip;
	if (m_pConstraintGroup)
		m_pConstraintGroup->Activate();

	// A magnet without the attachment gives a value that is not positive; the rope then gets 0,
	// matching CableEnd's fall back to the origin.
	const int magnetAttachment = std::max(magnet->LookupAttachment("magnetcable_a"), 0);
	if (CRopeKeyframe* rope = CRopeKeyframe::CreateRope(this, magnet, 1, magnetAttachment, 3, "cable/cable.vmt", 5))
	{
		rope->NetworkSet(rope->m_Width, 3.0f);
		rope->NetworkSet(rope->m_nSegments, 5);
		rope->EnableWind(false);
		rope->SetupHangDistance(0.0f);
		// The drawn rope is a tenth longer than the distance from tip to magnet, so 300 units give
		// 330. It is for show; the spring carries the load.
		rope->NetworkSet(rope->m_RopeLength, static_cast<int>(1.1f * (tipOrigin - magnet->GetAbsOrigin()).Length()));
		m_hRope = rope;
	}
	// Whatever state the map gave the magnet, a new crane begins with it off.
	SwitchMagnetOff();
}

int CPropCrane::ObjectCaps() { return BaseClass::ObjectCaps() | CAPS_IMPULSE_USE; }

bool CPropCrane::CreateVPhysics()
{
	BaseClass::CreateVPhysics();
	// The count must match the number of names in kFollowerBones.
	m_BoneFollowerManager->InitBoneFollowers(this, 3, const_cast<const char**>(kFollowerBones));
	return true;
}

void CPropCrane::OnRestore()
{
	BaseClass::OnRestore();
	// The followers are not among the saved fields, so they are built again after a load.
	CreateVPhysics();
	// The group is the crane's to save; the magnet gets it back from the crane.
	if (CPhysMagnet* magnet = GetMagnet())
		magnet->SetConstraintGroup(m_pConstraintGroup);
}

void CPropCrane::UpdateOnRemove()
{
	m_BoneFollowerManager->DestroyBoneFollowers();
	BaseClass::UpdateOnRemove();
}

void CPropCrane::Use(CBaseEntity* activator, CBaseEntity*, UseMode, float value)
{
	SeatUse(&m_ServerVehicle, activator, value);
}

// Null once the magnet has been removed, because the handle no longer resolves. Callers must test
// for it: the crane can outlive its magnet.
CPhysMagnet* CPropCrane::GetMagnet() const { return static_cast<CPhysMagnet*>(m_hCraneMagnet.Get()); }

CCraneTip* CPropCrane::GetTip() const { return static_cast<CCraneTip*>(m_hCraneTip.Get()); }

// Falls back to the crane's own origin when there is no tip, so callers get a usable point either
// way.
Vector CPropCrane::GetCraneTipPosition() const
{
	CCraneTip* tip = GetTip();
	return tip ? tip->GetAbsOrigin() : GetAbsOrigin();
}

float CPropCrane::GetTotalMassAttached() const
{
	CPhysMagnet* magnet = GetMagnet();
	return magnet ? magnet->GetTotalMassAttachedObjects() : 0.0f;
}

Vector CPropCrane::GetMagnetVelocity() const
{
	Vector velocity;
	CPhysMagnet* magnet = GetMagnet();
	if (IPhysicsObject* body = magnet ? magnet->VPhysicsGetObject() : nullptr)
		body->GetVelocity(&velocity, nullptr);
	return velocity;
}

CBaseEntity* CPropCrane::GetDriver()
{
	// An NPC at the controls takes precedence over a player in the seat.
	if (CBaseEntity* npc = m_hNPCDriver.Get())
		return npc;
	return m_hPlayer.Get();
}

// Aims at the driver's eye position instead of the crane's centre, whether or not someone sits
// there. Noisy shots are shifted by up to 8 units on each axis.
Vector CPropCrane::BodyTarget(const Vector&, bool noisy)
{
	Vector eyes;
	QAngle angles;
	GetAttachmentByName("vehicle_driver_eyes", eyes, angles);
	if (noisy)
		eyes += RandomVectorInRange(-8.0f, 8.0f);
	return eyes;
}

void CPropCrane::GetVectors(Vector* forward, Vector* right, Vector* up) const
{
	// The crane's arm runs along its local y axis; x is its right, not negated.
	const Matrix3x4& frame = EntityToWorldTransform();
	if (forward)
		MatrixGetColumn(frame, 1, *forward);
	if (right)
		MatrixGetColumn(frame, 0, *right);
	if (up)
		MatrixGetColumn(frame, 2, *up);
}

void CPropCrane::InputForcePlayerIn(InputData&)
{
	CBasePlayer* player = ToBasePlayer(UTIL_PlayerByIndex(1));
	// Only a player already seated blocks this; the input names no one, so the first client slot
	// is used.
	if (!player || m_hPlayer.Get())
		return;
	m_ServerVehicle.HandlePassengerEntry(player, false);
}

// --- controls and motion -----------------------------------------------------------------------------------------

void CPropCrane::UpdateControls(int buttons, int pressed, float steering, float dt)
{
	// Read before UpdateArmControls changes it, so UpdateArmSounds can tell a start or a stop from
	// a held key.
	const bool wasExtending = m_bExtending;
	const ArmControls arm{m_iTurning,	m_flTurn,	   m_bExtending,		 m_flExtensionRate, m_flMaxTurnSpeed,
						  m_flTurnAccel, m_flTurnDecel, m_flMaxExtensionSpeed, m_flExtensionAccel, m_flExtensionDecel};
	UpdateArmControls(arm, buttons, steering, dt);
	// The same scale as the cannon's: ten degrees a second for each unit of turn rate.
	SetLocalAngularVelocity(QAngle(0.0f, 10.0f * m_flTurn, 0.0f));

	CPhysMagnet* magnet = GetMagnet();
	if ((pressed & kAttackButtons) && magnet)
	{
		// Anything held falls at once, lock-out or not; an empty magnet drops when it may.
		if (magnet->GetTotalMassAttachedObjects() != 0.0f)
			SwitchMagnetOff();
		else if (!m_bDropping && m_flNextDropAllowedTime < Now())
		{
			SwitchMagnetOn();
			m_bDropping = true;
			// A hit left over from before would end this drop at the next UpdateCraneMotion,
			// before the magnet had fallen.
			magnet->m_bHasHitSomething = false;
			SetSpringConstant(kDropSpring);
			m_ServerVehicle.PlaySound(VS_MISC1);
		}
	}
	UpdateArmSounds(m_ServerVehicle, arm, wasExtending, dt);
}

void CPropCrane::SetSpringConstant(float constant)
{
	// Does nothing without a tip or spring, so callers need not check.
	CCraneTip* tip = GetTip();
	if (IPhysicsSpring* spring = tip ? tip->GetSpring() : nullptr)
		spring->SetSpringConstant(constant);
}

void CPropCrane::SwitchMagnetOn()
{
	CPhysMagnet* magnet = GetMagnet();
	// The magnet is driven by a toggle, so this test is what makes the call mean on: toggling an
	// active magnet would switch it off and drop the load. SwitchMagnetOff has the opposite test
	// for the same reason.
	if (!magnet || magnet->m_bActive)
		return;
	variant_t none;
	magnet->AcceptInput("Toggle", this, this, none, 0);
	m_ServerVehicle.PlaySound(VS_MISC3);
	SetMagnetOn(true);
}

void CPropCrane::SwitchMagnetOff()
{
	CPhysMagnet* magnet = GetMagnet();
	if (!magnet || !magnet->m_bActive)
		return;
	variant_t none;
	magnet->AcceptInput("Toggle", this, this, none, 0);
	m_ServerVehicle.PlaySound(VS_MISC3);
	SetMagnetOn(false);
}

// Advances the arm, then the drop or haul, then the tip, then the load sound. It must be called by
// one route at a time with that route's own interval: SetupMove passes the frame time, the think
// passes a tenth of a second.
void CPropCrane::UpdateCraneMotion(float dt)
{
	m_flExtension = AdvanceArmPose(this, m_flExtension, m_flExtensionRate, dt);
	CPhysMagnet* magnet = GetMagnet();
	const float now = Now();
	if (m_bDropping)
	{
		// The drop ends on contact and not after a set time; until the magnet reports a hit, the
		// spring keeps its dropping constant and no new drop can start.
		if (magnet && magnet->m_bHasHitSomething)
		{
			SetSpringConstant(kRaiseSpring);
			m_bDropping = false;
			m_flNextDropAllowedTime = now + kDropLockout;
			m_flSlowRaiseTime = now;
			m_ServerVehicle.PlaySound(VS_MISC2);
		}
	}
	else if (now < m_flSlowRaiseTime + kRaiseTime)
	{
		// The haul stiffens from the raising constant to the holding one over five seconds.
		const float elapsed = std::clamp(now - m_flSlowRaiseTime, 0.0f, kRaiseTime);
		// Linear in time: 2.5 s after the hit the constant is halfway between raising and holding.
		// A new drop during the haul takes the branch above, so its dropping constant is not
		// overwritten here.
		SetSpringConstant(kRaiseSpring + (kHoldSpring - kRaiseSpring) / kRaiseTime * elapsed);
	}
	// The tip needs moving just when the arm or cab does, or during a drop. It comes after
	// AdvanceArmPose so that the attachment is read from the new pose.
	if (m_bDropping || m_flExtensionRate != 0.0f || GetLocalAngularVelocity() != QAngle(0, 0, 0))
		MoveTipToCableEnd();

	// The load must weigh more than 100, and at least five seconds must have passed since the last
	// strain.
	if (magnet && m_flNextLoadSoundTime < now && magnet->GetTotalMassAttachedObjects() > kLoadSoundMass)
	{
		const float turning = m_flMaxTurnSpeed > 0.0f ? std::clamp(std::fabs(m_flTurn) / m_flMaxTurnSpeed, 0.0f, 1.0f)
													  : 0.0f;
		// A strain now and then: one update in twenty at rest, three in twenty at full turn.
		if (EngineRandomFloat(0.0f, 1.0f) > 0.95f - 0.1f * turning)
		{
			const string_t sound = m_ServerVehicle.GetVehicleSounds().iszSound[VS_MISC4];
			if (sound != STRING_NONE && *STRING(sound))
			{
				// Heard from the magnet, where the load hangs, and not from the cab.
				CPASAttenuationFilter filter(magnet, 0.8f);
				EmitSoundParams params;
				params.m_nChannel = kChannelVoice;
				params.m_pSoundName = STRING(sound);
				params.m_flVolume = 1.0f;
				params.m_SoundLevel = kSoundLevelNormal;
				EmitSound(filter, magnet->entindex(), params);
			}
			// The wait starts even when the script names no sound, so the lookup is not repeated
			// on the next updates.
			m_flNextLoadSoundTime = now + kLoadSoundInterval;
		}
	}
}

// The tip does not follow the arm by itself, so both its entity position and its physics shadow
// are brought to the cable attachment. Without the shadow update the spring would go on pulling
// toward the old place.
void CPropCrane::MoveTipToCableEnd()
{
	CCraneTip* tip = GetTip();
	if (!tip)
		return;
	Vector origin;
	QAngle angles;
	GetAttachmentByName("cable_tip", origin, angles);
	tip->SetAbsOrigin(origin);
	// The shadow is given two ticks to arrive, so it is carried there and not snapped, which would
	// jerk the spring and the magnet.
	if (IPhysicsObject* body = tip->VPhysicsGetObject())
		body->UpdateShadow(origin, QAngle(0, 0, 0), true, 2.0f * TickInterval());
}

void CPropCrane::Think()
{
	SetNextThink(Now() + kCraneThinkInterval);
	if (CBaseEntity* driver = GetDriver())
	{
		BaseClass::Think();
		// With a player driving, no motion is applied in this think: SetupMove already does it
		// each command, and doing it here too would move the arm twice.
		if (m_hNPCDriver.Get())
			m_ServerVehicle.NPC_DriveVehicle();
		StudioFrameAdvance();
		if (IsSequenceFinished() && (m_bEnterAnimOn || m_bExitAnimOn))
		{
			if (m_bEnterAnimOn)
				UTIL_HintText(ToBasePlayer(driver), "#Brixel_Hint_CraneKeys");
			m_ServerVehicle.HandleEntryExitFinish(m_bExitAnimOn, true);
		}
	}
	else
	{
		// An abandoned crane still finishes its drop and haul, and an arm left in motion keeps its
		// last rate, since no controls run to slow it.
		UpdateCraneMotion(kCraneThinkInterval);
	}
	m_BoneFollowerManager->UpdateBoneFollowers();
}

// --- drivers -----------------------------------------------------------------------------------------------------

void CPropCrane::SetNPCDriver(CAI_BaseNPC* driver)
{
	m_hNPCDriver = driver;
	m_nNPCButtons = 0;
	m_flExtensionAccel = kNPCSpeeds.extensionAccel;
	if (driver)
	{
		UseSpeeds(kNPCSpeeds);
		SetOwnerEntity(m_hNPCDriver.Get());
	}
	else
	{
		UseSpeeds(kPlayerSpeeds);
		SetOwnerEntity(nullptr);
		m_ServerVehicle.SoundShutdown(1.0f);
	}
}

void CPropCrane::SetupMove(CBasePlayer* player, CUserCmd* command, IMoveHelper*, PlayerMoveData*)
{
	// Keys are ignored during the climbing animations, but the motion below still runs so a drop
	// or haul in progress goes on. Steering is 0 because a player turns by the left and right
	// keys.
	if (!m_bEnterAnimOn && !m_bExitAnimOn && player)
		UpdateControls(command ? command->buttons : 0, player->m_afButtonPressed, 0.0f, FrameTime());
	UpdateCraneMotion(FrameTime());
}

bool CPropCrane::CanEnterVehicle(CBaseEntity* entity)
{
	CBaseEntity* driver = GetDriver();
	// A locked crane refuses even its present driver.
	return (!driver || driver == entity) && !m_bLocked;
}

bool CPropCrane::CanExitVehicle(CBaseEntity*)
{
	// Locking works both ways: someone already inside cannot leave until it is unlocked. The cab
	// must also have stopped turning completely.
	return !m_bLocked && GetLocalAngularVelocity() == QAngle(0, 0, 0) && !m_bEnterAnimOn && !m_bExitAnimOn;
}

void CPropCrane::SetVehicleEntryAnim(bool on) { SeatSetEntryAnim(this, Seat(), on); }

void CPropCrane::SetVehicleExitAnim(bool on, const Vector& eyeExitPoint)
{
	SeatSetExitAnim(this, Seat(), on, eyeExitPoint);
}

void CPropCrane::EnterVehicle(CBaseCombatCharacter* passenger)
{
	// The passenger is seated before the engine sound starts; ExitVehicle empties the seat before
	// the sound shuts down.
	SeatEnter(this, Seat(), passenger, m_playerOn);
	m_ServerVehicle.SoundStart();
}

void CPropCrane::ExitVehicle(int)
{
	SeatExit(this, Seat(), m_playerOff);
	m_ServerVehicle.SoundShutdown(1.0f);
}

// --- damage and overlays -----------------------------------------------------------------------------------------

void CPropCrane::TraceAttack(const CTakeDamageInfo& info, const Vector&, TraceResult* trace)
{
	// Only a hit on the cab's seat reaches the driver; the crane itself takes nothing.
	CBaseEntity* player = m_hPlayer.Get();
	if (trace && trace->hitbox == 1 && player)
		player->TakeDamage(info);
}

// Passes damage on to the seated player, except crushing, so a load or the crane's own parts
// pressing on it do not hurt the driver this way. Returning 0 reports no damage taken by the
// crane.
int CPropCrane::OnTakeDamage(const CTakeDamageInfo& info)
{
	CBaseEntity* player = m_hPlayer.Get();
	if (player && !(info.GetDamageType() & DMG_CRUSH))
	{
		CTakeDamageInfo copy = info;
		player->TakeDamage(copy);
	}
	return 0;
}

void CPropCrane::DrawDebugGeometryOverlays()
{
	CPhysMagnet* magnet = GetMagnet();
	CCraneTip* tip = GetTip();
	// Draws the line the spring acts along, from the magnet's cable end to the tip, when the
	// constraint overlay is on.
	if ((m_debugOverlays & kOverlayConstraints) && magnet && tip)
		DebugOverlay_Line(CableEnd(magnet), tip->GetAbsOrigin(), 255, 255, 255, true, 0.1f);
	BaseClass::DrawDebugGeometryOverlays();
}
