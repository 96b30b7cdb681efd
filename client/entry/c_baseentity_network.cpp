// The entity's networked side: its receive table, its client class and the
// hooks the engine runs around each update.
#include "brodel1/bitbuf/bitbuf.h"
#include "brodel1/convar/convar.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/client_game.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/dt_recv.h"
#include "client/player/c_baseplayer.h"
#include "client/view/cliententitylist.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/spatial_partition.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/random.h"

namespace
{
// The client's partition lists an entity can be in.
constexpr PartitionListMask kEntityLists =
	SPATIAL_CLIENT_SOLID_EDICTS | SPATIAL_CLIENT_RESPONSIVE_EDICTS | SPATIAL_CLIENT_NON_STATIC_EDICTS;

float LastPacketTime() { return engine ? engine->GetLastTimeStamp() : 0.0f; }
} // namespace

// The server sends a time as its tick's offset from its tick count rounded down
// to a hundred, in 8 bits; the nearest tick to ours with those bits is meant.
// Stepping by 256 up to within 127 of our tick and then down again ends at the one tick
// of [ours - 128, ours + 127] with the value's low bits (ours - 128 when the step up
// overshoots to ours + 128): taken in one step. A server's table may send the value wider
// than 8 bits, and a value far out then took millions of steps (and overflowed near the
// ends of an int).
float TickTimeFromWire(int value, int tickCount, float tickInterval)
{
	// With tickCount 1234 the base is 1200 and the range is 1106 to 1361. A value of 40 means tick
	// 1240, which is in range and stays. A value of 250 means 1450; 1450 - 1106 = 344 leaves 88,
	// so the result is tick 1194.
	const int64_t tick = int64_t(value) + int64_t(tickCount / 100) * 100;
	const int64_t lowest = int64_t(tickCount) - 128;
	int64_t above = (tick - lowest) % 256;
	// The remainder takes the sign of the dividend: tick 1100 is 6 below 1106 and leaves -6, which
	// becomes 250 and so tick 1356.
	if (above < 0)
		above += 256;
	return static_cast<float>(lowest + above) * tickInterval;
}

void RecvProxy_LocalVelocity(const RecvProxyInput* data, void* object, void*)
{
	static_cast<C_BaseEntity*>(object)->SetLocalVelocity(
		Vector(data->m_Value.m_Vector[0], data->m_Value.m_Vector[1], data->m_Value.m_Vector[2]));
}

namespace
{
void RecvProxy_TickTime(const RecvProxyInput* data, void*, void* out)
{
	// Without engine globals the time is worked out from tick 0 and a 0.015 s interval.
	const int tickCount = g_engineGlobals ? g_engineGlobals->tickcount : 0;
	const float interval = g_engineGlobals ? g_engineGlobals->interval_per_tick : 0.015f;
	*static_cast<float*>(out) = TickTimeFromWire(data->m_Value.m_Int, tickCount, interval);
}

void RecvProxy_Effects(const RecvProxyInput* data, void* object, void*)
{
	static_cast<C_BaseEntity*>(object)->SetEffects(data->m_Value.m_Int);
}

// Works through the object and ignores the output address, which is why the movetype row in the
// table can give offset 0.
void RecvProxy_MoveType(const RecvProxyInput* data, void* object, void*)
{
	static_cast<C_BaseEntity*>(object)->SetMoveType(data->m_Value.m_Int, 0);
}

void RecvProxy_MoveCollide(const RecvProxyInput* data, void* object, void*)
{
	static_cast<C_BaseEntity*>(object)->m_MoveCollide = data->m_Value.m_Int;
}

// The receive steps of the collision property: each goes through its setter,
// so a changed value marks the surrounding box.
CCollisionProperty* Collision(void* object) { return static_cast<CCollisionProperty*>(object); }
Vector Received(const RecvProxyInput* data)
{
	return Vector(data->m_Value.m_Vector[0], data->m_Value.m_Vector[1], data->m_Value.m_Vector[2]);
}
// The corners arrive as separate properties, so each proxy passes the other corner back as it
// stands. The box is settled once both have been received.
void RecvProxy_OBBMins(const RecvProxyInput* data, void* object, void*)
{
	Collision(object)->SetCollisionBounds(Received(data), Collision(object)->OBBMaxs());
}
void RecvProxy_OBBMaxs(const RecvProxyInput* data, void* object, void*)
{
	Collision(object)->SetCollisionBounds(Collision(object)->OBBMins(), Received(data));
}
void RecvProxy_Solid(const RecvProxyInput* data, void* object, void*) { Collision(object)->SetSolid(data->m_Value.m_Int); }
void RecvProxy_SolidFlags(const RecvProxyInput* data, void* object, void*)
{
	Collision(object)->SetSolidFlags(data->m_Value.m_Int);
}
void RecvProxy_SurroundType(const RecvProxyInput* data, void* object, void*)
{
	Collision(object)->ReceiveSurroundType(data->m_Value.m_Int);
}
void RecvProxy_TriggerBloat(const RecvProxyInput* data, void* object, void*)
{
	Collision(object)->ReceiveTriggerBloat(data->m_Value.m_Float);
}
void RecvProxy_SurroundMins(const RecvProxyInput* data, void* object, void*)
{
	Collision(object)->ReceiveSpecifiedSurroundingMins(Received(data));
}
void RecvProxy_SurroundMaxs(const RecvProxyInput* data, void* object, void*)
{
	Collision(object)->ReceiveSpecifiedSurroundingMaxs(Received(data));
}
} // namespace

// Receives the two every-tick flags. GetInterpolationAmount reads them, so the entity is told when
// one flips, and a repeated value costs nothing.
void RecvProxy_InterpolationFlagChanged(const RecvProxyInput* data, void* object, void* out)
{
	uint8_t& stored = *static_cast<uint8_t*>(out);
	const bool value = data->m_Value.m_Int != 0;
	if ((stored != 0) == value)
		return;
	// Stored before the call, so that whatever the entity works out in its handler already sees
	// the new flag.
	stored = static_cast<uint8_t>(data->m_Value.m_Int);
	static_cast<C_BaseEntity*>(object)->OnInterpolationFlagsChanged();
}

// --- tables ------------------------------------------------------------------------------

RECV_TABLE_BEGIN(CCollisionProperty, DT_CollisionProperty)
RecvPropVector(RECV_MEMBER(m_vecMins), 0, RecvProxy_OBBMins), RecvPropVector(RECV_MEMBER(m_vecMaxs), 0, RecvProxy_OBBMaxs),
	RecvPropInt("solid", 0, 1, 0, RecvProxy_Solid), RecvPropInt("solidflags", 0, 2, 0, RecvProxy_SolidFlags),
	RecvPropInt(RECV_MEMBER(m_nSurroundType), 0, RecvProxy_SurroundType),
	RecvPropFloat(RECV_MEMBER(m_flTriggerBloat), 0, RecvProxy_TriggerBloat),
	RecvPropVector(RECV_MEMBER(m_vecSpecifiedSurroundingMins), 0, RecvProxy_SurroundMins),
	RecvPropVector(RECV_MEMBER(m_vecSpecifiedSurroundingMaxs), 0, RecvProxy_SurroundMaxs),
	RECV_TABLE_END()

		RECV_TABLE_BEGIN(C_BaseEntity, DT_AnimTimeMustBeFirst)
			RecvPropInt(RECV_MEMBER(m_flAnimTime), 0, RecvProxy_TickTime),
	RECV_TABLE_END()

		RECV_TABLE_BEGIN(C_BaseEntity, DT_PredictableId) RecvPropPredictableId(RECV_MEMBER(m_PredictableID)),
	RecvPropInt(RECV_MEMBER(m_bIsPlayerSimulated)),
	RECV_TABLE_END()

		QV_CLIENT_CLASS_IMPL(C_BaseEntity, DT_BaseEntity, CBaseEntity);
// The server's m_vecOrigin and m_angRotation are received into separate network members.
// Interpolation overwrites the live pair every frame, so the received placement needs a place of
// its own until PostDataUpdate copies it across.
RECV_TABLE_BEGIN(C_BaseEntity, DT_BaseEntity)
RecvPropDataTable("AnimTimeMustBeFirst", 0, 0, &REFERENCE_RECV_TABLE(DT_AnimTimeMustBeFirst)),
	RecvPropInt(RECV_MEMBER(m_flSimulationTime), 0, RecvProxy_TickTime),
	RecvPropVector(RECV_MEMBER_NAMED(m_vecNetworkOrigin, m_vecOrigin)),
	RecvPropVector(RECV_MEMBER_NAMED(m_angNetworkAngles, m_angRotation)), RecvPropInt(RECV_MEMBER(m_nModelIndex)),
	RecvPropInt(RECV_MEMBER(m_fEffects), 0, RecvProxy_Effects), RecvPropInt(RECV_MEMBER(m_nRenderMode)),
	RecvPropInt(RECV_MEMBER(m_nRenderFX)), RecvPropInt(RECV_MEMBER(m_clrRender)),
	RecvPropInt(RECV_MEMBER(m_iTeamNum)), RecvPropInt(RECV_MEMBER(m_CollisionGroup)), RecvPropFloat(RECV_MEMBER(m_flElasticity)),
	RecvPropFloat(RECV_MEMBER(m_flShadowCastDistance)), RecvPropEHandle(RECV_MEMBER(m_hOwnerEntity), RecvProxy_IntToEHandle),
	RecvPropEHandle(RECV_MEMBER(m_hEffectEntity), RecvProxy_IntToEHandle),
	RecvPropInt("moveparent", static_cast<int>(offsetof(C_BaseEntity, m_hNetworkMoveParent)), 4, 0,
				RecvProxy_IntToMoveParent),
	RecvPropInt(RECV_MEMBER(m_iParentAttachment)), RecvPropInt("movetype", 0, 4, 0, RecvProxy_MoveType),
	RecvPropInt("movecollide", 0, 4, 0, RecvProxy_MoveCollide),
	RecvPropDataTable(RECV_MEMBER_TABLE(m_Collision), 0, &REFERENCE_RECV_TABLE(DT_CollisionProperty)),
	RecvPropInt(RECV_MEMBER(m_iTextureFrameIndex)),
	RecvPropDataTable("predictable_id", 0, 0, &REFERENCE_RECV_TABLE(DT_PredictableId)),
	RecvPropInt(RECV_MEMBER(m_bSimulatedEveryTick), 0, RecvProxy_InterpolationFlagChanged),
	RecvPropInt(RECV_MEMBER(m_bAnimatedEveryTick), 0, RecvProxy_InterpolationFlagChanged),
	RecvPropInt(RECV_MEMBER(cqvIsOurInv)), RecvPropInt(RECV_MEMBER(cqvIsOurInvTrig)), RecvPropInt(RECV_MEMBER(cqvType)),
	RECV_TABLE_END()

	// --- the update hooks ------------------------------------------------------------------------

	void C_BaseEntity::OnPreDataChanged(DataUpdateKind)
{
	// This runs before the update is decoded, so the handle is still that of the old parent.
	m_hPreUpdateMoveParent = m_hNetworkMoveParent;
}

void C_BaseEntity::PreDataUpdate(DataUpdateKind updateType)
{
	// A created event absorbs a changed one; only the first event of a packet hears OnPreDataChanged.
	if (QueueDataChangedEvent(this, updateType, &m_nDataChangeEventIndex))
		OnPreDataChanged(updateType);
	if (updateType == UPDATE_KIND_CREATED)
	{
		if (!IsClientCreated())
		{
			// Spawn runs before the first values are decoded, so what the server sends replaces
			// the defaults Spawn sets.
			m_flNetworkSpawnTime = LastPacketTime();
			Spawn();
		}
	}
	else
		Interp_RevertToNetworked();
	// An animation time in the packet overwrites this one. m_flPrevAnimTime is copied further
	// down, after this line, so PostDataUpdate sees a change only if the packet brings a different
	// time.
	if (ShouldInterpolate())
		m_flAnimTime = LastPacketTime();
	// Taken after the revert and before decoding; PostDataUpdate compares against these copies to
	// decide which variables to latch.
	m_vecPreUpdateOrigin = m_vecNetworkOrigin;
	m_angPreUpdateRotation = m_angNetworkAngles;
	m_flPrevAnimTime = m_flAnimTime;
	m_flPrevSimulationTime = m_flSimulationTime;
	m_nPrevRenderMode = m_nRenderMode;
}

void C_BaseEntity::PostDataUpdate(DataUpdateKind updateType)
{
	// A ragdoll keeps the origin it was made with.
	if (m_nRenderFX != kDrawFxRagdoll || updateType == UPDATE_KIND_CREATED)
	{
		// Comes first because the change tests and the latching below read the live origin and
		// angles, not the network members.
		SetLocalOrigin(m_vecNetworkOrigin);
		SetLocalAngles(m_angNetworkAngles);
	}
	// Entity 0 is the world: whatever was received, it uses model 1, is solid as a brush model and
	// sits at the origin. The index has to be set before SetModelPointer looks it up further down.
	if (m_nEntityIndex == 0)
	{
		m_nModelIndex = 1;
		m_Collision.m_Solid = SHAPE_BSP;
		SetAbsOrigin(Vector(0, 0, 0));
		SetAbsAngles(QAngle(0, 0, 0));
	}
	const bool animTimeChanged = m_flAnimTime != m_flPrevAnimTime;
	const bool originChanged = m_vecOrigin != m_vecPreUpdateOrigin;
	const bool anglesChanged = m_angRotation != m_angPreUpdateRotation;
	const bool simTimeChanged = m_flSimulationTime != m_flPrevSimulationTime;
	// Predicted and client-created entities take no samples from packets, since their histories
	// run on the client's clock.
	if (!m_bIsPredicted && !IsClientCreated())
	{
		if (animTimeChanged)
			LatchInterpolatedValues(LATCH_ANIMATION_VAR);
		// A new simulation time is enough on its own. An entity standing still then gets samples
		// that say so; without them its next move would be blended over the whole time it stood.
		if (originChanged || anglesChanged || simTimeChanged)
			LatchInterpolatedValues(LATCH_SIMULATION_VAR);
	}
	// Applied after latching, so the samples above are recorded before the new parent link takes
	// effect.
	ApplyNetworkParent(ClientEntityFromHandle(m_hNetworkMoveParent));
	m_flLastNetworkUpdateTime = LastPacketTime();
	SetModelPointer(modelinfo ? modelinfo->GetModel(m_nModelIndex) : nullptr);
	if (updateType == UPDATE_KIND_CREATED)
	{
		// Picked once, at creation, so the value stays the same through later updates.
		m_flProxyRandomValue = ProxyRandomValue();
		// Starts the history again from the first received placement, so a new entity is not
		// blended from values it held before the server's data came.
		ResetLatched();
	}
	UpdatePredictionState("PostDataUpdate");
	// What the server lets the local player move, the local player moves here too.
	if (m_bIsPlayerSimulated)
	{
		C_BasePlayer* local = C_BasePlayer::GetLocalPlayer();
		// The test for a local player matters: an owner handle that resolves to nothing gives
		// null, which would equal a missing player.
		if (local && ClientEntityFromHandle(m_hOwnerEntity) == local)
			local->AddToPlayerSimulationList(this);
	}
	EnterPartitionList();
}

// Without the engine's random stream the value is 0.
float C_BaseEntity::ProxyRandomValue() { return enginerandom ? enginerandom->RandomFloat(0.0f, 1.0f) : 0.0f; }

// Visibility is worked out here only for a new entity, while prediction state and shadow are
// brought up to date on each call.
void C_BaseEntity::OnDataChanged(DataUpdateKind updateType)
{
	UpdatePredictionState("OnDataChanged");
	UpdateShadow();
	if (updateType == UPDATE_KIND_CREATED)
		UpdateVisibility();
}

void C_BaseEntity::ReceiveMessage(int, CBitBufferReader& message)
{
	constexpr int kRemoveDecals = 1;
	// The first byte picks the message; values other than kRemoveDecals are ignored.
	if (message.ReadByte() == kRemoveDecals)
		RemoveModelDecals();
}

void C_BaseEntity::NotifyShouldTransmit(TransmitChange state)
{
	// A negative index means the entity has no server slot, so a change in what the server
	// transmits does not concern it.
	if (entindex() < 0)
		return;
	switch (state)
	{
	case TRANSMIT_CHANGE_END:
		// Unlinked before it goes dormant, so no parent or child stays tied to an entity that gets
		// no more updates.
		UnlinkFromHierarchy();
		SetDormant(true);
		// Only the list membership goes. The handle is kept, so EnterPartitionList can list the
		// entity again when transmission resumes.
		if (partition && m_Collision.m_hPartitionHandle != SPATIAL_INVALID_HANDLE)
			partition->Remove(kEntityLists, m_Collision.m_hPartitionHandle);
		break;
	case TRANSMIT_CHANGE_START:
		// Reverses the steps of the other case, except for the hierarchy: the parent link comes
		// back through ApplyNetworkParent in PostDataUpdate.
		SetDormant(false);
		EnterPartitionList();
		TakeOverPredictedCopy();
		break;
	}
}
