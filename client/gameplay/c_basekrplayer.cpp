/*
 * Adds to C_BasePlayer the steering of move commands around NPCs, an eased zoom on the field of
 * view, leaving a ladder, and a model drawn without pitch. CreateMove lets the base class handle
 * the command first and then, outside a vehicle, has AvoidNPCs change its forward and side moves.
 * SetZoomTarget stores a start, an end, a duration and a time, from which GetFOV gets the present
 * offset through CurrentZoomOffset. The receive tables bring in the server's state, and the
 * prediction maps describe the fields that prediction works with.
 */
#include "client/gameplay/c_basekrplayer.h"

#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "client/entry/c_descfield.h"
#include "client/entry/client_clock.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/physics/c_playerandobjectenumerator.h"
#include "client/player/c_ai_basenpc.h"
#include "client/view/clientthinklist.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/spatial_partition.h"
#include "shared/movement/player_consts.h"
#include "shared/entry/usercmd.h"

extern ConVar default_fov;
extern ConVar cl_forwardspeed;
extern ConVar cl_backspeed;
extern ConVar cl_sidespeed;

EXTERN_RECV_TABLE(DT_BasePlayer);

// m_LadderMove is not received here. It appears only in the prediction map below, where it has no
// networked flag.
RECV_TABLE_BEGIN(C_KR2PlayerLocalData, DT_KR2Local)
RecvPropFloat(RECV_MEMBER(m_flSuitPower)), RecvPropInt(RECV_MEMBER(m_bZooming)), RecvPropInt(RECV_MEMBER(m_bitsActiveDevices)),
	RecvPropInt(RECV_MEMBER(m_iSquadMemberCount)), RecvPropInt(RECV_MEMBER(m_iSquadMedicCount)),
	RecvPropInt(RECV_MEMBER(m_fSquadInFollowMode)), RecvPropInt(RECV_MEMBER(m_bWeaponLowered)),
	RecvPropEHandle(RECV_MEMBER(m_hLadder), RecvProxy_IntToEHandle),
	RECV_TABLE_END()

		QV_CLIENT_CLASS_IMPL(C_BaseKRPlayer, DT_KR2_Player, QVplayer);
RECV_TABLE_BEGIN(C_BaseKRPlayer, DT_KR2_Player)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BasePlayer)),
	RecvPropDataTable(RECV_MEMBER_TABLE(m_KR2Local), 0, &REFERENCE_RECV_TABLE(DT_KR2Local)),
	RecvPropInt(RECV_MEMBER(m_fIsSprinting)),
	RECV_TABLE_END()

		namespace
{
	void CC_DropPrimary()
	{
		// The cast also covers a missing local player, so the command then does nothing.
		if (auto* player = dynamic_cast<C_BaseKRPlayer*>(C_BasePlayer::GetLocalPlayer()))
			player->DropPrimaryWeapon();
	}
	ConCommand dropprimary("dropprimary", CC_DropPrimary, "dropprimary: Drops the primary weapon of the player.");

	// Without an engine interface this is false, and GetFOV then uses the stricter multiplayer
	// floor.
	bool SinglePlayer() { return engine && engine->GetMaxClients() == 1; }

	// The speeds above which the avoidance radius grows, and how fast.
	constexpr float kSpeedForBiggerRadius = 150.0f;
	// One 150th per unit of speed: at 300 the radius is multiplied by 1 + 150 / 150 = 2.
	constexpr float kRadiusGrowthPerSpeed = 0.006666667f;
	constexpr float kAvoidScale = 2000.0f;
	constexpr int kEffectNoDraw = 32;
} // namespace

void C_BaseKRPlayer::DropPrimaryWeapon()
{
	if (engine)
		engine->ServerCmd("DropPrimary", true);
}

// The base class must run first, because AvoidNPCs reads the command's view angles and moves and
// adds its push to them.
void C_BaseKRPlayer::CreateMove(float inputSampleTime, CUserCmd* cmd)
{
	C_BasePlayer::CreateMove(inputSampleTime, cmd);
	if (!ClientEntityFromHandle(m_hVehicle))
		AvoidNPCs(inputSampleTime, cmd);
}

// In a single-player game a zoom may narrow the view down to 5. Otherwise default_fov is the
// floor: with a default of 75, a base of 75 and an offset of -30 still give 75.
float C_BaseKRPlayer::GetFOV() const
{
	const float fov = C_BasePlayer::GetFOV() + CurrentZoomOffset();
	const float floor = SinglePlayer() ? 5.0f : static_cast<float>(default_fov.GetInt());
	return std::max(floor, fov);
}

// Does nothing off a ladder, so a walking or flying player keeps the move type. The ladder handle
// is cleared together with it.
void C_BaseKRPlayer::ExitLadder()
{
	if (GetMoveType() != MOVETYPE_LADDER)
		return;
	SetMoveType(MOVETYPE_WALK, COLLIDEMODE_DEFAULT);
	m_KR2Local.m_hLadder = CHandleBase();
}

// The model stays upright when the player looks up or down. The pitch is taken out only for the
// base class's draw and put back afterwards, so other code still sees the real angles.
int C_BaseKRPlayer::DrawModel(int flags)
{
	const QAngle saved = GetLocalAngles();
	SetLocalAngles(QAngle(0.0f, saved.y, saved.z));
	const int drawn = C_BasePlayer::DrawModel(flags);
	SetLocalAngles(saved);
	return drawn;
}

// Asked for once, on creation: the player then thinks on every frame.
void C_BaseKRPlayer::OnDataChanged(DataUpdateKind updateType)
{
	if (updateType == UPDATE_KIND_CREATED)
		SetNextClientThink(CLIENT_THINK_ALWAYS);
	C_BasePlayer::OnDataChanged(updateType);
}

void C_BaseKRPlayer::SetZoomTarget(float target, float duration)
{
	// Read before the other fields change, so a zoom that interrupts another starts from the
	// offset reached so far and the view doesn't jump.
	m_flZoomStart = CurrentZoomOffset();
	m_flZoomEnd = target;
	m_flZoomRate = duration;
	m_flZoomStartTime = ClientCurTime();
}

// Eases from start to end with 3t² - 2t³, which is slow at both ends: a quarter of the way through
// the time, 0.156 of the change is done. A duration of 0 or less gives the end value at once.
float C_BaseKRPlayer::CurrentZoomOffset() const
{
	if (m_flZoomStart == m_flZoomEnd || m_flZoomRate <= 0.0f)
		return m_flZoomEnd;
	const float t = (ClientCurTime() - m_flZoomStartTime) / m_flZoomRate;
	if (t >= 1.0f)
	{
		// Marks the zoom as finished, so later calls return early without using the clock.
		m_flZoomStart = m_flZoomEnd;
		return m_flZoomEnd;
	}
	return m_flZoomStart + (3.0f * t * t - 2.0f * t * t * t) * (m_flZoomEnd - m_flZoomStart);
}

// Sums a push away from each nearby NPC and adds it to the command's moves. Without a command, or
// in a move type that doesn't collide or move normally, it changes nothing.
void C_BaseKRPlayer::AvoidNPCs(float, CUserCmd* cmd)
{
	const int moveType = GetMoveType();
	if (!cmd || moveType == MOVETYPE_NONE || moveType == MOVETYPE_NOCLIP || moveType == MOVETYPE_OBSERVER)
		return;
	const CCollisionProperty* collision = CollisionProp();
	const Vector size = collision->m_vecMaxs - collision->m_vecMins;
	// Taken from the diagonal of the player's box: 32 by 32 gives 45.25 x 0.7, about 31.7. Speed
	// and movement input enlarge it further.
	float radius = std::sqrt(size.x * size.x + size.y * size.y) * 0.7f;
	const Vector& velocity = GetAbsVelocity();
	const float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
	if (speed > kSpeedForBiggerRadius)
		radius *= 1.0f + (speed - kSpeedForBiggerRadius) * kRadiusGrowthPerSpeed;

	QAngle flat = cmd->viewAngles;
	// With the pitch removed, forward stays horizontal, so looking up or down doesn't weaken the
	// forward part of the push.
	flat.x = 0.0f;
	Vector forward, right;
	AnglesToVectors(flat, &forward, &right, nullptr);
	const bool tryingToMove = std::fabs(cmd->forwardMove) > 0.0f || std::fabs(cmd->sideMove) > 0.0f;
	if (tryingToMove)
		radius *= 1.3f;

	CPlayerAndObjectEnumerator nearby(radius);
	if (partition)
		partition->EnumerateElementsInSphere(SPATIAL_CLIENT_SOLID_EDICTS, GetAbsOrigin(), radius, false, &nearby);
	if (nearby.GetObjectCount() == 0)
		return;

	const Vector& origin = GetAbsOrigin();
	float forwardAdjust = 0.0f, sideAdjust = 0.0f;
	for (int i = 0; i < nearby.GetObjectCount(); ++i)
	{
		C_AI_BaseNPC* npc = dynamic_cast<C_AI_BaseNPC*>(nearby.GetObject(i));
		if (!npc)
			continue;
		const Vector toNpc = npc->GetAbsOrigin() - origin;
		const float distance = std::sqrt(toNpc.x * toNpc.x + toNpc.y * toNpc.y);
		Vector boxMins, boxMaxs;
		npc->WorldSpaceAABB(&boxMins, &boxMaxs);
		const float width = boxMaxs.x - boxMins.x, depth = boxMaxs.y - boxMins.y;
		const float hitboxRadius = std::sqrt(width * width + depth * depth) * 0.5f;
		// A standing NPC pushes only when the player is within its footprint, half the diagonal of
		// its box. A moving one pushes from further out.
		if (!npc->m_bIsMoving && distance > hitboxRadius)
			continue;
		Vector direction = toNpc;
		NormalizeVector(direction);
		float tFar = 0.0f, tNear = 0.0f;
		if (!IntersectLineWithSphere(npc->GetAbsOrigin(), radius, origin, direction, tFar, tNear))
			continue;

		Vector npcForward;
		AnglesToVectors(npc->GetAbsAngles(), &npcForward, nullptr, nullptr);
		// Points from the NPC to the player. The two dot products split it into the command's own
		// directions, forward and right.
		Vector push = origin - npc->GetAbsOrigin();
		NormalizeVector(push);
		float strength = 2.0f;
		float dotForward = DotProduct(forward, push), dotSide = DotProduct(right, push);
		if (distance < hitboxRadius)
		{
			// Inside the NPC's footprint: back out the way it faces away, and keep the camera out of its inside.
			push = -npcForward;
			// Both parts have to be worked out again, as the push now follows the NPC's facing and
			// not the line between the two.
			dotForward = DotProduct(forward, push);
			dotSide = DotProduct(right, push);
			npc->SetEffects(kEffectNoDraw);
		}
		if (tryingToMove)
			strength = 6.0f;
		forwardAdjust += dotForward * kAvoidScale;
		// The strength, 2 or 6 with movement input, counts only sideways, so a moving player is
		// steered round an NPC more than held back. A push straight to the right adds 6 x 2000 =
		// 12000, which the limit below cuts down.
		sideAdjust += strength * dotSide * kAvoidScale;
	}

	cmd->forwardMove += forwardAdjust;
	cmd->sideMove += sideAdjust;
	// The limits apply after all pushes are added. The sign of the sum picks the limit, so a
	// forward command turned into a backward one is held to cl_backspeed.
	const float forwardLimit = cmd->forwardMove > 0.0f ? cl_forwardspeed.GetFloat() : cl_backspeed.GetFloat();
	cmd->forwardMove = std::clamp(cmd->forwardMove, -forwardLimit, forwardLimit);
	const float sideLimit = cl_sidespeed.GetFloat();
	cmd->sideMove = std::clamp(cmd->sideMove, -sideLimit, sideLimit);
}

// The tables read inherited members of classes with virtual functions.
_Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")

namespace
{
// The array and map are static because the returned pointer must outlive the call. The count comes
// from the array's size, so a new field needs only its own entry.
datadesc_t* LadderMovePredictionMap()
{
	static fielddesc_t fields[] = {
		DESC_FIELD(LadderMove_t, FIELD_BOOLEAN, m_bForceLadderMove, 0),
		DESC_FIELD(LadderMove_t, FIELD_BOOLEAN, m_bForceMount, 0),
		DESC_FIELD(LadderMove_t, FIELD_FLOAT, m_flStartTime, 0),
		DESC_FIELD(LadderMove_t, FIELD_FLOAT, m_flArrivalTime, 0),
		DESC_FIELD(LadderMove_t, FIELD_VECTOR, m_vecGoalPosition, 0),
		DESC_FIELD(LadderMove_t, FIELD_VECTOR, m_vecStartPosition, 0),
		DESC_FIELD(LadderMove_t, FIELD_EHANDLE, m_hForceLadder, 0),
		DESC_FIELD(LadderMove_t, FIELD_EHANDLE, m_hReservedSpot, 0),
	};
	static datadesc_t map = {
		fields, static_cast<int32_t>(sizeof(fields) / sizeof(fields[0])), "LadderMove_t", nullptr, 0, 0, 0};
	return &map;
}

datadesc_t* KR2LocalPredictionMap()
{
	static fielddesc_t fields[] = {
		DESC_FIELD(C_KR2PlayerLocalData, FIELD_EHANDLE, m_hLadder, FDESC_NETWORKED),
		// The forced mount or dismount slide is predicted too: replayed commands must start from the
		// slide as it stood, or every mount shows as a prediction error.
		DescField(FIELD_EMBEDDED, "m_LadderMove", static_cast<int>(offsetof(C_KR2PlayerLocalData, m_LadderMove)), 1, 0,
				  static_cast<int>(sizeof(LadderMove_t)), 0.0f, LadderMovePredictionMap()),
	};
	static datadesc_t map = {
		fields, static_cast<int32_t>(sizeof(fields) / sizeof(fields[0])), "C_KR2PlayerLocalData", nullptr, 0, 0, 0};
	return &map;
}
} // namespace

datadesc_t* C_KR2PlayerLocalData::GetPredictionDescMap() { return KR2LocalPredictionMap(); }

// Lists only this class's own fields and links to the base class's map for the rest. m_KR2Local is
// embedded with its own map, which in turn embeds the ladder slide.
datadesc_t* C_BaseKRPlayer::GetPredictionDescMap()
{
	static fielddesc_t fields[] = {
		DescField(FIELD_EMBEDDED, "m_KR2Local", static_cast<int>(offsetof(C_BaseKRPlayer, m_KR2Local)), 1, 0,
				  static_cast<int>(sizeof(C_KR2PlayerLocalData)), 0.0f, KR2LocalPredictionMap()),
		DESC_FIELD(C_BaseKRPlayer, FIELD_BOOLEAN, m_fIsSprinting, FDESC_NETWORKED),
	};
	static datadesc_t map = {fields,
							 static_cast<int32_t>(sizeof(fields) / sizeof(fields[0])),
							 "C_BaseKRPlayer",
							 C_BasePlayer::GetPredictionDescMap(),
							 0,
							 0,
							 0};
	return &map;
}

_Pragma("GCC diagnostic pop")
