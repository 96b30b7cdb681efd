// The server vehicle shared by every driveable vehicle.
#include "server/vehicles/vehicle_base.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "brodel1/convar/convar.h"
#include "brodel1/keyvalues/keyvalues.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "brodel1/studio/studio.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/physics_engine.h"
#include "server/animation/baseanimating.h"
#include "server/animation/basecombatweapon.h"
#include "server/effects/entity_blocker.h"
#include "server/effects/player_surface_trigger.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_messages.h"
#include "server/entry/util_trace.h"
#include "shared/animation/activities.h"
#include "shared/sound/soundenvelope.h"
#include "shared/entry/usercmd.h"
#include "shared/movement/imovehelper.h"
#include "server/player/gamerules.h"
#include "server/game_layer/qv_player.h"
#include "server/player/kr2_player.h"
#include "server/player/player.h"

namespace
{
// When set, GetExitAnimToUse and HandleEntryExitFinish draw the spots they test or pick for ten
// seconds.
ConVar g_debug_vehicleexit("g_debug_vehicleexit", "0", 0x4000);

// The second mask is the first plus the bits 0x30. Just the downward sweep in GetExitAnimToUse
// uses it; the fit tests and sight lines keep to the plain mask.
constexpr unsigned int kMaskPlayerSolid = 0x201400B;
constexpr unsigned int kMaskPlayerSolidWater = 0x201403B;
// Used both up and down from an exit's feet position, so a full sweep from the raised start covers
// 128 units and one from the feet covers 64.
constexpr float kExitDrop = 64.0f;

// Eye height above the feet. Exit attachments mark where the eyes end up, so this is subtracted to
// get a hull origin and added back to get an eye point. All three helpers have fixed values for
// when no game rules exist.
Vector StandingView() { return g_gameRules ? g_gameRules->GetViewVectors()->m_vView : Vector(0, 0, 64); }
Vector StandingHullMin() { return g_gameRules ? g_gameRules->GetViewVectors()->m_vHullMin : Vector(-16, -16, 0); }
Vector StandingHullMax() { return g_gameRules ? g_gameRules->GetViewVectors()->m_vHullMax : Vector(16, 16, 72); }

// Dropping z before normalizing makes the dot product of two results depend on heading alone: (3,
// 4, 7) becomes (0.6, 0.8, 0).
Vector Horizontal(const Vector& v)
{
	Vector flat(v.x, v.y, 0.0f);
	NormalizeVector(flat);
	return flat;
}

// Passing the same point twice tests whether a standing player fits there without moving. A null
// ignore lets the vehicle's own body block the hull as well.
void SweepHull(const Vector& from, const Vector& to, unsigned int mask, const CBaseEntity* ignore, TraceResult* trace)
{
	UTIL_TraceHull(from, to, StandingHullMin(), StandingHullMax(), mask, ignore, 0, trace);
}

// Rewinds the cycle and stamps the animation time so that a sequence plays from its first frame
// even if it was already the current one.
void RestartAnimation(CBaseAnimating* animating, int sequence)
{
	animating->SetCycle(0.0f);
	animating->NetworkSet(animating->m_flAnimTime, Now());
	animating->ResetSequence(sequence);
	animating->ResetClientsideFrame();
}
} // namespace

// No sound outlives its vehicle: the arm's, the skid's and the looping state sounds stop at once.
CBaseServerVehicle::~CBaseServerVehicle() { SoundShutdown(0.0f); }

// The parsed animation lists are not in this table, though m_iCurrentExitAnim indexes one of them.
// After a restore the list is parsed again from the model text, and the index still fits because
// that text yields the same order each time.
DATA_BEGIN_PLAIN(CBaseServerVehicle)
DATA_FIELD(m_nNPCButtons, FIELD_INTEGER)
DATA_FIELD(m_nPrevNPCButtons, FIELD_INTEGER)
DATA_FIELD(m_flTurnDegrees, FIELD_FLOAT)
DATA_FIELD(m_flVehicleVolume, FIELD_FLOAT)
DATA_EMBEDDED(m_vehicleSounds)
DATA_FIELD(m_iSoundGear, FIELD_INTEGER)
DATA_FIELD(m_flSpeedPercentage, FIELD_FLOAT)
DATA_CUSTOM_FIELD(m_pStateSound, GetSoundSaveRestoreOps())
DATA_CUSTOM_FIELD(m_pStateSoundFade, GetSoundSaveRestoreOps())
DATA_FIELD(m_soundState, FIELD_INTEGER)
DATA_FIELD(m_soundStateStartTime, FIELD_TIME)
DATA_FIELD(m_lastSpeed, FIELD_FLOAT)
DATA_FIELD(m_iCurrentExitAnim, FIELD_INTEGER)
DATA_FIELD(m_vecCurrentExitEndPoint, FIELD_POSITION_VECTOR)
DATA_FIELD(m_chPreviousTextureType, FIELD_CHARACTER)
DATA_FIELD(m_savedViewOffset, FIELD_VECTOR)
DATA_FIELD(m_hExitBlocker, FIELD_EHANDLE)
DATA_END()

bool HitsRiddenVehicle(CBaseEntity* enemy, CBaseEntity* hit, bool viaMoveParent)
{
	// Only a player can ride for this test; an NPC enemy gives false even when the hit entity is
	// its vehicle.
	if (!enemy || !hit || !enemy->IsPlayer())
		return false;
	CBaseEntity* vehicle = static_cast<CBasePlayer*>(enemy)->GetVehicleEntity();
	if (!vehicle)
		return false;
	if (hit == vehicle)
		return true;
	// Parts of a vehicle can be tied to it in two ways, so the caller picks which link counts. One
	// level is followed: a child of a child does not match.
	return viaMoveParent ? hit->GetMoveParent() == vehicle : hit->GetOwnerEntity() == vehicle;
}

void CBaseServerVehicle::SetVehicle(CBaseEntity* vehicle)
{
	// The cast gives null when the entity is no IDrivableVehicle, which is why the methods below
	// test m_pDrivableVehicle before using it. Both pointers must change together.
	m_pVehicle = vehicle;
	m_pDrivableVehicle = dynamic_cast<IDrivableVehicle*>(vehicle);
}

// --- who drives ------------------------------------------------------------------------------------

CBasePlayer* CBaseServerVehicle::GetPassenger(int)
{
	// The role is ignored because the driver's is the one seat. An NPC at the wheel yields null
	// here, so callers of GetDriver deal with players alone.
	CBaseEntity* driver = m_pDrivableVehicle ? m_pDrivableVehicle->GetDriver() : nullptr;
	return driver && driver->IsPlayer() ? static_cast<CBasePlayer*>(driver) : nullptr;
}

CBasePlayer* CBaseServerVehicle::GetDriver() { return GetPassenger(VEHICLE_ROLE_DRIVER); }

int CBaseServerVehicle::GetPassengerRole(CBaseCombatCharacter* passenger)
{
	// Compares with the raw driver rather than GetDriver, so an NPC driver gets the driver role
	// too. The test for a null passenger comes first, since otherwise null would match an empty
	// seat.
	CBaseEntity* driver = m_pDrivableVehicle ? m_pDrivableVehicle->GetDriver() : nullptr;
	return passenger && driver == static_cast<CBaseEntity*>(passenger) ? VEHICLE_ROLE_DRIVER : VEHICLE_ROLE_NONE;
}

void CBaseServerVehicle::GetVehicleViewPosition(int, Vector* origin, QAngle* angles)
{
	// With no player driving, angles keep what the caller put there; the origin is written either
	// way.
	if (CBasePlayer* driver = GetDriver())
		*angles = driver->EyeAngles();
	*origin = m_pVehicle->GetAbsOrigin();
}

void CBaseServerVehicle::GetPassengerStartPoint(int role, Vector* point, QAngle* angles)
{
	if (CBaseAnimating* animating = m_pVehicle->GetBaseAnimating())
	{
		// Role 1, for example, looks up "vehicle_feet_passenger1". An index of zero or less counts
		// as not found and leads to the vehicle's origin. The angles argument is left untouched on
		// both paths.
		char name[32];
		snprintf(name, sizeof(name), "vehicle_feet_passenger%d", role);
		int attachment = animating->LookupAttachment(name);
		QAngle ignored;
		if (attachment > 0 && animating->GetAttachment(attachment, *point, ignored))
			return;
	}
	(void)angles;
	*point = m_pVehicle->GetAbsOrigin();
}

// --- the driver's commands -----------------------------------------------------------------------------

void CBaseServerVehicle::SetupMove(CBasePlayer* player, CUserCmd* command, IMoveHelper* helper, PlayerMoveData* move)
{
	if (m_pDrivableVehicle)
		m_pDrivableVehicle->SetupMove(player, command, helper, move);
}

void CBaseServerVehicle::ProcessMovement(CBasePlayer* player, PlayerMoveData* move)
{
	if (!m_pDrivableVehicle)
		return;
	// The vehicle moves first, so the ground trace below starts from where the player is after
	// this command.
	m_pDrivableVehicle->ProcessMovement(player, move);

	// Surface triggers keep hearing of the ground under a driver as they do under a walker.
	const Vector origin = player->GetAbsOrigin();
	// The trace skips the vehicle, as it would otherwise report the car's own floor instead of the
	// ground up to 256 units below.
	TraceResult trace;
	UTIL_TraceLine(origin, origin - Vector(0, 0, 256), kMaskPlayerSolid, m_pVehicle, 0, &trace);
	IPhysicsSurfaceTable* props = MoveHelper() ? MoveHelper()->GetSurfaceProps() : nullptr;
	const surfacedata_t* surface = props ? props->GetSurfaceData(trace.surface.surfaceProps) : nullptr;
	const char material = surface ? static_cast<char>(surface->game.material) : 0;
	// Triggers are told on a change of material only. Without surface data the material is 0,
	// which is reported once like any other change.
	if (material != m_chPreviousTextureType)
	{
		CEnvPlayerSurfaceTrigger::ReportPlayerSurface(player, material);
		m_chPreviousTextureType = material;
	}
}

void CBaseServerVehicle::FinishMove(CBasePlayer* player, CUserCmd* command, PlayerMoveData* move)
{
	if (m_pDrivableVehicle)
		m_pDrivableVehicle->FinishMove(player, command, move);
}

void CBaseServerVehicle::ItemPostFrame(CBasePlayer* player)
{
	if (!m_pDrivableVehicle)
		return;
	// The vehicle gets its turn before the use key is looked at, so its weapons still run in the
	// frame the driver leaves.
	m_pDrivableVehicle->ItemPostFrame(player);
	// A vehicle that forbids leaving swallows the key press silently. The denied response is for a
	// driver who may leave but for whom HandlePassengerExit found no way out.
	if ((player->m_afButtonPressed & BUTTON_USE) && m_pDrivableVehicle->CanExitVehicle(player))
	{
		if (!HandlePassengerExit(player))
			player->OnUseDenied(m_pVehicle);
	}
}

// --- NPC driving ------------------------------------------------------------------------------------------

namespace
{
// One bit per control, so throttle, steering and fire combine in m_nNPCButtons: forward with left
// is 0x208.
constexpr int kButtonAttack = 0x1;
constexpr int kButtonBrake = 0x2;
constexpr int kButtonForward = 0x8;
constexpr int kButtonBack = 0x10;
constexpr int kButtonLeft = 0x200;
constexpr int kButtonRight = 0x400;
constexpr int kButtonAttack2 = 0x800;
} // namespace

// Brake, forward and back exclude one another: each throttle method clears the other two bits and
// leaves steering and fire alone. Reversing from 0x208 gives 0x210, still turning left.
void CBaseServerVehicle::NPC_ThrottleCenter() { m_nNPCButtons &= ~(kButtonBrake | kButtonForward | kButtonBack); }

void CBaseServerVehicle::NPC_ThrottleReverse()
{
	m_nNPCButtons = (m_nNPCButtons & ~(kButtonBrake | kButtonForward)) | kButtonBack;
}

void CBaseServerVehicle::NPC_ThrottleForward()
{
	m_nNPCButtons = (m_nNPCButtons & ~(kButtonBrake | kButtonBack)) | kButtonForward;
}

void CBaseServerVehicle::NPC_Brake()
{
	m_nNPCButtons = (m_nNPCButtons & ~(kButtonForward | kButtonBack)) | kButtonBrake;
}

void CBaseServerVehicle::NPC_TurnLeft(float degrees)
{
	// Left and right exclude each other in the same way. The angle carries the side in its sign,
	// so callers pass a positive size: 30 is stored as -30 here and as 30 by NPC_TurnRight.
	m_nNPCButtons = (m_nNPCButtons & ~kButtonRight) | kButtonLeft;
	m_flTurnDegrees = -degrees;
}

void CBaseServerVehicle::NPC_TurnRight(float degrees)
{
	m_nNPCButtons = (m_nNPCButtons & ~kButtonLeft) | kButtonRight;
	m_flTurnDegrees = degrees;
}

// Clears the two bits but leaves m_flTurnDegrees at the last turn's value.
void CBaseServerVehicle::NPC_TurnCenter() { m_nNPCButtons &= ~(kButtonLeft | kButtonRight); }
void CBaseServerVehicle::NPC_PrimaryFire() { m_nNPCButtons |= kButtonAttack; }
void CBaseServerVehicle::NPC_SecondaryFire() { m_nNPCButtons |= kButtonAttack2; }

void CBaseServerVehicle::Weapon_PrimaryRanges(float* minRange, float* maxRange)
{
	*minRange = 64.0f;
	*maxRange = 1024.0f;
}

void CBaseServerVehicle::Weapon_SecondaryRanges(float* minRange, float* maxRange)
{
	// Follows the primary limits, so a change to those moves both.
	Weapon_PrimaryRanges(minRange, maxRange);
}

// Answering with the current time means the weapon counts as ready whenever it is asked.
float CBaseServerVehicle::Weapon_PrimaryCanFireAt() { return Now(); }
float CBaseServerVehicle::Weapon_SecondaryCanFireAt() { return Now(); }

// --- entry and exit animations ------------------------------------------------------------------------

void CBaseServerVehicle::ParseEntryExitAnims()
{
	// Set before anything can fail, so a model without usable text is tried once and leaves both
	// lists empty. The first call must therefore come after the vehicle has its model.
	m_bParsedAnimations = true;
	CBaseAnimating* animating = m_pVehicle ? m_pVehicle->GetBaseAnimating() : nullptr;
	const model_t* model = modelinfo && m_pVehicle ? modelinfo->GetModel(m_pVehicle->GetModelIndex()) : nullptr;
	const char* text = model ? modelinfo->GetModelKeyValueText(model) : nullptr;
	if (!animating || !text || !text[0])
		return;
	KeyValues* tree = new KeyValues("");
	if (tree->LoadFromBuffer(STRING(m_pVehicle->GetModelName()), text))
	{
		// The text may hold several top-level sections in a row, so the walk starts at the root
		// itself and goes on through its siblings.
		for (KeyValues* section = tree; section; section = section->GetNextKey())
		{
			const char* name = section->GetNameString();
			if (!strcasecmp(name, "vehicle_entry"))
			{
				for (KeyValues* child = section->GetFirstSubKey(); child; child = child->GetNextKey())
				{
					vehicle_entryanim_t entry;
					snprintf(entry.szAnimName, sizeof(entry.szAnimName), "%s", child->GetNameString());
					// The key is a sequence name and the value a hitbox group: a line "enter1" "2"
					// plays enter1 for a player standing in a box of group 2.
					entry.iHitboxGroup = child->GetInt();
					m_EntryAnimations.push_back(entry);
				}
				continue;
			}
			const bool escape = !strcasecmp(name, "vehicle_escape_exit");
			if (!escape && strcasecmp(name, "vehicle_exit") != 0)
				continue;
			for (KeyValues* child = section->GetFirstSubKey(); child; child = child->GetNextKey())
			{
				vehicle_exitanim_t exit;
				snprintf(exit.szAnimName, sizeof(exit.szAnimName), "%s", child->GetNameString());
				exit.bEscapeExit = escape;
				// Any value not starting with exactly "upsidedown" means upright. The match is
				// case-sensitive, unlike that of the section names, and takes longer words such as
				// "upsidedown_left".
				exit.bUpright = strncmp(child->GetString(), "upsidedown", 10) != 0;
				// An exit's attachment shares its sequence's name. A failed lookup is held as 0
				// instead of a negative index.
				exit.iAttachment = animating->LookupAttachment(exit.szAnimName);
				if (exit.iAttachment < 0)
					exit.iAttachment = 0;
				m_ExitAnimations.push_back(exit);
			}
		}
	}
	// The names were copied into the entries' own buffers, so nothing points into the tree once it
	// goes.
	tree->deleteThis();
	// Normal exits go before escape exits whatever order the text gives the sections.
	std::stable_partition(m_ExitAnimations.begin(), m_ExitAnimations.end(),
						  [](const vehicle_exitanim_t& exit) { return !exit.bEscapeExit; });
}

int CBaseServerVehicle::GetEntryAnimForPoint(const Vector& point)
{
	// Three kinds of result: a sequence for the box that holds the point, 0 when the model has no
	// entry animations or no "entryboxes" set, and -1 when boxes exist but none fits.
	// HandlePassengerEntry takes just the -1 as "outside".
	if (!m_bParsedAnimations)
		ParseEntryExitAnims();
	CBaseAnimating* animating = m_pVehicle ? m_pVehicle->GetBaseAnimating() : nullptr;
	const StudioHdr* header = animating ? animating->GetStudioHeader() : nullptr;
	if (m_EntryAnimations.empty() || !header)
		return 0;
	const StudioHitboxSet* set = nullptr;
	for (int i = 0; i < StudioHeader_HitboxSetCount(header) && !set; ++i)
	{
		const StudioHitboxSet* candidate = StudioHeader_HitboxSet(header, i);
		if (candidate && !strcasecmp(StudioHitboxSet_Name(candidate), "entryboxes"))
			set = candidate;
	}
	if (!set || StudioHitboxSet_Count(set) == 0)
		return 0;
	for (int i = 0; i < StudioHitboxSet_Count(set); ++i)
	{
		const StudioBBox* box = StudioHitboxSet_Hitbox(set, i);
		Vector boneOrigin;
		QAngle boneAngles;
		// Hitbox bounds are relative to their bone, so the point is moved into the bone's frame
		// before comparing. This keeps the boxes right however the vehicle is turned or animated.
		animating->GetBonePosition(StudioHitbox_Bone(box), boneOrigin, boneAngles);
		Vector forward, right, up;
		AnglesToVectors(boneAngles, &forward, &right, &up);
		const Vector offset = point - boneOrigin;
		// The bone's frame: x forward, y left, z up.
		const Vector local(DotProduct(offset, forward), -DotProduct(offset, right), DotProduct(offset, up));
		const Vector mins = StudioHitbox_Mins(box), maxs = StudioHitbox_Maxs(box);
		// Bounds are inclusive, so a point exactly on a face is inside.
		if (local.x < mins.x || local.y < mins.y || local.z < mins.z || local.x > maxs.x || local.y > maxs.y ||
			local.z > maxs.z)
			continue;
		// The first animation listed for the group wins. If no animation has this box's group, the
		// search goes on to the next box.
		for (const vehicle_entryanim_t& entry : m_EntryAnimations)
		{
			if (entry.iHitboxGroup == StudioHitbox_Group(box))
				return animating->LookupSequence(entry.szAnimName);
		}
	}
	return -1;
}

void CBaseServerVehicle::HandlePassengerEntry(CBasePlayer* player, bool allowOutsideBoxes)
{
	CBaseAnimating* animating = m_pVehicle ? m_pVehicle->GetBaseAnimating() : nullptr;
	if (!animating || !m_pDrivableVehicle)
		return;
	// The eye position is what must lie in a box, not the feet.
	int sequence = GetEntryAnimForPoint(player->EyePosition());
	if (sequence == -1)
	{
		if (!allowOutsideBoxes)
			return;
		// A player let in from outside the boxes gets the first listed entry animation, or
		// sequence 0 if the list is empty.
		sequence = m_EntryAnimations.empty() ? 0 : animating->LookupSequence(m_EntryAnimations[0].szAnimName);
	}
	if (!m_pDrivableVehicle->CanEnterVehicle(player))
		return;
	// A player the seat refused never boards: no boarding animation to end in an empty vehicle's start.
	if (!player->GetInVehicle(this, VEHICLE_ROLE_DRIVER))
		return;
	RestartAnimation(animating, sequence);
	// Stays on until HandleEntryExitFinish or the emptying of the seat through SetPassenger turns
	// it off.
	m_pDrivableVehicle->SetVehicleEntryAnim(true);
}

void CBaseServerVehicle::SetPassenger(int role, CBaseCombatCharacter* passenger)
{
	if (!m_pDrivableVehicle)
		return;
	// A null passenger means the seat is being emptied and falls through to the second half.
	if (passenger)
	{
		// The offset must be saved before it is zeroed. Seating the same passenger twice with no
		// exit between would save the zero and lose the standing eye height.
		m_savedViewOffset = passenger->GetViewOffset();
		passenger->SetViewOffset(vec3_origin);
		if (passenger->IsPlayer())
			static_cast<CBasePlayer*>(static_cast<CBaseEntity*>(passenger))->ShowCrosshair(false);
		m_pDrivableVehicle->EnterVehicle(passenger);
		if (QVplayer* player = dynamic_cast<QVplayer*>(passenger))
		{
			if (player->IsSprinting())
				player->StopSprinting();
			if (player->FlashlightIsOn())
				player->FlashlightTurnOff();
		}
		return;
	}
	// GetDriver asks the drivable vehicle, so the player's view and crosshair are restored before
	// ExitVehicle runs and may clear the driver.
	if (CBasePlayer* driver = GetDriver())
	{
		driver->SetViewOffset(m_savedViewOffset);
		driver->ShowCrosshair(true);
	}
	m_pDrivableVehicle->ExitVehicle(role);
	m_pDrivableVehicle->SetVehicleEntryAnim(false);
	// The blocker that HandlePassengerExit put on the landing spot has to go once the seat is
	// empty, or it would stay in the world.
	if (CBaseEntity* blocker = m_hExitBlocker.Get())
		UTIL_Remove(blocker);
	m_hExitBlocker = nullptr;
}

// --- leaving ------------------------------------------------------------------------------------------

bool CBaseServerVehicle::HandlePassengerExit(CBasePlayer* player)
{
	if (!m_pDrivableVehicle)
		return false;
	UTIL_HintText(player, "");
	// The engine winds down as the driver gets out.
	vehicle_sound_params leaving;
	leaving.flFrameTime = FrameTime();
	leaving.bVehicleInWater = IsVehicleBodyInWater();
	leaving.bExitVehicle = true;
	SoundState_Update(leaving);
	Vector eyeExitPoint;
	bool allBlocked = false;
	// A result of -1 with allBlocked false means there was nothing to try; with it true, each exit
	// that was tried failed. Either way a plain exit point is searched for next.
	const int sequence = GetExitAnimToUse(eyeExitPoint, allBlocked);
	Vector exitPoint = player->GetAbsOrigin();
	QAngle exitAngles = player->GetAbsAngles();
	const int role = GetPassengerRole(player);
	if (allBlocked || sequence == -1)
	{
		// The search writes to its output even when it fails, so it works on copies.
		Vector freePoint = exitPoint;
		QAngle freeAngles = exitAngles;
		if (GetPassengerExitPoint(role, &freePoint, &freeAngles))
		{
			exitPoint = freePoint;
			exitAngles = freeAngles;
		}
		// With no free point a vehicle that lets the driver out puts him where he sits, never at the
		// last point the search tried.
		else if (!m_pDrivableVehicle->AllowBlockedExit(player, role))
			return false;
	}
	// Comes after the last refusal, so the vehicle hears of an exit only when one will follow.
	m_pDrivableVehicle->PreExitVehicle(player, role);
	CBaseAnimating* animating = m_pVehicle->GetBaseAnimating();
	// On this path the player stays seated while the sequence plays; HandleEntryExitFinish takes
	// him out at the end. True therefore means that leaving has begun, not that it is done.
	if (sequence != -1 && animating)
	{
		RestartAnimation(animating, sequence);
		m_pDrivableVehicle->SetVehicleExitAnim(true, eyeExitPoint);
		if (!player->IsDead())
		{
			if (CBaseCombatWeapon* weapon = player->GetActiveWeapon())
			{
				weapon->Deploy();
				player->ShowCrosshair(true);
			}
		}
		// Turns the eye point back into a feet position, since the hull is measured from the feet:
		// with an eye height of 64, an eye point at z 164 puts the blocker at z 100.
		m_hExitBlocker = CEntityBlocker::CreateBlocker(eyeExitPoint - StandingView(), StandingHullMin(),
													   StandingHullMax(), player, true);
		return true;
	}
	// No exit sequence to play, so the player leaves at once.
	player->LeaveVehicle(exitPoint, exitAngles);
	return true;
}

int CBaseServerVehicle::GetExitAnimToUse(Vector& eyeExitPoint, bool& allPointsBlocked)
{
	allPointsBlocked = false;
	if (!m_bParsedAnimations)
		ParseEntryExitAnims();
	CBaseAnimating* animating = m_pVehicle ? m_pVehicle->GetBaseAnimating() : nullptr;
	CBasePlayer* driver = GetDriver();
	if (m_ExitAnimations.empty() || !animating || !animating->GetStudioHeader() || !driver)
		return -1;
	const bool upright = IsVehicleUpright();
	const int role = GetPassengerRole(driver);
	const Vector eye = driver->EyePosition();
	Vector forward;
	driver->EyeVectors(&forward);
	forward = Horizontal(forward);
	const bool debug = g_debug_vehicleexit.GetBool();

	int best = -1;
	Vector bestPoint;
	// Lower than any cosine, so the first exit that passes the traces is accepted whatever its
	// direction.
	float bestDot = -2.0f;
	// True until a normal exit has been accepted. Normal exits come first in the list, so escape
	// exits get a turn only if all the normal ones failed.
	bool escapeAcceptable = true;
	for (int i = 0; i < static_cast<int>(m_ExitAnimations.size()); ++i)
	{
		const vehicle_exitanim_t& exit = m_ExitAnimations[i];
		// An overturned vehicle uses just the exits marked for it, and an upright one just the
		// others.
		if (exit.bUpright != upright || (exit.bEscapeExit && !escapeAcceptable))
			continue;
		Vector origin;
		QAngle angles;
		animating->GetAttachment(exit.iAttachment, origin, angles);
		const float dot = DotProduct(forward, Horizontal(origin - eye));
		// Prefers the exit nearest to where the driver looks. With normal exits at 0.2, 0.9 and
		// -0.5 that all pass the traces, the second replaces the first and the third is skipped
		// untraced. On a tie the later one wins.
		if (!(escapeAcceptable && !exit.bEscapeExit) && dot < bestDot)
			continue;
		const Vector feet = origin - StandingView();
		const Vector raised = feet + Vector(0, 0, kExitDrop);
		const Vector lowered = feet - Vector(0, 0, kExitDrop);
		TraceResult trace;
		// The hull must fit at the start; from there it is swept down to the ground.
		const auto sweepDown = [&](const Vector& from) {
			SweepHull(from, from, kMaskPlayerSolid, nullptr, &trace);
			if (trace.startsolid)
				return;
			SweepHull(from, lowered, kMaskPlayerSolidWater, nullptr, &trace);
			if (debug)
			{
				DebugOverlay_Box(from, StandingHullMin(), StandingHullMax(), 0, 255, 0, 8, 10.0f);
				DebugOverlay_Box(lowered, StandingHullMin(), StandingHullMax(), 255, 255, 255, 8, 10.0f);
			}
		};
		const auto failed = [&]() {
			if (debug)
				DebugOverlay_Box(trace.endpos, StandingHullMin(), StandingHullMax(), 255, 0, 0, 64, 10.0f);
		};
		// Starting high lets the hull land on ground above the marked feet position. If something
		// overhead fills that space, the sweep is tried again from the feet.
		sweepDown(raised);
		if (trace.startsolid)
			sweepDown(feet);
		if (trace.startsolid)
		{
			failed();
			continue;
		}
		// A full fraction means no ground within reach. Where the vehicle allows a midair exit,
		// the end point is the lowest one: feet at z 100 give z 36.
		if (trace.fraction == 1.0f && !m_pDrivableVehicle->AllowMidairExit(driver, role))
		{
			failed();
			continue;
		}
		const Vector ground = trace.endpos;
		TraceResult sight;
		// Keeps the driver from getting out through a wall: the straight line from his eyes to the
		// landing spot must be clear of everything but the vehicle.
		UTIL_TraceLine(eye, ground, kMaskPlayerSolid, m_pVehicle, 0, &sight);
		if (sight.fraction < 1.0f)
		{
			if (debug)
				DebugOverlay_Line(eye, ground, 255, 0, 0, false, 10.0f);
			continue;
		}
		best = i;
		bestPoint = ground;
		bestDot = dot;
		// Taking a normal exit turns this off, which shuts out escape exits for the rest of the
		// loop.
		escapeAcceptable = exit.bEscapeExit;
	}
	if (best < 0)
	{
		allPointsBlocked = true;
		return -1;
	}
	if (debug)
	{
		DebugOverlay_Cross3D(bestPoint, 16.0f, 0, 255, 0, true, 10.0f);
		DebugOverlay_Box(bestPoint, StandingHullMin(), StandingHullMax(), 255, 255, 255, 8, 10.0f);
	}
	// Kept for HandleEntryExitFinish, which needs the tested spot and the chosen animation once
	// the sequence has run, possibly after a save and restore.
	m_vecCurrentExitEndPoint = bestPoint;
	m_iCurrentExitAnim = best;
	eyeExitPoint = bestPoint + StandingView();
	return animating->LookupSequence(m_ExitAnimations[best].szAnimName);
}

bool CBaseServerVehicle::GetPassengerExitPoint(int, Vector* point, QAngle* angles)
{
	if (CBaseAnimating* animating = m_pVehicle->GetBaseAnimating())
	{
		// Tries the model's own exit attachment, then four places around the vehicle, then the
		// space above it. Only the attachment sets angles; the other ways leave the caller's.
		const int attachment = animating->LookupAttachment("vehicle_driver_exit");
		Vector origin;
		QAngle attachmentAngles;
		if (attachment > 0 && animating->GetAttachment(attachment, origin, attachmentAngles))
		{
			TraceResult trace;
			// Sweeps the last 12 units downward. Hitting something on the way is fine, as the
			// player then stands where the hull stopped; only a start inside something rules the
			// attachment out.
			SweepHull(origin + Vector(0, 0, 12), origin, kMaskPlayerSolid, m_pVehicle, &trace);
			if (!trace.startsolid)
			{
				*point = trace.endpos;
				*angles = attachmentAngles;
				return true;
			}
		}
	}
	// Pairs of yaw offset and distance, in order of preference. CheckExitPoint steps to the left
	// of the turned frame, so offset 0 lands 100 units to the vehicle's left, 180 lands 170 to its
	// right, and the two 90s lie along its length.
	static const float kCandidates[4][2] = {{90, 90}, {-90, 90}, {0, 100}, {180, 170}};
	for (const auto& candidate : kCandidates)
	{
		if (CheckExitPoint(candidate[0], candidate[1], point))
			return true;
	}
	Vector mins, maxs;
	m_pVehicle->CollisionProp()->WorldSpaceAABB(&mins, &maxs);
	// Centred over the vehicle's world box, 50 units above its top: a box reaching z 60 gives z
	// 110.
	const Vector above((mins.x + maxs.x) * 0.5f, (mins.y + maxs.y) * 0.5f, maxs.z + 50.0f);
	*point = above;
	TraceResult trace;
	SweepHull(m_pVehicle->WorldSpaceCenter(), above, kMaskPlayerSolid, m_pVehicle, &trace);
	if (trace.startsolid)
		return false;
	if (trace.fraction >= 1.0f)
		return true;
	// The point is the answer though the sweep fell short, unless the driver would stand inside something there.
	SweepHull(above, above, kMaskPlayerSolid, m_pVehicle, &trace);
	return !trace.startsolid;
}

bool CBaseServerVehicle::CheckExitPoint(float yawOffset, float distance, Vector* point)
{
	QAngle angles = m_pVehicle->GetAbsAngles();
	angles.y += yawOffset;
	Vector right;
	AnglesToVectors(angles, nullptr, &right, nullptr);
	// Lifted 12 units so that the hull does not start in the ground at the vehicle's origin.
	const Vector start = m_pVehicle->GetAbsOrigin() + Vector(0, 0, 12);
	*point = start - right * distance;
	TraceResult trace;
	SweepHull(start, *point, kMaskPlayerSolid, m_pVehicle, &trace);
	// The whole way from the vehicle to the point must be free, not just the end. The point has
	// been written by now even if the answer is false.
	return !trace.startsolid && trace.fraction >= 1.0f;
}

void CBaseServerVehicle::HandleEntryExitFinish(bool exitAnimOn, bool resetToIdle)
{
	if (!m_bParsedAnimations)
		ParseEntryExitAnims();
	CBaseAnimating* animating = m_pVehicle ? m_pVehicle->GetBaseAnimating() : nullptr;
	if (!animating || !m_pDrivableVehicle)
		return;
	CBasePlayer* driver = GetDriver();
	// Without a player in the seat there is no one to move, yet the animation flags below are
	// still cleared.
	if (exitAnimOn && driver)
	{
		Vector origin;
		QAngle angles;
		// The index is checked because the list can be empty or the index unset. In that case the
		// driver leaves from the "vehicle_driver_eyes" attachment.
		if (m_iCurrentExitAnim >= 0 && m_iCurrentExitAnim < static_cast<int>(m_ExitAnimations.size()))
		{
			animating->GetAttachmentByName(m_ExitAnimations[m_iCurrentExitAnim].szAnimName, origin, angles);
			// The attachment supplies just the angles; the position is the ground spot
			// GetExitAnimToUse tested, as the attachment itself sits at eye height.
			origin = m_vecCurrentExitEndPoint;
		}
		else
			animating->GetAttachmentByName("vehicle_driver_eyes", origin, angles);
		if (g_debug_vehicleexit.GetBool())
			DebugOverlay_Box(origin, Vector(-2, -2, -2), Vector(2, 2, 2), 255, 0, 0, 64, 10.0f);
		driver->LeaveVehicle(origin, angles);
	}
	if (resetToIdle)
	{
		const int idle = animating->SelectWeightedSequence(ACT_IDLE);
		// A negative result means the model has no idle sequence, and the last pose is kept.
		if (idle >= 0)
			RestartAnimation(animating, idle);
	}
	// Both flags are cleared whichever animation ended, after the driver has been moved out.
	m_pDrivableVehicle->SetVehicleEntryAnim(false);
	m_pDrivableVehicle->SetVehicleExitAnim(false, vec3_origin);
}
