// Networking of the base entity: its network class and send tables, the
// change marks, the send rules, and the times and positions it sends.
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/server_game_entities.h"
#include "server/animation/baseanimating.h"
#include "server/entity/baseentity.h"
#include "server/entity/sendprop.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/usermessages.h"
#include "shared/physics/entity_links.h"
#include "server/physics/physics_think.h"
#include "server/player/player.h"
#include "server/player/team.h"
#include "server/world/skycamera.h"

static_assert(sizeof(StepSimulationData) <= 256, "the data-object block must hold the step record");

namespace
{
// Off by default. When on, BlendStepSamples uses a spline if it has a usable older sample.
ConVar step_spline("step_spline", "0");

// --- times as ticks within the current block of 100 ----------------------------------

int TicksOf(float time) { return TimeToTicks(time, g_engineGlobals->interval_per_tick); }
// Integer division drops the remainder: tick 1234 belongs to the block that starts at 1200.
int CurrentBlockBase() { return (g_engineGlobals->tickcount / 100) * 100; }

// Sends a tick as its distance from the block base, which fits the 8 bits in the table. At tick
// 1234 a time of tick 1230 goes out as 30. A time before the block is sent as 0.
void SendProxy_SimulationTime(const SendProp*, const void*, const void* data, PropValue* out, int, int)
{
	int ticks = TicksOf(*static_cast<const float*>(data));
	int base = CurrentBlockBase();
	out->m_Int = ticks < base ? 0 : (ticks - base) & 0xFF;
}

// An animation time from the previous block still travels (as 156..255).
void SendProxy_AnimTime(const SendProp*, const void*, const void* data, PropValue* out, int, int)
{
	// At tick 1234 the base is 1200, so an animation time of tick 1190 is -10 and goes out as 246.
	// The oldest that still fits, 1100, becomes 156; earlier ones are sent as 0.
	int ticks = TicksOf(*static_cast<const float*>(data));
	int base = CurrentBlockBase();
	out->m_Int = ticks < base - 100 ? 0 : (ticks - base) & 0xFF;
}

// --- step-smoothed origin and angles ------------------------------------------------------

// Where now lies between two sample ticks; a span of less than one tick is already over.
float StepFraction(int now, int from, int to)
{
	int span = to - from;
	// Also keeps the division below from dividing by zero when both samples carry the same tick.
	if (span < 1)
		return 1.0f;
	float f = static_cast<float>(now - from) / static_cast<float>(span);
	// Clamped, so a late tick holds the newer sample instead of running past it. From 100 to 110,
	// tick 105 gives 0.5 and tick 115 gives 1.
	return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

// Null means the plain member is sent: the entity does not move by steps, smoothing is switched
// off, or there is no step record. The record is writable although the entity is const, because
// the proxies store their results in it.
StepSimulationData* SmoothedStepData(const CBaseEntity* entity)
{
	if (entity->GetMoveType() != MOVETYPE_STEP || !g_bTestStepSimulation)
		return nullptr;
	return entity->GetStepSimulationData();
}

// The sample pair now lies between, and where: previous -> next, or through the
// NPC's intermediate sample when one was written since the previous step.
template <class Blend> void BlendStepSamples(const StepSimulationData& step, int now, Blend blend)
{
	const StepSimulationStep& previous = step.m_Previous;
	const StepSimulationStep& next = step.m_Next;
	float f = StepFraction(now, previous.nTickCount, next.nTickCount);
	// A tick count of 0 counts as no sample, and the older sample must lie strictly before the
	// previous one to be usable.
	bool havePrevious2 = step.m_Previous2.nTickCount > 0 && step.m_Previous2.nTickCount < previous.nTickCount;
	if (havePrevious2 && step_spline.GetBool())
	{
		blend.Spline(step.m_Previous2, previous, next, f);
		return;
	}
	const StepSimulationStep& middle = step.m_Discontinuity;
	// An intermediate sample no later than the previous step is a leftover and is ignored.
	if (havePrevious2 && middle.nTickCount > previous.nTickCount)
	{
		// With samples at 100, 104 and 110, tick 102 is halfway from previous to middle and tick
		// 107 halfway from middle to next. At 104 both branches give the middle sample, so the
		// path has no jump.
		if (now < middle.nTickCount)
			blend.Between(previous, middle, StepFraction(now, previous.nTickCount, middle.nTickCount));
		else
			blend.Between(middle, next, StepFraction(now, middle.nTickCount, next.nTickCount));
		return;
	}
	blend.Between(previous, next, f);
}

// Holds a reference to the caller's result and offers the same two methods as AnglesBlend, so
// BlendStepSamples chooses the samples once for both origins and angles.
struct OriginBlend
{
	Vector& out;
	void Spline(const StepSimulationStep& a, const StepSimulationStep& b, const StepSimulationStep& c, float f)
	{
		HermiteSplineThroughPoints(a.vecOrigin, b.vecOrigin, c.vecOrigin, f, out);
	}
	void Between(const StepSimulationStep& a, const StepSimulationStep& b, float f)
	{
		out = a.vecOrigin + (b.vecOrigin - a.vecOrigin) * f;
	}
};

// Blends the samples' quaternions rather than their angles, so a turn across the 360 degree wrap
// does not swing the long way round.
struct AnglesBlend
{
	Quaternion& out;
	void Spline(const StepSimulationStep& a, const StepSimulationStep& b, const StepSimulationStep& c, float f)
	{
		QuaternionHermiteSpline(a.qRotation, b.qRotation, c.qRotation, f, out);
	}
	void Between(const StepSimulationStep& a, const StepSimulationStep& b, float f)
	{
		QuaternionSlerp(a.qRotation, b.qRotation, f, out);
	}
};

// Sends a smoothed origin while a step is under way and the member itself otherwise. Besides
// encoding, it changes the step record: it notes the tick and switches smoothing off on arrival.
void SendProxy_Origin(const SendProp* prop, const void* structBase, const void* data, PropValue* out, int element,
					  int objectID)
{
	const CBaseEntity* entity = static_cast<const CBaseEntity*>(structBase);
	StepSimulationData* step = SmoothedStepData(entity);
	if (step && step->m_bOriginActive)
	{
		step->m_nLastProcessTickCount = g_engineGlobals->tickcount;
		if (entity->GetStepOrigin() == step->m_Next.vecOrigin)
		{
			// The step has arrived: nothing left to smooth.
			step->m_bOriginActive = false;
		}
		else
		{
			// The blend goes into the record, not into the entity, so the origin the server
			// simulates with stays untouched.
			BlendStepSamples(*step, g_engineGlobals->tickcount, OriginBlend{step->m_vecNetworkOrigin});
			SendProxy_VectorToVector(prop, structBase, &step->m_vecNetworkOrigin, out, element, objectID);
			return;
		}
	}
	SendProxy_VectorToVector(prop, structBase, data, out, element, objectID);
}

void SendProxy_Angles(const SendProp* prop, const void* structBase, const void* data, PropValue* out, int element,
					  int objectID)
{
	const CBaseEntity* entity = static_cast<const CBaseEntity*>(structBase);
	StepSimulationData* step = SmoothedStepData(entity);
	if (step && step->m_bAnglesActive)
	{
		step->m_nLastProcessTickCount = g_engineGlobals->tickcount;
		// Arrival is tested on the stored angles, not on m_Next.qRotation, since one rotation can
		// be written as two opposite quaternions.
		if (entity->GetStepAngles() == step->m_angNextRotation)
		{
			step->m_bAnglesActive = false;
		}
		else
		{
			Quaternion rotation;
			BlendStepSamples(*step, g_engineGlobals->tickcount, AnglesBlend{rotation});
			// The proxy takes angles, so the blended quaternion is turned back first; the result
			// is kept in the record like the smoothed origin.
			QuaternionToAngles(rotation, step->m_angNetworkAngles);
			SendProxy_QAnglesToVector(prop, structBase, &step->m_angNetworkAngles, out, element, objectID);
			return;
		}
	}
	SendProxy_QAnglesToVector(prop, structBase, data, out, element, objectID);
}

// Reads through the accessor and ignores the data pointer, because the table registers "movetype"
// with offset 0 and no member behind it.
void SendProxy_MoveType(const SendProp*, const void* structBase, const void*, PropValue* out, int, int)
{
	out->m_Int = static_cast<const CBaseEntity*>(structBase)->GetMoveType();
}

void SendProxy_MoveCollide(const SendProp*, const void* structBase, const void*, PropValue* out, int, int)
{
	out->m_Int = static_cast<const CBaseEntity*>(structBase)->GetMoveCollide();
}

// The client decodes the animation time first, but only for animated
// entities the server animates; those the client animates itself skip it.
void* SendProxy_ClientSideAnimation(const SendProp*, const void* structBase, const void* data, CSendProxyRecipients*,
									int)
{
	CBaseEntity* entity = const_cast<CBaseEntity*>(static_cast<const CBaseEntity*>(structBase));
	CBaseAnimating* animating = entity->GetBaseAnimating();
	// Null withholds the whole table, so m_flAnimTime is left out for entities that are not
	// animated as well as for those the client animates.
	return animating && !animating->m_bClientSideAnimation ? const_cast<void*>(data) : nullptr;
}

// Only the player whose command made the entity needs its id.
void* SendProxy_SendPredictableId(const SendProp*, const void* structBase, const void* data,
								  CSendProxyRecipients* recipients, int)
{
	const CBaseEntity* entity = static_cast<const CBaseEntity*>(structBase);
	// An inactive id has no player to go to, so the table is sent to nobody.
	if (!entity->m_PredictableID.IsActive())
		return nullptr;
	// Narrows the recipients to that one player before the data is handed over.
	recipients->SetOnly(entity->m_PredictableID.GetPlayer());
	return const_cast<void*>(data);
}
} // namespace

// --- tables -----------------------------------------------------------------------------------

EXTERN_SEND_TABLE(DT_CollisionProperty);

// A table of its own, because SendProxy_ClientSideAnimation can hold back only a whole table.
// DT_BaseEntity lists it as its first entry, and that place must be kept. The width of 8 bits
// matches the mask in SendProxy_AnimTime.
SEND_TABLE_BEGIN(CBaseEntity, DT_AnimTimeMustBeFirst)
SendPropInt(SEND_MEMBER(m_flAnimTime), 8, PROPF_UNSIGNED | PROPF_CHANGES_OFTEN, SendProxy_AnimTime),
	SEND_TABLE_END()

		SEND_TABLE_BEGIN(CBaseEntity, DT_PredictableId) SendPropPredictableId(SEND_MEMBER(m_PredictableID)),
	SendPropInt(SEND_MEMBER(m_bIsPlayerSimulated), 1, PROPF_UNSIGNED),
	SEND_TABLE_END()

		SEND_TABLE_BEGIN(CBaseEntity, DT_BaseEntity)
			SendPropDataTable("AnimTimeMustBeFirst", 0, &REFERENCE_SEND_TABLE(DT_AnimTimeMustBeFirst),
							  SendProxy_ClientSideAnimation),
	SendPropInt(SEND_MEMBER(m_flSimulationTime), 8, PROPF_UNSIGNED | PROPF_CHANGES_OFTEN, SendProxy_SimulationTime),
	SendPropVector(SEND_MEMBER(m_vecOrigin), -1, PROPF_COORD | PROPF_CHANGES_OFTEN, 0.0f, HIGH_DEFAULT, SendProxy_Origin),
	SendPropInt(SEND_MEMBER(m_nModelIndex), 11, 0),
	SendPropDataTable("m_Collision", static_cast<int>(offsetof(CBaseEntity, m_Collision)),
					  &REFERENCE_SEND_TABLE(DT_CollisionProperty), SendProxy_DataTableToDataTable),
	SendPropInt(SEND_MEMBER(m_nRenderFX), 8, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_nRenderMode), 8, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_fEffects), 8, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_clrRender), 32, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_iTeamNum), 6, 0), SendPropInt(SEND_MEMBER(m_CollisionGroup), 5, PROPF_UNSIGNED),
	SendPropFloat(SEND_MEMBER(m_flElasticity), 0, PROPF_COORD, 0.0f, HIGH_DEFAULT),
	SendPropFloat(SEND_MEMBER(m_flShadowCastDistance), 12, PROPF_UNSIGNED, 0.0f, HIGH_DEFAULT),
	SendPropEHandle(SEND_MEMBER(m_hOwnerEntity)), SendPropEHandle(SEND_MEMBER(m_hEffectEntity)),
	SendPropEHandle("moveparent", static_cast<int>(offsetof(CBaseEntity, m_hMoveParent)),
					static_cast<int>(sizeof(EHANDLE))),
	SendPropInt(SEND_MEMBER(m_iParentAttachment), 6, PROPF_UNSIGNED),
	SendPropInt("movetype", 0, SIZEOF_IGNORE, 4, PROPF_UNSIGNED, SendProxy_MoveType),
	SendPropInt("movecollide", 0, SIZEOF_IGNORE, 3, PROPF_UNSIGNED, SendProxy_MoveCollide),
	SendPropQAngles(SEND_MEMBER(m_angRotation), 13, PROPF_CHANGES_OFTEN, SendProxy_Angles),
	SendPropInt(SEND_MEMBER(m_iTextureFrameIndex), 8, PROPF_UNSIGNED),
	SendPropDataTable("predictable_id", 0, &REFERENCE_SEND_TABLE(DT_PredictableId), SendProxy_SendPredictableId),
	SendPropInt(SEND_MEMBER(m_bSimulatedEveryTick), 1, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_bAnimatedEveryTick), 1, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(cqvIsOurInv), 1, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(cqvIsOurInvTrig), 1, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(cqvType), 8, PROPF_UNSIGNED),
	SEND_TABLE_END()

		namespace
{
	// Ties the class name to its root send table; GetServerClass hands out the address of this one
	// object.
	ServerClass g_CBaseEntity_ClassReg("CBaseEntity", &REFERENCE_SEND_TABLE(DT_BaseEntity));
} // namespace

ServerClass* CBaseEntity::GetServerClass() { return &g_CBaseEntity_ClassReg; }

const char* CBaseEntity::GetNetworkClassName() { return "CBaseEntity"; }

bool CBaseEntity::NetworkClassDeclared() { return false; }

// --- change marks --------------------------------------------------------------------------

void CBaseEntity::NetworkStateChanged() { m_Network.NetworkStateChanged(); }

void CBaseEntity::SetModelIndex(int index)
{
	// An unchanged index costs neither a network mark nor a new send decision.
	if (index == m_nModelIndex)
		return;
	m_nModelIndex = index;
	NetworkStateChanged();
	// Must follow the assignment, because the index takes part in the decision: 0 normally stops
	// sending and 1 means always send.
	UpdateTransmitState();
}

CTeam* CBaseEntity::GetTeam() const { return GetGlobalTeam(m_iTeamNum); }

// Gives an empty string, not null, for an entity without a team, so callers can print it directly.
const char* CBaseEntity::GetTeamName() const
{
	CTeam* team = GetTeam();
	return team ? team->GetName() : "";
}

// Does nothing for an entity that is not a player, so callers need not check first.
void CBaseEntity::AddScoreIfPlayer(int amount, bool allowNegative)
{
	if (CBasePlayer* player = IsPlayer() ? static_cast<CBasePlayer*>(this) : nullptr)
		player->AddPoints(amount, allowNegative);
}

void CBaseEntity::AddTeamScoreIfPlayer(int amount, bool allowNegative)
{
	if (CBasePlayer* player = IsPlayer() ? static_cast<CBasePlayer*>(this) : nullptr)
		player->AddPointsToTeam(amount, allowNegative);
}

// --- send rules -----------------------------------------------------------------------------

int CBaseEntity::SetTransmitState(int state)
{
	EdictSlot* e = edict();
	// Returns 0, a state with none of the send bits, which ShouldTransmit then settles by its own
	// rules.
	if (!e)
		return 0;
	// Clears the old send bits first, so two states are never set together, and leaves the other
	// flags alone.
	e->m_fStateFlags = (e->m_fStateFlags & ~FL_EDICT_TRANSMIT_MASK) | state;
	return state;
}

// Order decides here: a hidden entity is not sent even if it is in the skybox, and a missing model
// outweighs the skybox flag unless EFLAG_FORCE_CHECK_TRANSMIT is set. What remains is checked for
// visibility per client.
int CBaseEntity::UpdateTransmitState()
{
	if (IsEffectActive(EFFECTF_NODRAW))
		return SetTransmitState(FL_EDICT_DONTSEND);
	// A client could not show an entity without a model unless it asks to be checked anyway.
	if (!IsEFlagSet(EFLAG_FORCE_CHECK_TRANSMIT) && (!m_nModelIndex || !m_ModelName))
		return SetTransmitState(FL_EDICT_DONTSEND);
	if (m_nModelIndex == 1 || IsEFlagSet(EFLAG_IN_SKYBOX))
		return SetTransmitState(FL_EDICT_ALWAYS);
	return SetTransmitState(FL_EDICT_PVSCHECK);
}

// Recomputes the state and returns a single bit of it. The team test below is reached only when
// none of the three bits is set, as when SetTransmitState finds no edict.
int CBaseEntity::ShouldTransmit(const TransmitCheck* info)
{
	int state = UpdateTransmitState();
	for (int bit : {FL_EDICT_PVSCHECK, FL_EDICT_ALWAYS, FL_EDICT_DONTSEND})
	{
		if (state & bit)
			return bit;
	}
	// Both info and the recipient's team may be missing; the answer is then the visibility check.
	CBaseEntity* recipient = info ? CBaseEntity::FromEdict(info->m_pClientEnt) : nullptr;
	CTeam* team = recipient ? recipient->GetTeam() : nullptr;
	if (team && team->ShouldTransmitToPlayer(ToBasePlayer(recipient), this))
		return FL_EDICT_ALWAYS;
	return FL_EDICT_PVSCHECK;
}

void CBaseEntity::SetTransmit(TransmitCheck* info, bool always)
{
	int index = entindex();
	// An entity already marked for this client is done, and so is the walk up its parents.
	// Siblings therefore do not repeat the work for a shared parent.
	if (info->m_pTransmitEdict->Get(index))
		return;
	// Set before the parent is visited, so the test above also ends a repeated visit.
	info->m_pTransmitEdict->Set(index);
	// The second set is optional. Where it exists, an entity not always sent has its visibility
	// data brought up to date instead.
	if (info->m_pTransmitAlways)
	{
		if (always)
			info->m_pTransmitAlways->Set(index);
		else
			m_Network.RecomputePVSInformation();
	}
	// A child is never sent without its parent.
	if (CBaseEntity* parent = GetMoveParent())
		parent->SetTransmit(info, always);
}

// Returns the first sky camera in the list whose area connects with the area of the entity's
// centre, or null when none does or there is no engine.
CSkyCamera* CBaseEntity::FindSkyCamera()
{
	if (!engine)
		return nullptr;
	int area = engine->GetArea(WorldSpaceCenter());
	for (CSkyCamera* camera = GetSkyCameraListHead(); camera; camera = camera->m_pNext)
	{
		if (engine->CheckAreasConnected(area, camera->m_skyboxData.area))
			return camera;
	}
	return nullptr;
}

bool CBaseEntity::DetectInSkyArea()
{
	bool inSky = FindSkyCamera() != nullptr;
	if (inSky)
		AddEFlags(EFLAG_IN_SKYBOX);
	else
		RemoveEFlags(EFLAG_IN_SKYBOX);
	// Must come after the flag change, since UpdateTransmitState reads EFLAG_IN_SKYBOX: entering
	// the sky area can switch the entity to always sent, and leaving it returns it to the ordinary
	// rules.
	UpdateTransmitState();
	return inSky;
}

// --- step samples ---------------------------------------------------------------------------

StepSimulationData* CBaseEntity::GetStepSimulationData() const
{
	// Callers must test for null, as SmoothedStepData's users and SetStepIntermediate do.
	return static_cast<StepSimulationData*>(GetDataObject(STEPSIMULATION));
}

// Stores a sample between two steps for BlendStepSamples, which uses it only while its tick is
// later than that of the previous step. Each call overwrites the last sample, and the call is
// ignored for an entity that does not move by steps or has no record.
void CBaseEntity::SetStepIntermediate(float time, const Vector& origin, const QAngle& angles)
{
	StepSimulationData* step = GetMoveType() == MOVETYPE_STEP ? GetStepSimulationData() : nullptr;
	if (!step)
		return;
	step->m_Discontinuity.nTickCount = TicksOf(time);
	step->m_Discontinuity.vecOrigin = origin;
	// Stored as a quaternion because AnglesBlend interpolates quaternions.
	AnglesToQuaternion(angles, step->m_Discontinuity.qRotation);
}

// --- entity messages ------------------------------------------------------------------------

void CBaseEntity::RemoveAllDecals()
{
	// The clients' entity answers message kind 1 by clearing its model's decals.
	constexpr int kRemoveDecals = 1;
	// The byte may be written only after EntityMessageBegin has succeeded, and MessageEnd must
	// close each message begun. If the start fails, nothing is written.
	if (!engine || entindex() < 0 || !EntityMessageBegin(this, true))
		return;
	WRITE_BYTE(kRemoveDecals);
	MessageEnd();
}
