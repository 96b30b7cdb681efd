/*
 * Adds a lowered pose, timed clip refills and view model bob to the common weapon. Deploy,
 * LowerWeapon and RaiseFromLowered only set the lowered flag and timers; WeaponIdle later reads
 * them to pick the idle animation. Holster records a time that ItemHolsterFrame measures against
 * while the weapon is not the active one. The bob lives in one state shared by all weapons,
 * written by ComputeViewModelBob and applied by ApplyViewModelBob.
 */
#include "client/gameplay/c_basekrcombatweapon.h"

#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "client/entry/client_clock.h"
#include "client/entry/client_util.h"
#include "client/entry/dt_recv.h"
#include "client/entry/engine_interfaces.h"
#include "client/gameplay/c_basekrplayer.h"
#include "client/gameplay/kr_weapon_identity.h"
#include "client/player/c_baseviewmodel.h"
#include "platform/engine/engine_client.h"
#include "shared/animation/activities.h"

ConVar sk_auto_reload_time("sk_auto_reload_time", "3", 0x2000);
// Registered for configs that set them; the bob below keeps its own constants.
ConVar cl_bobcycle("cl_bobcycle", "0.8", 0);
ConVar cl_bob("cl_bob", "0.002", 0);
ConVar cl_bobup("cl_bobup", "0.5", 0);
ConVar v_iyaw_cycle("v_iyaw_cycle", "2", 0);
ConVar v_iroll_cycle("v_iroll_cycle", "0.5", 0);
ConVar v_ipitch_cycle("v_ipitch_cycle", "1", 0);
ConVar v_iyaw_level("v_iyaw_level", "0.3", 0);
ConVar v_iroll_level("v_iroll_level", "0.1", 0);
ConVar v_ipitch_level("v_ipitch_level", "0.3", 0);

namespace
{

constexpr float kLoweredDeployDelay = 1.0f;
constexpr float kRaiseTime = 0.5f;
constexpr float kMaxBobSpeed = 320.0f;
// This is 1 / 320, so at top speed the bob clock runs in real time, and at 160 it runs at half
// rate.
constexpr float kBobTimePerSpeed = 0.003125f;
constexpr float kBobScale = 0.005f;
constexpr float kBobMin = -7.0f;
constexpr float kBobMax = 4.0f;

// Where a cycle of this length stands: the vertical one multiplies by the inverse of its length
// (2.2222223), the lateral one divides by 0.9.
float CycleAt(float bobTime, float cycleLength, float inverseCycle)
{
	// Truncation removes whole cycles: for time 1.0 and length 0.45, two cycles come off, leaving
	// 0.1, which is about 0.22 of a cycle.
	float cycle = bobTime - static_cast<float>(static_cast<int>(bobTime * inverseCycle)) * cycleLength;
	return cycle * inverseCycle;
}
float CycleAt(float bobTime, float cycleLength)
{
	float cycle = bobTime - static_cast<float>(static_cast<int>(bobTime / cycleLength)) * cycleLength;
	return cycle / cycleLength;
}

// One bob: the cycle as an angle, and its offset at that speed.
float BobAt(float cycle, float scaledSpeed)
{
	const double angle = cycle < 0.5f ? static_cast<double>(cycle) * 2.0 * M_PI
									  : M_PI + (static_cast<double>(cycle) - 0.5) * 2.0 * M_PI;
	// The 0.3 offset makes the swing uneven: at top speed the scaled speed is 1.6, so the bob runs
	// from -0.64 at cycle 0.75 to 1.6 at cycle 0.25.
	float bob = scaledSpeed * (0.7f * static_cast<float>(std::sin(angle)) + 0.3f);
	if (bob > kBobMax)
		bob = kBobMax;
	if (bob < kBobMin)
		bob = kBobMin;
	return bob;
}
} // namespace

// The function's static outlives every weapon, so switching weapons continues the bob where it
// was.
C_BaseKRCombatWeapon::BobState& C_BaseKRCombatWeapon::SharedBob()
{
	static BobState state = {0.0f, 0.0f, 0.0f, 0.0f};
	return state;
}

// False without a view model, and a negative sequence means the activity is missing. Callers check
// this first so they don't enter a pose that can't be shown.
bool C_BaseKRCombatWeapon::ViewModelHas(int activity) const
{
	C_BaseViewModel* viewModel = GetOwnerViewModel();
	return viewModel && viewModel->SelectWeightedSequence(activity) >= 0;
}

bool C_BaseKRCombatWeapon::Deploy()
{
	auto* player = dynamic_cast<C_BaseKRPlayer*>(GetOwner());
	// DefaultDeploy comes last because it acts; the checks before it must pass first. If it fails,
	// the common deploy below still runs.
	if (player && player->m_KR2Local.m_bWeaponLowered && ViewModelHas(ACT_VM_IDLE_LOWERED) &&
		DefaultDeploy(GetViewModel(0), GetWorldModel(), ACT_VM_IDLE_LOWERED, GetAnimPrefix()))
	{
		m_bLowered = true;
		const float ready = ClientCurTime() + kLoweredDeployDelay;
		player->m_flNextAttack = ready;
		m_flNextPrimaryAttack = ready;
		m_flNextSecondaryAttack = ready;
		return true;
	}
	// Clears a flag left from an earlier lowered deploy, which would otherwise make WeaponIdle
	// choose the lowered idle.
	m_bLowered = false;
	return C_BaseCombatWeapon::Deploy();
}

bool C_BaseKRCombatWeapon::LowerWeapon()
{
	if (!ViewModelHas(ACT_VM_IDLE_LOWERED))
		return false;
	m_bLowered = true;
	return true;
}

bool C_BaseKRCombatWeapon::RaiseFromLowered()
{
	if (!ViewModelHas(ACT_VM_LOWERED_TO_IDLE))
		return false;
	m_bLowered = false;
	// Gives the raise half a second: raised at 10.0, WeaponIdle forces the normal idle only after
	// 10.5 if the lowered one still shows.
	m_flRaiseTime = ClientCurTime() + kRaiseTime;
	return true;
}

// The lowered pose applies only while the ideal activity is one of the four idle ones. During
// other activities this answers false, but the flag is kept, so the pose returns afterwards.
bool C_BaseKRCombatWeapon::ShouldShowLowered()
{
	const int ideal = GetIdealActivity();
	if (ideal != ACT_VM_IDLE && ideal != ACT_VM_IDLE_TO_LOWERED && ideal != ACT_VM_IDLE_LOWERED &&
		ideal != ACT_VM_LOWERED_TO_IDLE)
		return false;
	return m_bLowered;
}

void C_BaseKRCombatWeapon::WeaponIdle()
{
	const int current = GetActivity();
	if (ShouldShowLowered())
	{
		const bool lowering =
			current == ACT_TRANSITION || current == ACT_VM_IDLE_TO_LOWERED || current == ACT_VM_IDLE_LOWERED;
		// A weapon not yet lowering is switched at once; one already on its way waits for its idle
		// time, so the animation isn't restarted each call.
		if (!lowering || HasWeaponIdleTimeElapsed())
			SendWeaponAnim(ACT_VM_IDLE_LOWERED);
		return;
	}
	// Raised a while ago but still showing the lowered idle: the normal idle at once.
	if ((m_flRaiseTime < ClientCurTime() && current == ACT_VM_IDLE_LOWERED) || HasWeaponIdleTimeElapsed())
		SendWeaponAnim(ACT_VM_IDLE);
}

bool C_BaseKRCombatWeapon::Holster(C_BaseCombatWeapon* switchingTo)
{
	// A refused holster leaves the recorded time untouched.
	if (!C_BaseCombatWeapon::Holster(switchingTo))
		return false;
	m_flHolsterTime = ClientCurTime();
	return true;
}

void C_BaseKRCombatWeapon::ItemHolsterFrame()
{
	C_BasePlayer* player = GetPlayerOwner();
	if (!player || player->GetActiveWeapon() == this)
		return;
	if (ClientCurTime() - m_flHolsterTime > sk_auto_reload_time.GetFloat())
	{
		FillClipsFromReserve();
		// Restarts the wait, so refills repeat at intervals: holstered at 10 with the default 3,
		// the first comes just after 13 and the next just after 16. Without this, every later call
		// would refill.
		m_flHolsterTime = ClientCurTime();
	}
}

float C_BaseKRCombatWeapon::ComputeViewModelBob()
{
	C_BasePlayer* player = GetPlayerOwner();
	// With no frame time or no owner the shared values stay as they were, and ApplyViewModelBob
	// still uses them.
	if (ClientFrameTime() == 0.0f || !player)
		return 0.0f;
	BobState& bob = SharedBob();
	const Vector& velocity = player->GetAbsVelocity();
	// Vertical speed is left out, so falling or rising alone doesn't advance the bob.
	float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
	if (speed > kMaxBobSpeed)
		speed = kMaxBobSpeed;
	if (speed < -kMaxBobSpeed)
		speed = -kMaxBobSpeed;
	const float now = ClientCurTime();
	// Distance-like time: 0.1 seconds at speed 160 adds 0.05. The elapsed time counts from the
	// last computation by any weapon.
	bob.bobTime += (now - bob.lastBobTime) * speed * kBobTimePerSpeed;
	bob.lastBobTime = now;
	const float scaledSpeed = speed * kBobScale;
	bob.verticalBob = BobAt(CycleAt(bob.bobTime, 0.45f, 2.2222223f), scaledSpeed);
	// The lateral cycle is twice as long as the vertical one, giving two vertical bobs for each
	// sideways sway.
	bob.lateralBob = BobAt(CycleAt(bob.bobTime, 0.9f), scaledSpeed);
	return 0.0f;
}

void C_BaseKRCombatWeapon::ApplyViewModelBob(C_BaseViewModel*, Vector& origin, QAngle& angles)
{
	Vector forward, right;
	// The axes are taken before the angles are changed below, so the shifts follow the unbobbed
	// view.
	AnglesToVectors(angles, &forward, &right, nullptr);
	// The return value is always 0; the results arrive through the shared state.
	ComputeViewModelBob();
	const BobState& bob = SharedBob();
	// A vertical bob of 1.6 moves the model 0.16 forward and 0.16 up, adds 0.8 to roll and takes
	// 0.64 from pitch.
	origin += forward * (bob.verticalBob * 0.1f);
	origin.z += bob.verticalBob * 0.1f;
	angles.z += bob.verticalBob * 0.5f;
	angles.x -= bob.verticalBob * 0.4f;
	angles.y -= bob.lateralBob * 0.3f;
	origin += right * (bob.lateralBob * 0.8f);
}

// --- network identities -------------------------------------------------------------------------

KR_WEAPON_IDENTITY(C_BaseKRCombatWeapon, C_BaseCombatWeapon, CBaseKRCombatWeapon, DT_BaseKRCombatWeapon,
				   DT_BaseCombatWeapon)
KR_WEAPON_IDENTITY(C_KRMachineGun, C_BaseKRCombatWeapon, CKRMachineGun, DT_KRMachineGun, DT_BaseKRCombatWeapon)
KR_WEAPON_IDENTITY(C_KRSelectFireMachineGun, C_KRMachineGun, CKRSelectFireMachineGun, DT_KRSelectFireMachineGun,
				   DT_KRMachineGun)
KR_WEAPON_IDENTITY(C_BaseKRBludgeonWeapon, C_BaseKRCombatWeapon, CBaseKRBludgeonWeapon, DT_BaseKRBludgeonWeapon,
				   DT_BaseKRCombatWeapon)
KR_WEAPON_IDENTITY(C_WeaponCitizenPackage, C_BaseKRCombatWeapon, CWeaponCitizenPackage, DT_WeaponCitizenPackage,
				   DT_BaseKRCombatWeapon)
KR_WEAPON_MAP_NAME("basekrcombatweapon", C_BaseKRCombatWeapon, CBaseKRCombatWeapon);
KR_WEAPON_MAP_NAME("weapon_citizenpackage", C_WeaponCitizenPackage, CWeaponCitizenPackage);
