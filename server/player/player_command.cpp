// The player's user commands: the queue of packets between ticks, the
// per-tick simulation that runs them with the player's own clock, one
// command's run, and the player-move glue around the movement code.
#include <cstdint>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/convar_registry.h"
#include "server/animation/baseanimating.h"
#include "server/animation/basecombatweapon.h"
#include "server/animation/command_context.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_game.h"
#include "shared/entity/predictableid.h"
#include "shared/effects/predictionsystem.h"
#include "server/physics/physics_pushaway.h"
#include "server/player/gamerules.h"
#include "server/player/lagcompensation.h"
#include "server/player/movehelper_server.h"
#include "server/player/player.h"
#include "server/player/player_move.h"
#include "server/vehicles/vehicle_base.h"
#include "shared/movement/gamemovement.h"

extern ConVar* sv_cheats;
ConVar sv_noclipduringpause("sv_noclipduringpause", "0", 0x4000,
							"If cheats are enabled, then you can noclip with the game paused (for doing screenshots, etc.).");

namespace
{
// A batch's commands beyond this many lost packets are not made up for.
constexpr int kMaxDroppedPacketsToRepeat = 24;
// A batch may claim at most this many lost packets: the tick-base sums stay far from overflowing.
constexpr int kMaxDroppedPackets = 1 << 16;

bool NoclipDuringPause(const CBasePlayer* player)
{
	// The cheat variable lives elsewhere, so its pointer is tested before it is read. The answer
	// decides two things: the frame time in RunCommand, and whether a paused batch in
	// PhysicsSimulate keeps its moves and view angles.
	return player->GetMoveType() == MOVETYPE_NOCLIP && sv_cheats && sv_cheats->GetInt() &&
		   sv_noclipduringpause.GetInt();
}

bool DeveloperOff()
{
	// Without a registry, or without the variable in it, the developer mode counts as off, and the
	// hold on the first seconds of a new game in PlayerRunCommand applies.
	ConVar* developer = cvar ? cvar->FindVar("developer") : nullptr;
	return !developer || developer->GetInt() == 0;
}
} // namespace

// --- the player-move glue -----------------------------------------------------------------

void CPlayerMove::StartCommand(CBasePlayer* player, CUserCmd* command)
{
	// FinishCommand undoes what is set here: the current command, the random seed and the lag
	// compensation. RunCommand calls the two as a pair around the whole run.
	QV_PROFILE("CPlayerMove::StartCommand");
	CPredictableId::ResetInstanceCounters();
	player->SetCurrentCommand(command);
	CBaseEntity::SetPredictionRandomSeed(command->randomSeed);
	::SetCurrentCommand(player, command->randomSeed);
	// The others stand where this client saw them while its command runs.
	lagcompensation->StartLagCompensation(player, command);
	for (int i = 0; i < command->entityMarks.Count(); ++i)
	{
		// A mark whose index finds no entity falls back to index 0, the world. Whatever is found
		// takes the heights only if it is an animating entity.
		const GroundContact& mark = command->entityMarks[i];
		CBaseEntity* entity = CBaseEntity::FromEdictIndex(mark.entityIndex);
		if (!entity)
			entity = CBaseEntity::FromEdictIndex(0);
		if (CBaseAnimating* animating = entity ? entity->GetBaseAnimating() : nullptr)
			animating->SetIKGroundContactInfo(mark.minHeight, mark.maxHeight);
	}
}

void CPlayerMove::FinishCommand(CBasePlayer* player)
{
	QV_PROFILE("CPlayerMove::FinishCommand");
	lagcompensation->FinishLagCompensation(player);
	// The command belongs to the caller, so the player's pointer to it must not outlive the run. A
	// seed of -1 replaces the command's own.
	player->SetCurrentCommand(nullptr);
	CBaseEntity::SetPredictionRandomSeed(-1);
	ClearCurrentCommand();
}

void CPlayerMove::RunPreThink(CBasePlayer* player)
{
	QV_PROFILE("CPlayerMove::RunPreThink");
	// The physics thinks may mark the player for deletion, so the mark is tested before the game
	// rules and PreThink touch him.
	player->PhysicsRunThinks();
	if (player->IsMarkedForDeletion())
		return;
	if (g_gameRules)
		g_gameRules->PlayerThink(player);
	player->PreThink();
}

void CPlayerMove::RunThink(CBasePlayer* player)
{
	// The due tick is compared with the player's tick base, not with the server's tick count, so
	// several commands in one server tick can each reach a different think time. Zero or less
	// means no think is due.
	const int next = player->GetNextThinkTick();
	if (next > 0 && next <= player->m_nTickBase)
	{
		// Cleared before the call, so that a time Think sets for its next run survives.
		player->SetNextThink(-1.0f);
		player->Think();
	}
}

void CPlayerMove::RunPostThink(CBasePlayer* player)
{
	QV_PROFILE("CPlayerMove::RunPostThink");
	player->PostThink();
}

void CPlayerMove::SetupMove(CBasePlayer* player, CUserCmd* command, IMoveHelper*, PlayerMoveData* move)
{
	QV_PROFILE("CPlayerMove::SetupMove");
	// The fields are read after RunPreThink and RunThink have run, so a velocity, origin or top
	// speed changed by a think goes into this same move.
	move->m_bFirstRun = true;
	move->m_nCmdImpulse = command->impulse;
	move->m_angCmdView = command->viewAngles;
	if (CBaseEntity* parent = player->GetMoveParent())
	{
		// The command's angles are relative to the parent. Multiplying them by the parent's world
		// transform gives the world view: under a parent turned 90 degrees in yaw, a command yaw
		// of 30 becomes 120.
		Matrix3x4 view, combined;
		AnglesToMatrix(command->viewAngles, view);
		ConcatTransforms(parent->EntityToWorldTransform(), view, combined);
		MatrixToAngles(combined, move->m_angAbsCmdView);
	}
	else
	{
		move->m_angAbsCmdView = command->viewAngles;
	}
	move->m_nButtons = command->buttons;
	if (player->GetFlags() & FL_UICONTROL)
	{
		// While the player works a UI his keys must not walk him, yet the buttons are still passed
		// on above.
		move->m_flForwardMove = move->m_flSideMove = move->m_flUpMove = 0.0f;
	}
	else
	{
		move->m_flForwardMove = command->forwardMove;
		move->m_flSideMove = command->sideMove;
		move->m_flUpMove = command->upMove;
	}
	move->m_flClientMaxSpeed = player->m_flMaxspeed;
	move->m_nOldButtons = player->m_Local.m_nOldButtons;
	move->m_angView = player->pl.v_angle;
	move->m_vecVelocity = player->GetAbsVelocity();
	move->m_hPlayer = player;
	move->m_vecAbsOrigin = player->GetAbsOrigin();
	CBaseEntity* constraint = player->m_hConstraintEntity.Get();
	// A live constraint entity overrides the stored centre, so the centre follows that entity from
	// command to command.
	move->m_vecConstraintCenter = constraint ? constraint->GetAbsOrigin() : player->m_vecConstraintCenter;
	move->m_flConstraintRadius = player->m_flConstraintRadius;
	move->m_flConstraintWidth = player->m_flConstraintWidth;
	move->m_flConstraintSpeedFactor = player->m_flConstraintSpeedFactor;
	move->m_bIsSprinting = false;
}

void CPlayerMove::FinishMove(CBasePlayer* player, CUserCmd*, PlayerMoveData* move)
{
	QV_PROFILE("CPlayerMove::FinishMove");
	// SetupMove put the player's own top speed into the move, so a difference here means that the
	// move changed it.
	if (player->m_flMaxspeed != move->m_flClientMaxSpeed)
		player->SetMaxSpeed(move->m_flClientMaxSpeed);
	player->SetAbsOrigin(move->m_vecAbsOrigin);
	player->SetAbsVelocity(move->m_vecVelocity);
	// This command's buttons become the old buttons that the next SetupMove hands to the movement
	// code, which can then tell a new press from a held key.
	if (player->m_Local.m_nOldButtons != move->m_nButtons)
	{
		player->NetworkSet(player->m_Local.m_nOldButtons, move->m_nButtons);
		player->m_Local.MarkChanged();
	}
	// Angles may come as 0 to 360, so the upper half is folded to negative before the clamp: 350
	// becomes -10, while 120 stays and is cut to 90. Clamping first would turn 350 into 90.
	float pitch = move->m_angView.x;
	if (pitch > 180.0f)
		pitch -= 360.0f;
	pitch = pitch < -90.0f ? -90.0f : (pitch > 90.0f ? 90.0f : pitch);
	move->m_angView.x = pitch;
	// A negative index means that the model has no such pose parameter. The clamped pitch still
	// reaches the local angles below.
	const int bodyPitch = player->LookupPoseParameter("body_pitch");
	if (bodyPitch >= 0)
		player->SetPoseParameter(bodyPitch, pitch);
	player->SetLocalAngles(move->m_angView);
}

void CPlayerMove::ApplyConveyorVelocity(CBasePlayer* player, float interval)
{
	// On a moving belt the base velocity is set anew and the flag raised, which skips the impulse
	// below. Off the belt, with the flag down, the remaining base velocity is turned into the
	// player's own: 100 units at an interval of 0.015 add 100 * 1.0075 = 100.75, and the base is
	// zeroed so that it is given once.
	CBaseEntity* ground = player->GetGroundEntity();
	if ((player->GetFlags() & FL_ONGROUND) && ground && (ground->GetFlags() & FL_CONVEYOR))
	{
		Vector velocity;
		ground->GetGroundVelocityToApply(velocity);
		// A raised flag means that something else has given a base velocity since the last
		// command, so the belt adds to it. Otherwise the belt's velocity replaces the old value
		// and does not pile up.
		if (player->GetFlags() & FL_BASEVELOCITY)
			velocity += player->GetBaseVelocity();
		player->SetBaseVelocity(velocity);
		player->AddFlag(FL_BASEVELOCITY);
	}
	if (!(player->GetFlags() & FL_BASEVELOCITY))
	{
		player->ApplyAbsVelocityImpulse(player->GetBaseVelocity() * (1.0f + interval * 0.5f));
		player->SetBaseVelocity(vec3_origin);
	}
	// Lowered at the end of the run, so the next command must find a reason of its own to keep the
	// base velocity.
	player->RemoveFlag(FL_BASEVELOCITY);
}

void CPlayerMove::RunCommand(CBasePlayer* player, CUserCmd* command, IMoveHelper* moveHelper)
{
	StartCommand(player, command);
	const float interval = g_engineGlobals->interval_per_tick;
	// The command runs at the player's own time, not the server's. These globals are not put back
	// here: PhysicsSimulate and RunCommandOnServerClock save and restore them around their calls.
	g_engineGlobals->curtime = static_cast<float>(player->m_nTickBase) * interval;
	g_engineGlobals->frametime = player->m_bGamePausedCommands && !NoclipDuringPause(player) ? 0.0f : interval;

	if (command->weaponSelect != 0)
	{
		// An index outside the entity list names nothing, so nothing is selected.
		CBaseEntity* entity = command->weaponSelect > 0 && command->weaponSelect < MAX_EDICTS
								  ? CBaseEntity::FromEdictIndex(command->weaponSelect)
								  : nullptr;
		// The cast yields null for a null entity and for one that is no weapon, so the index of a
		// door, say, selects nothing.
		if (CBaseCombatWeapon* weapon = dynamic_cast<CBaseCombatWeapon*>(entity))
			player->SelectItem(weapon->GetClassname(), command->weaponSubtype);
	}
	// The seat the command starts in is the one that moves the player, even if the think
	// functions below put him into another or out of it.
	IServerVehicle* vehicle = player->GetVehicle();
	// A zero impulse leaves one that is still waiting untouched.
	if (command->impulse && (!vehicle || player->UsingStandardWeaponsInVehicle()))
		player->m_nImpulse = command->impulse;
	player->UpdateButtonState(command->buttons);
	ApplyConveyorVelocity(player, interval);

	PlayerMoveData& move = g_PlayerMoveData;
	// Taken before the switch below overwrites the view.
	move.m_angOldView = player->pl.v_angle;
	switch (player->pl.fixangle)
	{
	// With 0 the client's view is taken. With 2 it is an offset: a change of 90 in yaw and a
	// command yaw of 30 give 120. Other values keep the view that the server has set.
	case 0:
		player->pl.v_angle = command->viewAngles;
		break;
	case 2:
		player->pl.v_angle = player->pl.anglechange + command->viewAngles;
		break;
	default:
		break;
	}
	RunPreThink(player);
	RunThink(player);
	SetupMove(player, command, moveHelper, &move);
	// A seated player moves with the vehicle, never by the movement code.
	if (vehicle)
		vehicle->ProcessMovement(player, &move);
	else
		GameMovement()->ProcessMovement(player, &move);
	// The result is written back before the impacts are processed, so touch functions find the
	// player where the move ended.
	FinishMove(player, command, &move);
	moveHelper->ProcessImpacts();
	RunPostThink(player);
	FinishCommand(player);
	// The host has no client that echoes a forced view back: the force holds for one command.
	player->pl.fixangle = 0;
	// Advanced once per command, so three commands in a batch run at three successive ticks of the
	// player's clock.
	++player->m_nTickBase;
	player->NetworkStateChanged();
}

// RunCommand uses this one buffer for whichever player it is given, so nothing in it may be relied
// on beyond the command.
PlayerMoveData g_PlayerMoveData;


// --- the player's side --------------------------------------------------------------------

void CBasePlayer::ProcessUsercmds(const CUserCmd* commands, int newCommands, int totalCommands, int droppedPackets,
								  bool paused)
{
	// The array comes newest first: the new commands, then older backups from earlier packets. The
	// caller must supply at least totalCommands entries. The other counts are clamped here, so the
	// simulation can index by them: 99 new commands out of 4 become 4, and -5 become 0.
	PlayerCommandBatch batch;
	// Field by field, ground contacts and all: each command owns its own copy.
	batch.commands.resize(totalCommands > 0 ? static_cast<size_t>(totalCommands) : 0);
	for (size_t i = 0; i < batch.commands.size(); ++i)
		batch.commands[i] = commands[i];
	batch.total_count = static_cast<int>(batch.commands.size());
	batch.new_count = newCommands < 0 ? 0 : (newCommands > batch.total_count ? batch.total_count : newCommands);
	batch.dropped_packets =
		droppedPackets < 0 ? 0 : (droppedPackets > kMaxDroppedPackets ? kMaxDroppedPackets : droppedPackets);
	batch.paused = paused;
	m_bGamePausedCommands = paused;
	m_CommandBatches.push_back(std::move(batch));
	if (paused)
	{
		// Drops the once-a-tick guard, so a paused batch runs at once even if this tick has
		// already been simulated.
		m_nSimulationTick = -1;
		PhysicsSimulate();
	}
}

void CBasePlayer::AdjustPlayerTimeBase(int simulationTicks)
{
	if (simulationTicks < 0 || !g_engineGlobals)
		return;
	const int32_t tick = g_engineGlobals->tickcount;
	if (g_engineGlobals->maxClients == 1)
	{
		// Places the last command on the current tick: at tick 100, three commands start at 98 and
		// run at 98, 99 and 100.
		m_nTickBase = tick - simulationTicks + 1;
	}
	else
	{
		// At 0.015 seconds a tick this is 4. A base that would end within tick to tick + 8 is left
		// alone, so small jitter does not shift the player's clock. Otherwise it is re-anchored:
		// at tick 100, a base of 106 with three commands reaches 109, so it becomes 100 + 4 - 3 +
		// 1 = 102.
		const int correction = static_cast<int>(0.06f / g_engineGlobals->interval_per_tick + 0.5f);
		// Summed in 64 bits, since a tick base near the limit of an int would overflow here.
		const int64_t estimate = static_cast<int64_t>(m_nTickBase) + simulationTicks;
		if (estimate > static_cast<int64_t>(tick) + 2 * correction || estimate < tick)
			m_nTickBase = tick + correction - simulationTicks + 1;
	}
	NetworkStateChanged();
}

void CBasePlayer::RunCommandOnServerClock(CUserCmd& command)
{
	const float savedTime = g_engineGlobals->curtime, savedFrameTime = g_engineGlobals->frametime;
	// The added half rounds to the nearest tick. Plain truncation would turn a quotient of 6.9999
	// into 6.
	NetworkSet(m_nTickBase, static_cast<int32_t>(g_engineGlobals->curtime / g_engineGlobals->interval_per_tick + 0.5f));
	MoveHelperServer()->SetHost(this);
	PlayerRunCommand(&command, MoveHelperServer());
	m_LastUserCmd = command;
	g_engineGlobals->curtime = savedTime;
	g_engineGlobals->frametime = savedFrameTime;
}

void CBasePlayer::RunNullCommand()
{
	CUserCmd command;
	command.viewAngles = EyeAngles();
	// With no forced view, PlayerRunCommand copies the command's angles, which are the player's
	// current eye angles, so the view stays as it is.
	NetworkSet(pl.fixangle, 0);
	RunCommandOnServerClock(command);
}

void CBasePlayer::PhysicsSimulate()
{
	QV_PROFILE("CBasePlayer::PhysicsSimulate");
	// The parent moves first, so the player's commands start from its new position.
	if (CBaseEntity* parent = GetMoveParent())
		parent->PhysicsSimulate();
	// One simulation per tick: batches that arrive after it stay queued until the tick count
	// changes.
	if (!g_engineGlobals || m_nSimulationTick == g_engineGlobals->tickcount)
		return;
	m_nSimulationTick = g_engineGlobals->tickcount;

	// All queued batches are counted together before any runs, because the tick base is set once
	// and then grows with the commands.
	int64_t ticks = 0;
	for (const PlayerCommandBatch& batch : m_CommandBatches)
		ticks += batch.new_count + batch.dropped_packets;
	if (ticks > kMaxDroppedPackets)
		ticks = kMaxDroppedPackets;
	if (ticks > 0)
		AdjustPlayerTimeBase(static_cast<int>(ticks));

	if (pl.relay)
	{
		// Queued commands are discarded for such a player, and one idle command on the server's
		// clock keeps his thinks going.
		RunNullCommand();
		m_CommandBatches.clear();
		return;
	}

	const float savedTime = g_engineGlobals->curtime, savedFrameTime = g_engineGlobals->frametime;
	IMoveHelperServer* helper = MoveHelperServer();
	for (PlayerCommandBatch& batch : m_CommandBatches)
	{
		// Backups occupy the indices from new_count to total_count - 1.
		const int backups = batch.total_count - batch.new_count;
		if (batch.paused)
		{
			for (int i = 0; i < batch.new_count; ++i)
			{
				CUserCmd& command = batch.commands[i];
				command.buttons = 0;
				if (!NoclipDuringPause(this))
				{
					command.forwardMove = command.sideMove = command.upMove = 0.0f;
					// Replaced by the current view, so looking around during a pause does not turn
					// the player.
					command.viewAngles = pl.v_angle;
				}
			}
			batch.dropped_packets = 0;
		}
		helper->SetHost(this);
		if (m_bPredictWeapons)
			IPredictionSystem::SuppressHostEvents(this);
		if (batch.dropped_packets < kMaxDroppedPacketsToRepeat)
		{
			// Loss is made up from the backups first, and the last command is repeated for what
			// they do not cover. With 2 new, 3 backups and 4 lost, one repeat runs, then indices
			// 4, 3 and 2.
			int dropped = batch.dropped_packets;
			if (dropped > backups)
			{
				for (int i = 0; i < dropped - backups; ++i)
				{
					// The repeat works on the stored command itself, so its tick goes on rising
					// from one repeat to the next.
					++m_LastUserCmd.tickCount;
					PlayerRunCommand(&m_LastUserCmd, helper);
				}
				dropped = backups;
			}
			for (int i = batch.new_count + dropped - 1; i >= batch.new_count; --i)
				PlayerRunCommand(&batch.commands[i], helper);
		}
		// Counts down because the newest command is at index 0 and must run last.
		for (int i = batch.new_count - 1; i >= 0; --i)
			PlayerRunCommand(&batch.commands[i], helper);
		if (!batch.commands.empty())
			m_LastUserCmd = batch.commands[0];
		// The physics shadow follows over the time the batch covered.
		if (m_pShadowController)
		{
			// A player simulated on alternate ticks gets one tick more to cover.
			const bool alternate = IsSimulatingOnAlternateTicks();
			const float seconds = static_cast<float>(batch.new_count + batch.dropped_packets + (alternate ? 1 : 0)) *
								  g_engineGlobals->interval_per_tick;
			UpdateVPhysicsPosition(m_vNewVPhysicsPosition, m_vNewVPhysicsVelocity, seconds);
		}
		// Lifted after each batch, so events from other code are not held back from this client.
		IPredictionSystem::SuppressHostEvents(nullptr);
	}
	m_CommandBatches.clear();
	g_engineGlobals->curtime = savedTime;
	g_engineGlobals->frametime = savedFrameTime;
}

void CBasePlayer::PlayerRunCommand(CUserCmd* command, IMoveHelper* moveHelper)
{
	// The command is edited in place below, so the caller's copy, and with it the last command
	// kept for repeats, holds the edited values.
	m_bTouchedPhysObject = false;
	if (pl.fixangle == 0)
		NetworkSet(pl.v_angle, command->viewAngles);
	// Frozen, or the first seconds of a new game: the command neither moves nor turns the player.
	if ((GetFlags() & FL_FROZEN) ||
		(DeveloperOff() && g_engineGlobals->eLoadType == MapLoad_NewGame && g_engineGlobals->curtime < 3.0f))
	{
		command->forwardMove = command->sideMove = command->upMove = 0.0f;
		command->buttons = 0;
		command->impulse = 0;
		command->viewAngles = pl.v_angle;
	}
	// Small push-away objects steer a walking player's command away from themselves
	// (move type 10 is the observer's).
	int moveType = GetMoveType();
	if (GetLifeState() == LIFESTATE_ALIVE && !IsObserver() && moveType != MOVETYPE_NONE && moveType != MOVETYPE_NOCLIP &&
		moveType != 10)
		AvoidPushawayProps(this, command);
	GetPlayerMove()->RunCommand(this, command, moveHelper);
}

void CBasePlayer::UpdateButtonState(int buttons)
{
	// The old state must be saved before it is overwritten. With bit 2 held and bits 2 and 4 now
	// down, the changed bits are 4, so 4 is pressed and nothing is released.
	m_afButtonLast = m_nButtons;
	m_nButtons = buttons;
	const int changed = m_afButtonLast ^ m_nButtons;
	m_afButtonPressed = changed & m_nButtons;
	m_afButtonReleased = changed & ~m_nButtons;
}
