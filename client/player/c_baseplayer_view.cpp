// The local player's buttons, thinks around a predicted command, and the
// smoothing of prediction errors in its view.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "brodel1/convar/convar.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "brodel1/math/mathlib.h"
#include "shared/movement/player_consts.h"
#include "shared/entry/usercmd.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/engine_client.h"
#include "client/player/c_baseplayer.h"
#include "brodel1/math/collision.h"
#include "client/entry/c_tracefilters.h"
#include "client/player/c_basecombatweapon.h"
#include "client/player/iclientvehicle.h"
#include "shared/entity/entity_consts.h"
#include "client/player/prediction.h"
#include "client/player/input.h"
#include "client/entities/c_panexscreen.h"
#include "client/effects/fx_water.h"
#include "client/player/movehelper_client.h"
#include "platform/brodel0/profile.h"
#include "client/entry/c_gamerules.h"
#include "client/view/cliententitylist.h"
#include "client/view/iviewrender.h"
#include "client/view/krtvcamera.h"
#include "client/physics/physics.h"
#include "shared/movement/gamemovement.h"

// The movement's own variables, which the view's lean reads too.
extern ConVar sv_rollangle;
extern ConVar sv_rollspeed;
extern ConVar sv_footsteps;

namespace
{
ConVar cl_smooth("cl_smooth", "1", 0, "Smooth view/eye origin after prediction errors");
// The lower bound of 0.01 also keeps the division in GetPredictionErrorSmoothingVector away from
// zero.
ConVar cl_smoothtime("cl_smoothtime", "0.1", 0, "Smooth client's view after prediction error over this many seconds",
					 true, 0.01f, true, 2.0f);
} // namespace

// The XOR leaves the bits that differ between the two commands. Going from 0101 to 0110 changes
// 0011, of which 0010 was pressed and 0001 released. Calling this twice with the same buttons
// clears both edge masks.
void C_BasePlayer::UpdateButtonState(int buttons)
{
	m_afButtonLast = m_nButtons;
	m_nButtons = buttons;
	const int changed = m_afButtonLast ^ m_nButtons;
	m_afButtonPressed = changed & m_nButtons;
	m_afButtonReleased = changed & ~m_nButtons;
}

// There is room for one command: a second call before PhysicsSimulate replaces the first, which
// then never runs from here.
void C_BasePlayer::SetPendingCommand(const CUserCmd& cmd, int commandNumber)
{
	m_CommandContext.needsProcessing = true;
	m_CommandContext.cmd = cmd;
	m_CommandContext.commandNumber = commandNumber;
}

void C_BasePlayer::PhysicsSimulate()
{
	QV_PROFILE_BUDGET("C_BasePlayer::PhysicsSimulate", QV_BUDGET_OTHER);
	// The parent goes first, so that the player's command runs against the place its parent has
	// reached in this tick.
	if (C_BaseEntity* parent = GetMoveParent())
		parent->PhysicsSimulate();
	const int tick = g_engineGlobals ? g_engineGlobals->tickcount : 0;
	// The parent, its other children and the frame may all ask for a simulation; the stored tick
	// lets the player through once per tick.
	if (m_nSimulationTick == tick)
		return;
	m_nSimulationTick = tick;
	if (!IsLocalPlayer() || !m_CommandContext.needsProcessing || !prediction)
		return;
	// Cleared before the command runs, so a call that comes back here cannot run the same command
	// again.
	m_CommandContext.needsProcessing = false;
	CUserCmd& cmd = m_CommandContext.cmd;
	// A frozen player's command neither moves nor presses anything.
	if (GetFlags() & 0x20)
	{
		cmd.forwardMove = cmd.sideMove = cmd.upMove = 0.0f;
		cmd.buttons = 0;
		cmd.impulse = 0;
	}
	prediction->RunCommand(this, &cmd, MoveHelper());
}

// The fall speed is stored with its sign turned: a vertical velocity of -300 is kept as 300, and a
// rising player has a negative value. PostThink sets it to zero once the player stands on the
// ground.
void C_BasePlayer::PreThink()
{
	ItemPreFrame();
	UpdateWeaponsState();
	// A live player in the air remembers how fast it falls.
	if (m_lifeState == 0 && !(GetFlags() & 0x1))
		m_Local.m_flFallVelocity = -GetAbsVelocity().z;
}

void C_BasePlayer::PostThink()
{
	if (m_lifeState == 0)
	{
		// The weapons run before the fall speed is cleared, so on the landing command they can
		// still read it.
		ItemPostFrame();
		if (GetFlags() & 0x1)
			m_Local.m_flFallVelocity = 0.0f;
		// The player's own animation runs here too, so prediction sees the cycle the server will send.
		if (GetSequence() == -1)
			SetSequence(0);
		StudioFrameAdvance();
	}
	// Outside the test for life: entities tied to a dead player keep moving.
	SimulatePlayerSimulatedEntities();
}

// The flag, the player's list and the owner handle belong together, and ClearPlayerSimulated
// undoes all three. SimulatePlayerSimulatedEntities drops a list entry whose flag is off.
void C_BaseEntity::MarkPlayerSimulated(C_BasePlayer* player)
{
	if (!player)
		return;
	m_bIsPlayerSimulated = 1;
	player->AddToPlayerSimulationList(this);
	m_hPlayerSimulationOwner = player->GetRefEHandle();
}

void C_BaseEntity::ClearPlayerSimulated()
{
	// The owner may already be gone; the cast then gives null and only this entity's own side is
	// cleared.
	if (auto* owner = dynamic_cast<C_BasePlayer*>(ClientEntityFromHandle(m_hPlayerSimulationOwner)))
		owner->RemoveFromPlayerSimulationList(this);
	m_hPlayerSimulationOwner.Term();
	m_bIsPlayerSimulated = 0;
}

// The list holds handles rather than pointers, so an entity that is deleted leaves an entry that
// resolves to null instead of a dangling address. An entity added twice is kept once.
void C_BasePlayer::AddToPlayerSimulationList(C_BaseEntity* entity)
{
	if (!entity)
		return;
	const CHandleBase handle = entity->GetRefEHandle();
	if (std::find(m_SimulatedByThisPlayer.begin(), m_SimulatedByThisPlayer.end(), handle) ==
		m_SimulatedByThisPlayer.end())
		m_SimulatedByThisPlayer.push_back(handle);
}

void C_BasePlayer::RemoveFromPlayerSimulationList(C_BaseEntity* entity)
{
	if (!entity)
		return;
	auto found = std::find(m_SimulatedByThisPlayer.begin(), m_SimulatedByThisPlayer.end(), entity->GetRefEHandle());
	if (found != m_SimulatedByThisPlayer.end())
		m_SimulatedByThisPlayer.erase(found);
}

void C_BasePlayer::SimulatePlayerSimulatedEntities()
{
	// What the client made itself moves on a command's first prediction only.
	const bool repeated = prediction && prediction->InPrediction() && !prediction->IsFirstTimePredicted();
	// The loop goes by index and reads the size anew each time, because simulating an entity may
	// add to the vector and invalidate its iterators.
	for (size_t i = 0; i < m_SimulatedByThisPlayer.size();)
	{
		C_BaseEntity* entity = ClientEntityFromHandle(m_SimulatedByThisPlayer[i]);
		if (!entity || !entity->m_bIsPlayerSimulated)
		{
			// The index stays where it is, as the next entry has just slid into this place.
			m_SimulatedByThisPlayer.erase(m_SimulatedByThisPlayer.begin() + static_cast<std::ptrdiff_t>(i));
			continue;
		}
		++i;
		if (!(repeated && entity->IsClientCreated()))
			entity->PhysicsSimulate();
	}
}

// What is left of the previous error is added to the new one, so a second correction does not make
// the view jump. With 2 units still to fade and a new error of 3 along the same axis, the fade
// starts again from 5.
void C_BasePlayer::NotePredictionError(const Vector& delta)
{
	Vector offset = GetPredictionErrorSmoothingVector() + delta;
	m_vecPredictionError = offset;
	m_flPredictionErrorTime = g_engineGlobals ? g_engineGlobals->curtime : 0.0f;
	// The origin's history was recorded before the correction; interpolating across it would blend
	// the old path into the new one.
	m_iv_vecOrigin.Reset();
}

Vector C_BasePlayer::GetPredictionErrorSmoothingVector() const
{
	if ((engine && engine->IsPlayingDemo()) || !cl_smooth.GetInt() || !CPrediction::PredictionEnabled() ||
		m_flPredictionErrorTime < 0.0f || !g_engineGlobals)
		return Vector();
	// The error fades in a straight line: with a smoothing time of 0.1 seconds, 0.025 seconds
	// after the error the fraction is 0.25 and three quarters of the offset remain. A negative
	// fraction means the clock has gone back, and the offset is dropped.
	const float fraction = (g_engineGlobals->curtime - m_flPredictionErrorTime) / cl_smoothtime.GetFloat();
	if (fraction >= 1.0f || fraction < 0.0f)
		return Vector();
	return m_vecPredictionError * (1.0f - fraction);
}

namespace
{
ConVar sv_suppress_viewpunch("sv_suppress_viewpunch", "0", 0x2000);
ConVar smoothstairs("smoothstairs", "1", 0x2000, "Smooth player eye z coordinate when climbing stairs.");
ConVar spec_track("spec_track", "0", 0, "Tracks an entity in spec mode");

constexpr int kBaseplayerViewFlagOnGround = 0x1;
constexpr int kFlagDucking = 0x2;
constexpr int kFlagFrozen = 0x20;
constexpr int kFlagUiControl = 0x40;
constexpr int kMoveTypeLadder = 9;
constexpr int kMoveTypeNoclip = 8;
constexpr int kMoveTypeObserver = 10;
constexpr int kContentsWater = 0x4030;
// The rise is in units per second; the lag below is the furthest, in units, that the eyes may
// trail behind the feet's true height.
constexpr float kStairsRise = 150.0f;
constexpr float kStairsLag = 18.0f;

int PointContents(const Vector& point)
{
	return enginetrace ? enginetrace->GetPointContents(point, nullptr) : 0;
}

// A surface of the game's list by name; null when the game has none of that name.
const surfacedata_t* NamedSurface(const char* name)
{
	// Without surface data the index is -1, which also keeps the next line from using the null
	// pointer.
	const int index = g_SurfaceProps ? g_SurfaceProps->GetSurfaceIndex(name) : -1;
	return index >= 0 ? g_SurfaceProps->GetSurfaceData(index) : nullptr;
}
} // namespace

void C_BasePlayer::ViewPunch(const QAngle& angles)
{
	if (sv_suppress_viewpunch.GetInt() || m_hVehicle.IsValid())
		return;
	// The punch goes into the angular velocity, not into the angle the view reads: a punch of 2
	// degrees adds 40 to the velocity on that axis. Punches add up when they come close together.
	QAngle& velocity = m_Local.m_vecPunchAngleVel;
	velocity.Init(velocity.x + angles.x * 20.0f, velocity.y + angles.y * 20.0f, velocity.z + angles.z * 20.0f);
}

void C_BasePlayer::SetVehicleRole(int role)
{
	// Only a seated player asks, and only for role 0 or below; a higher role returns without a
	// command.
	if (!m_hVehicle.IsValid() || role > 0 || !engine)
		return;
	char command[32];
	snprintf(command, sizeof(command), "vehicleRole %i\n", role);
	engine->ClientCmd(command);
}

// Gives the eye height with a climb spread over several frames. From an old height of 0 to a new
// one of 16 in a frame of 0.02 seconds, the smoothed height rises by 3, so the eyes are placed 13
// lower. A rise of 32 would leave them 29 behind, so the lag limit lifts the smoothed height to
// 14.
float C_BasePlayer::SmoothStairsEyeZ(float eyeZ, float frameTime)
{
	const float z = GetLocalOrigin().z;
	const float offsetZ = GetViewOffset().z;
	if ((GetFlags() & kBaseplayerViewFlagOnGround) && z > m_flOldPlayerZ && smoothstairs.GetInt() &&
		offsetZ == m_flOldPlayerViewOffsetZ)
	{
		float smoothed = std::min(z, m_flOldPlayerZ + std::max(frameTime, 0.0f) * kStairsRise);
		smoothed = std::max(smoothed, z - kStairsLag);
		// The smoothed height is kept, not the true one, so the next frame goes on climbing from
		// where the eyes were.
		m_flOldPlayerZ = smoothed;
		return eyeZ + (smoothed - z);
	}
	// Going down, leaving the ground or a changed view offset, as in ducking, ends the smoothing
	// at once and starts again from the true height.
	m_flOldPlayerZ = z;
	m_flOldPlayerViewOffsetZ = offsetZ;
	return eyeZ;
}

float C_BasePlayer::GrowChaseDistance(float frameTime)
{
	// The camera backs away at 48 units a second. Views that set the distance to 0 make the next
	// chase start at 16, and the full 96 is reached after about 1.7 seconds.
	m_flObserverChaseDistance = std::clamp(m_flObserverChaseDistance + frameTime * 48.0f, 16.0f, 96.0f);
	return m_flObserverChaseDistance;
}

// Counts down to the next step in milliseconds and, once it is due, picks surface, delay and
// volume from how the player moves. The early returns below leave the timer at zero, so a step can
// sound as soon as the conditions are met again.
void C_BasePlayer::UpdateStepSound(const surfacedata_t* surface, const Vector& origin, const Vector& velocity)
{
	const float frameTime = g_engineGlobals ? g_engineGlobals->frametime : 0.0f;
	if (m_flStepSoundTime > 0.0f)
	{
		m_flStepSoundTime = std::max(0.0f, m_flStepSoundTime - frameTime * 1000.0f);
		if (m_flStepSoundTime > 0.0f)
			return;
	}
	if ((GetFlags() & (kFlagFrozen | kFlagUiControl)) || GetMoveType() == kMoveTypeNoclip ||
		GetMoveType() == kMoveTypeObserver || !sv_footsteps.GetInt())
		return;

	const float speed = velocity.Length();
	const float groundSpeed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
	const bool onLadder = GetMoveType() == kMoveTypeLadder;
	// Ducking and climbing lower the speeds that count as walking and running and put 100
	// milliseconds between steps on top.
	const bool slow = onLadder || (GetFlags() & kFlagDucking);
	const float walkSpeed = slow ? 60.0f : 90.0f;
	const float runSpeed = slow ? 80.0f : 220.0f;
	const float extraDelay = slow ? 100.0f : 0.0f;
	if (speed < walkSpeed)
		return;
	// Off a ladder a step needs both ground and sideways movement; a fast fall alone passes the
	// speed test above but makes no step.
	if (!onLadder && (!(GetFlags() & kBaseplayerViewFlagOnGround) || groundSpeed == 0.0f))
		return;

	const bool walking = speed < runSpeed;
	// The water is tested at the knee before the feet, since a player in it to the knee has wet
	// feet too. With a view offset of 64 the knee is 12.8 units up.
	Vector knee = origin;
	// The hull's bottom is at the origin: a fifth of the way up to the eyes.
	knee.z += 0.2f * GetViewOffset().z;
	float delay, volume;
	if (onLadder)
	{
		surface = NamedSurface("ladder");
		delay = 350.0f;
		volume = 0.5f;
	}
	else if (PointContents(knee) & kContentsWater)
	{
		// Wading: every fourth step, counted over all players, is skipped.
		static int s_wadeStep = 0;
		const int step = s_wadeStep;
		s_wadeStep = (s_wadeStep + 1) % 4;
		if (step == 0)
			return;
		surface = NamedSurface("wade");
		delay = 600.0f;
		volume = 0.65f;
	}
	else if (PointContents(origin) & kContentsWater)
	{
		surface = NamedSurface("water");
		delay = walking ? 400.0f : 300.0f;
		volume = walking ? 0.2f : 0.5f;
	}
	else
	{
		// Only dry ground needs the caller's surface; the ladder and water cases above have
		// replaced it with their own.
		if (!surface)
			return;
		delay = walking ? 400.0f : 300.0f;
		volume = StepVolumeForMaterial(surface->game.material, walking);
	}
	// A ducked player walking on dry ground waits 400 plus 100 milliseconds. The wait is set even
	// if PlayStepSound then finds nothing to play.
	m_flStepSoundTime = delay + extraDelay;
	if (GetFlags() & kFlagDucking)
		volume *= 0.65f;
	PlayStepSound(origin, surface, volume, false);
}

// The order matters: the seat and the freeze settle the view angles first, the panel search then
// looks along them, and the game layer gets the command last, with the attack buttons already
// removed if a panel took them.
void C_BasePlayer::CreateMove(float, CUserCmd* cmd)
{
	// A seat may turn the view (back toward the road, within its limits); the engine's view follows.
	if (IClientVehicle* vehicle = GetVehicle())
	{
		vehicle->AdjustCommandView(vehicle->RoleOfPassenger(this), cmd);
		if (engine)
			engine->SetViewAngles(cmd->viewAngles);
	}
	if (GetFlags() & kFlagFrozen)
	{
		// The first frozen command starts the freeze; from then on the view stays put.
		if (!m_bWasFrozen)
		{
			m_bWasFrozen = true;
			m_vecFrozenAngles = cmd->viewAngles;
		}
		cmd->viewAngles = m_vecFrozenAngles;
		if (engine)
			engine->SetViewAngles(cmd->viewAngles);
	}
	else
	{
		// Forgetting the freeze makes the next one take its angles from its own first command.
		m_bWasFrozen = false;
	}
	m_vecFrozenAngles = cmd->viewAngles;
	AvoidPushawayProps(cmd);
	DetermineInWorldPanelInput(cmd);
	GameLayerCreateMove(cmd);
}

void C_BasePlayer::AvoidPushawayProps(CUserCmd* cmd)
{
	const int moveType = GetMoveType();
	if (moveType == 0 || moveType == kMoveTypeNoclip || moveType == kMoveTypeObserver || IsObserver())
		return;
	// The leading colons call the free function; without them the name would mean this member,
	// which takes only the command.
	if (m_lifeState == 0)
		::AvoidPushawayProps(this, cmd);
}

// The screen is told before the handle is forgotten, as the handle is the only way back to it. If
// it no longer names a screen, null is passed on.
void C_BasePlayer::DropInWorldPanel()
{
	DeactivateScreenInput(dynamic_cast<C_PanexScreen*>(ClientEntityList().GetBaseEntityFromHandle(m_hCurrentPanel)));
	m_hCurrentPanel = CHandleBase();
}

// Gives the attack buttons to a screen in the world instead of the weapon. A screen is taken up
// only while no attack button is down, so a shot begun elsewhere does not turn into a click when
// the view passes over a panel. Once one is held, a press goes to it until the button is released,
// even if the view moves off.
void C_BasePlayer::DetermineInWorldPanelInput(CUserCmd* cmd)
{
	constexpr int kAttackButtons = BUTTON_ATTACK | BUTTON_ATTACK2;
	if (m_lifeState != 0)
	{
		DropInWorldPanel();
		return;
	}
	const bool attacking = (cmd->buttons & kAttackButtons) != 0;
	auto* current = dynamic_cast<C_PanexScreen*>(ClientEntityList().GetBaseEntityFromHandle(m_hCurrentPanel));
	// A panel being worked keeps the input while the button is held.
	if (!current || !attacking)
	{
		if (attacking || m_hVehicle.IsValid())
		{
			DropInWorldPanel();
			return;
		}
		C_PanexScreen* found = FindNearbyScreen(EyePosition(), cmd->viewAngles, m_iTeamNum);
		if (found != current)
		{
			DropInWorldPanel();
			if (found)
				m_hCurrentPanel = found->GetRefEHandle();
			ActivateScreenInput(found);
		}
		current = found;
		if (!current)
			return;
	}
	// The screen has to see the buttons before the next line takes them out of the command;
	// afterwards the weapon does not fire from the same press.
	SetScreenButtonState(current, cmd->buttons);
	cmd->buttons &= ~kAttackButtons;
}

bool C_BasePlayer::Simulate()
{
	if (IsLocalPlayer())
		UpdateUnderWaterParticles(g_engineGlobals ? g_engineGlobals->frametime : 0.0f);
	return C_BaseCombatCharacter::Simulate();
}

void C_BasePlayer::UpdateFlashlight()
{
	constexpr int kEffectFlashlight = 0x4;
	if (!IsEffectActive(kEffectFlashlight))
	{
		// Destroys the light, so the next time the effect is switched on a new one is made.
		m_pFlashlight.reset();
		return;
	}
	if (!m_pFlashlight)
	{
		m_pFlashlight.reset(new CFlashlightEffect(entindex()));
		m_pFlashlight->TurnOn();
	}
	Vector forward, right, up;
	AnglesToVectors(m_angEyeAngles, &forward, &right, &up);
	m_pFlashlight->UpdateLight(GetAbsOrigin() + GetViewOffset(), forward, right, up, 1000.0f);
}

// Fills the water around the eyes with specks, 32 a second whatever the frame rate. The height of
// the surface is sampled once per dive and kept until the player comes up.
void C_BasePlayer::UpdateUnderWaterParticles(float frameTime)
{
	constexpr float kInterval = 1.0f / 32.0f;
	if (GetWaterLevel() != 3)
	{
		// Out of the water the next dive is prepared, since it may be in water with another
		// surface height.
		m_bResampleWaterSurface = true;
		return;
	}
	const Vector eye = GetAbsOrigin() + GetViewOffset();
	// The water level can say "under" a frame before the eyes are there (a teleport into
	// the water): a surface sampled from outside would pin every speck at the old eye
	// height, so the sample waits until the eyes are in the water.
	if (m_bResampleWaterSurface && !(PointContents(eye) & kContentsWater))
		return;
	if (m_bResampleWaterSurface)
	{
		// The surface above the eyes, up to 256 units.
		m_flWaterSurfaceZ = eye.z + 256.0f;
		// Probes upward every 8 units and stops at the first point outside water. If all of them
		// are wet, the 256 units set above stand as the height.
		for (float up = 0.0f; up <= 256.0f; up += 8.0f)
		{
			if (!(PointContents(Vector(eye.x, eye.y, eye.z + up)) & kContentsWater))
			{
				m_flWaterSurfaceZ = eye.z + up;
				break;
			}
		}
		m_flParticleTimer = 0.0f;
		m_bResampleWaterSurface = false;
	}
	// The specks fade in and out again rather than only out.
	if (!m_pUnderWaterEmitter)
		m_pUnderWaterEmitter = WaterDebrisEffect::Create("splish");
	m_pUnderWaterEmitter->SetSortOrigin(eye);
	Vector forward;
	AnglesToVectors(m_angEyeAngles, &forward, nullptr, nullptr);
	const PMaterialHandle cement[2] = {m_pUnderWaterEmitter->GetPMaterial("effects/fleck_cement1"),
									   m_pUnderWaterEmitter->GetPMaterial("effects/fleck_cement2")};
	// The time left over goes into the next frame: one of 0.1 seconds makes three specks and keeps
	// 0.00625. The step also runs after a continue, so a speck that could not be made still uses
	// up its time.
	for (m_flParticleTimer += frameTime; m_flParticleTimer >= kInterval; m_flParticleTimer -= kInterval)
	{
		// Drawn in separate statements because C++ leaves the order of evaluating a call's
		// arguments open, and the order of the random numbers would vary with it.
		const float x = Helper_RandomFloat(-128, 128);
		const float y = Helper_RandomFloat(-128, 128);
		const float z = Helper_RandomFloat(-128, 128);
		Vector position = eye + forward * 128.0f + Vector(x, y, z);
		// Keeps the speck at least 8 units below the surface, however high the random offset put
		// it.
		position.z = std::min(position.z, m_flWaterSurfaceZ - 8.0f);
		SimpleParticle* p = m_pUnderWaterEmitter->AddSimpleParticle(cement[Helper_RandomInt(0, 1)], position);
		if (!p)
			continue;
		p->m_flLifetime = 0.0f;
		p->m_flDieTime = Helper_RandomFloat(2.0f, 4.0f);
		const float vx = Helper_RandomFloat(-2, 2);
		const float vy = Helper_RandomFloat(-2, 2);
		const float vz = Helper_RandomFloat(-2, 2);
		p->m_vecVelocity = Vector(vx, vy, vz);
		const unsigned char grey = static_cast<unsigned char>(Helper_RandomInt(32, 128));
		p->m_uchColor[0] = p->m_uchColor[1] = p->m_uchColor[2] = grey;
		p->m_uchStartAlpha = 255;
		p->m_uchEndAlpha = 0;
		p->m_uchStartSize = p->m_uchEndSize = 1;
		p->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
		p->m_flRollDelta = Helper_RandomFloat(-0.5f, 0.5f);
	}
}

void C_BasePlayer::SelectItem(const char* name, int subType)
{
	if (!name || !name[0])
		return;
	C_BaseCombatWeapon* weapon = Weapon_OwnsThisType(name, subType);
	if (!weapon || !Weapon_ShouldSelectItem(weapon))
		return;
	// A weapon that cannot be put away blocks the change; having no weapon in hand does not.
	C_BaseCombatWeapon* active = GetActiveWeapon();
	if (active && !active->CanHolster())
		return;
	if (active)
		m_fOnTarget = 0;
	Weapon_Switch(weapon);
}

void C_BasePlayer::SelectLastItem()
{
	C_BaseCombatWeapon* last = GetLastWeapon();
	C_BaseCombatWeapon* active = GetActiveWeapon();
	if (!last || (active && !active->CanHolster()))
		return;
	// Goes by class name and subtype rather than by the pointer, so the last weapon passes the
	// same ownership and selection checks as any other.
	SelectItem(last->GetWeaponClassName(), last->GetSubType());
}

bool C_BasePlayer::Weapon_Switch(C_BaseCombatWeapon* weapon, int viewModelIndex)
{
	// Read before the base class switches, since afterwards the active weapon is the new one.
	C_BaseCombatWeapon* previous = GetActiveWeapon();
	if (!C_BaseCombatCharacter::Weapon_Switch(weapon, viewModelIndex))
		return false;
	if (previous && Weapon_ShouldSetLast(previous, weapon))
		SetLastWeapon(previous->GetLastWeapon());
	if (C_BaseEntity* viewModel = GetViewModel(viewModelIndex))
	{
		// The view model may have been hidden along with the old weapon; the new one has to be
		// visible again.
		viewModel->RemoveEffects(EFFECTF_NODRAW);
		viewModel->UpdateVisibility();
	}
	m_fOnTarget = 0;
	return true;
}

void C_BasePlayer::SetLastWeapon(C_BaseCombatWeapon* weapon)
{
	m_hLastWeapon = weapon ? weapon->GetRefEHandle() : CHandleBase();
}

C_BaseCombatWeapon* C_BasePlayer::GetLastWeapon() const
{
	// The handle comes from the server: what the client holds there need not be a weapon.
	return dynamic_cast<C_BaseCombatWeapon*>(ClientEntityFromHandle(m_hLastWeapon));
}

// A relay recording's viewer is the local player watching the director's camera. The camera asks
// its cameraman in turn; a cameraman who is this player answers for himself, else the two would
// ask each other without end.
bool C_BasePlayer::ObservesThroughRelayCamera() const
{
	return IsLocalPlayer() && engine && engine->IsBroadcastRelay() && KRTVCamera()->CameramanEntity() != this;
}

int C_BasePlayer::GetObserverMode() const
{
	return ObservesThroughRelayCamera() ? KRTVCamera()->CurrentMode() : m_iObserverMode;
}

C_BaseEntity* C_BasePlayer::GetObserverTarget() const
{
	if (ObservesThroughRelayCamera())
		return KRTVCamera()->PrimaryTargetEntity();
	constexpr int kObserverRoaming = 5;
	// A roaming observer has no target even if the handle still names one. Callers have to expect
	// null.
	return m_iObserverMode == kObserverRoaming ? nullptr : ClientEntityFromHandle(m_hObserverTarget);
}

C_BaseCombatWeapon* C_BasePlayer::GetActiveWeapon() const
{
	constexpr int kObserverInEye = 3;
	if (IsLocalPlayer() && m_iObserverMode == kObserverInEye)
	{
		C_BaseEntity* target = GetObserverTarget();
		// Watching through another player's eyes shows that player's weapon. The test against this
		// keeps the call from asking itself without end.
		if (target && target != this && target->IsPlayer())
			return static_cast<C_BasePlayer*>(target)->GetActiveWeapon();
	}
	return C_BaseCombatCharacter::GetActiveWeapon();
}

bool C_BasePlayer::ShouldDraw()
{
	constexpr int kObserverDeathCam = 1;
	// In first person the camera sits inside the local player's body, so the body is not drawn.
	// The death camera stands outside it and shows it.
	if (IsLocalPlayer() && input && !input->IsThirdPerson() && m_iObserverMode != kObserverDeathCam)
		return false;
	return C_BaseCombatCharacter::ShouldDraw();
}

bool C_BasePlayer::ShouldInterpolate()
{
	if (IsLocalPlayer())
		return true;
	// The relay camera's target moves smoothly in its view.
	if (engine && engine->IsBroadcastRelay() && KRTVCamera()->PrimaryTargetEntity() == this)
		return true;
	return C_BaseCombatCharacter::ShouldInterpolate();
}

// Returns a reference, which stays valid because the fallback boxes are static. The observer's box
// is tested first, so an observer who is also ducking keeps the small box. GetPlayerMaxs has to
// choose in the same order, or the two corners would belong to different boxes.
const Vector& C_BasePlayer::GetPlayerMins() const
{
	static const Vector kStanding(-16, -16, 0), kDucked(-16, -16, 0), kObserver(-10, -10, -10);
	const C_GameRules* rules = GameRules();
	if (IsObserver())
		return rules ? rules->GetViewVectors()->m_vObsHullMin : kObserver;
	if (GetFlags() & kFlagDucking)
		return rules ? rules->GetViewVectors()->m_vDuckHullMin : kDucked;
	return rules ? rules->GetViewVectors()->m_vHullMin : kStanding;
}

const Vector& C_BasePlayer::GetPlayerMaxs() const
{
	static const Vector kStanding(16, 16, 72), kDucked(16, 16, 36), kObserver(10, 10, 10);
	const C_GameRules* rules = GameRules();
	if (IsObserver())
		return rules ? rules->GetViewVectors()->m_vObsHullMax : kObserver;
	if (GetFlags() & kFlagDucking)
		return rules ? rules->GetViewVectors()->m_vDuckHullMax : kDucked;
	return rules ? rules->GetViewVectors()->m_vHullMax : kStanding;
}

Vector C_BasePlayer::GetPunchedForward() const
{
	const QAngle& punch = m_Local.m_vecPunchAngle;
	const QAngle& angles = GetAbsAngles();
	Vector forward;
	AnglesToVectors(QAngle(angles.x + punch.x, angles.y + punch.y, angles.z + punch.z), &forward, nullptr, nullptr);
	return forward;
}

float C_BasePlayer::CalcRoll(const QAngle& angles, const Vector& velocity, float rollAngle, float rollSpeed)
{
	return CGameMovement::RollForVelocity(angles, velocity, rollAngle, rollSpeed);
}

void C_BasePlayer::ComputeView(Vector& eyeOrigin, QAngle& eyeAngles, float& zNear, float& zFar, float& fov)
{
	// The seat comes before the observer mode, so a seated player sees the vehicle's view in
	// either case. The mode is asked through GetObserverMode, which lets the relay camera's mode
	// decide.
	if (IClientVehicle* vehicle = GetVehicle())
		CalcVehicleView(vehicle, eyeOrigin, eyeAngles, zNear, zFar, fov);
	else if (GetObserverMode() != 0)
		CalcObserverView(eyeOrigin, eyeAngles, fov);
	else
		CalcPlayerView(eyeOrigin, eyeAngles, fov);
}

void C_BasePlayer::CalcPlayerView(Vector& eyeOrigin, QAngle& eyeAngles, float& fov)
{
	const bool predicting = prediction && prediction->InPrediction();
	// The pitch eases back to level before the eyes are placed.
	if (!predicting && view)
		view->DriftPitch();
	eyeOrigin = EyePosition();
	eyeAngles = EyeAngles();
	// The smoothing stores its height from call to call, so it is left out while commands are
	// being predicted; otherwise it would advance more than once a frame.
	if (!predicting)
		eyeOrigin.z = SmoothStairsEyeZ(eyeOrigin.z, g_engineGlobals ? g_engineGlobals->frametime : 0.0f);
	AddRollPunchAndShake(eyeOrigin, eyeAngles);
	eyeOrigin += GetPredictionErrorSmoothingVector();
	// A chase or death camera that follows starts close to its target again.
	m_flObserverChaseDistance = 0.0f;
	fov = GetFOV();
}

void C_BasePlayer::AddRollPunchAndShake(Vector& eyeOrigin, QAngle& eyeAngles)
{
	const bool predicting = prediction && prediction->InPrediction();
	// The lean is worked out from the angles before the punch is added, so a punch does not change
	// it. Free flight has no lean.
	if (GetMoveType() != kMoveTypeNoclip)
		eyeAngles.z += CalcRoll(eyeAngles, GetAbsVelocity(), sv_rollangle.GetFloat(), sv_rollspeed.GetFloat());
	const QAngle& punch = m_Local.m_vecPunchAngle;
	eyeAngles.Init(eyeAngles.x + punch.x, eyeAngles.y + punch.y, eyeAngles.z + punch.z);
	if (!predicting && vieweffects)
	{
		vieweffects->CalcShake();
		vieweffects->ApplyShake(eyeOrigin, eyeAngles, 1.0f);
	}
}

void C_BasePlayer::CalcObserverView(Vector& eyeOrigin, QAngle& eyeAngles, float& fov)
{
	switch (GetObserverMode())
	{
	case 1:
		CalcDeathCamView(eyeOrigin, eyeAngles, fov);
		break;
	case 2:
	case 5:
		CalcRoamingView(eyeOrigin, eyeAngles, fov);
		break;
	case 3:
		CalcInEyeCamView(eyeOrigin, eyeAngles, fov);
		break;
	case 4:
		CalcChaseCamView(eyeOrigin, eyeAngles, fov);
		break;
	// For a mode not listed, the caller's origin, angles and field of view stay as they were
	// passed in.
	default:
		break;
	}
}

namespace
{
constexpr float kDeadViewHeight = 14.0f;

// A camera behind what it follows stops at the first wall on the way.
void PullInCamera(const Vector& from, Vector& eyeOrigin, C_BaseEntity* ignore, float& distance)
{
	TraceResult trace;
	// The camera is traced as a box 12 units wide, which stops it short of the wall instead of on
	// it. The followed entity is left out, as the trace begins inside it.
	UTIL_TraceHull(from, eyeOrigin, Vector(-6, -6, -6), Vector(6, 6, 6), 0x200400B, ignore, 0, &trace);
	if (trace.fraction < 1.0f)
	{
		eyeOrigin = trace.endpos;
		// The shortened distance is written back, so the camera eases out from there when the wall
		// is gone. Stopped at 40, it is at 40.96 after a frame of 0.02 seconds.
		distance = (from - eyeOrigin).Length();
	}
}

bool IsLivePlayer(const C_BaseEntity* entity) { return entity->IsPlayer() && entity->m_lifeState == 0; }
} // namespace

void C_BasePlayer::CalcChaseCamView(Vector& eyeOrigin, QAngle& eyeAngles, float& fov)
{
	C_BaseEntity* target = GetObserverTarget();
	fov = GetFOV();
	if (!target)
	{
		eyeOrigin = EyePosition();
		eyeAngles = EyeAngles();
		return;
	}
	Vector origin = target->GetRenderOrigin();
	// A living player is followed at eye height, taken from the rules if there are any. Everything
	// else, a dead player included, is followed from 14 units above its origin.
	if (IsLivePlayer(target))
	{
		const C_GameRules* rules = GameRules();
		const bool ducking = (target->GetFlags() & kFlagDucking) != 0;
		origin.z += rules ? (ducking ? rules->GetViewVectors()->m_vDuckView.z : rules->GetViewVectors()->m_vView.z)
						  : target->GetViewOffset().z;
	}
	else
	{
		origin.z += kDeadViewHeight;
	}
	// The local viewer turns the camera with the engine's own angles; for another player only the
	// networked eye angles are at hand.
	if (IsLocalPlayer() && engine)
		engine->GetViewAngles(eyeAngles);
	else
		eyeAngles = m_angEyeAngles;
	const float distance = GrowChaseDistance(g_engineGlobals ? g_engineGlobals->frametime : 0.0f);
	Vector forward;
	AnglesToVectors(eyeAngles, &forward, nullptr, nullptr);
	eyeOrigin = origin - forward * distance;
	PullInCamera(origin, eyeOrigin, target, m_flObserverChaseDistance);
}

void C_BasePlayer::CalcInEyeCamView(Vector& eyeOrigin, QAngle& eyeAngles, float& fov)
{
	C_BaseEntity* target = GetObserverTarget();
	if (!target)
	{
		eyeOrigin = EyePosition();
		eyeAngles = EyeAngles();
		fov = GetFOV();
		return;
	}
	if (target->m_lifeState != 0)
	{
		// A dead target has no eyes to look through, so the view falls back to following the body
		// from behind.
		CalcChaseCamView(eyeOrigin, eyeAngles, fov);
		return;
	}
	fov = GetFOV();
	m_flObserverChaseDistance = 0.0f;
	eyeAngles = target->EyeAngles();
	// A relay recording carries no one's view offset but the viewer's: the rules' eye heights stand in.
	const C_GameRules* rules = GameRules();
	if (engine && engine->IsPlayingDemo() && engine->IsBroadcastRelay() && rules)
		eyeOrigin = target->GetAbsOrigin() + ((target->GetFlags() & kFlagDucking) ? rules->GetViewVectors()->m_vDuckView
																				 : rules->GetViewVectors()->m_vView);
	else
		eyeOrigin = target->GetAbsOrigin() + target->GetViewOffset();
	if (target->IsPlayer())
	{
		const QAngle& punch = static_cast<C_BasePlayer*>(target)->m_Local.m_vecPunchAngle;
		eyeAngles.Init(eyeAngles.x + punch.x, eyeAngles.y + punch.y, eyeAngles.z + punch.z);
	}
	// The chase view reads the engine's angles for the local player, so a change to it starts in
	// the direction seen here.
	if (engine)
		engine->SetViewAngles(eyeAngles);
}

void C_BasePlayer::CalcDeathCamView(Vector& eyeOrigin, QAngle& eyeAngles, float& fov)
{
	const float now = g_engineGlobals ? g_engineGlobals->curtime : 0.0f;
	// The share of the turn already made: 1.5 seconds after death it is 0.5, and from three
	// seconds on it stays at 1.
	const float turned = std::clamp((now - m_flDeathTime) / 3.0f, 0.0f, 1.0f);
	const float distance = GrowChaseDistance(g_engineGlobals ? g_engineGlobals->frametime : 0.0f);
	eyeAngles = EyeAngles();
	Vector origin = EyePosition();
	if (C_BaseEntity* ragdoll = GetDeathRagdoll())
		origin = ragdoll->GetAbsOrigin() + Vector(0, 0, kDeadViewHeight);
	// Over three seconds the dead player's view turns to face the killer.
	C_BaseEntity* killer = GetObserverTarget();
	if (killer && killer != this && killer->IsPlayer())
	{
		QAngle toKiller;
		VectorToAngles(killer->EyePosition() - origin, toKiller);
		Quaternion from, to, turnedTo;
		AnglesToQuaternion(eyeAngles, from);
		AnglesToQuaternion(toKiller, to);
		// Turning by quaternions takes the short way round: from a yaw of 350 to one of 10 the
		// view passes through 0 and not back through 180.
		QuaternionSlerp(from, to, turned, turnedTo);
		QuaternionToAngles(turnedTo, eyeAngles);
	}
	Vector forward;
	AnglesToVectors(eyeAngles, &forward, nullptr, nullptr);
	eyeOrigin = origin - forward * distance;
	PullInCamera(origin, eyeOrigin, this, m_flObserverChaseDistance);
	fov = GetFOV();
}

void C_BasePlayer::CalcRoamingView(Vector& eyeOrigin, QAngle& eyeAngles, float& fov)
{
	C_BaseEntity* target = GetObserverTarget();
	// In mode 5 without the relay camera the target is null, so the player's own eyes are used; in
	// mode 2 it is the target's.
	if (!target)
		target = this;
	eyeOrigin = target->EyePosition();
	eyeAngles = target->EyeAngles();
	m_flObserverChaseDistance = 0.0f;
	const int tracked = spec_track.GetInt();
	if (C_BaseEntity* entity = tracked > 0 ? ClientEntityList().GetBaseEntity(tracked) : nullptr)
	{
		// Aims 54 units above the tracked entity's origin. The angles come from the eye position
		// before the prediction offset is added below.
		VectorToAngles(entity->GetAbsOrigin() + Vector(0, 0, 54) - eyeOrigin, eyeAngles);
		if (engine)
			engine->SetViewAngles(eyeAngles);
	}
	eyeOrigin += GetPredictionErrorSmoothingVector();
	fov = GetFOV();
}
