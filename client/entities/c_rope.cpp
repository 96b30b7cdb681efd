/*
 * Hangs ropes between entities as chains of nodes moved by a spring simulator. A rope comes from
 * the network, from a direct call or from a model's keys, and each way ends in FinishSetup, which
 * fixes the node count and asks for a think every frame. Each think marks the end points stale,
 * lays out the nodes once the start can be placed, and steps the simulator unless the rope is at
 * rest. During a step the simulator calls back into the delegate for forces and constraints, which
 * read the wind, gust and touching state kept on the rope. All ropes share one linked list, walked
 * by the shake effect.
 */
#include "client/entities/c_rope.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "brodel1/bitbuf/bitbuf.h"
#include "brodel1/convar/convar.h"
#include "brodel1/keyvalues/keyvalues.h"
#include "brodel1/math/collision.h"
#include "client/animation/c_baseanimating.h"
#include "client/effects/clienteffectdispatch.h"
#include "client/effects/particles_simple.h"
#include "client/entry/c_tracefilters.h"
#include "client/entry/client_clock.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/c_baseplayer.h"
#include "client/view/centerprint.h"
#include "client/view/cliententitylist.h"
#include "client/view/clientthinklist.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/material_system.h"
#include "platform/engine/modelinfo.h"
#include "platform/quenlib/random.h"
#include "shared/effects/effect_data.h"
#include "shared/effects/env_wind_shared.h"

ConVar rope_shake("rope_shake", "0", 0);
// 0 turns collision off, 1 collides the ropes that carry ROPE_COLLIDE, and 2 collides every rope
// whatever its flags.
ConVar rope_collide("rope_collide", "1", 0, "Collide rope with the world");
ConVar rope_wind_dist("rope_wind_dist", "1000", 0,
					  "Don't use CPU applying small wind gusts to ropes when they're past this distance.");
ConVar rope_averagelight("rope_averagelight", "1", 0,
						 "Makes ropes use average of cubemap lighting instead of max intensity.");
// At 0 the ropes also stop simulating, since ClientThink returns before any step.
ConVar r_drawropes("r_drawropes", "1", 0x4000);
extern ConVar r_visualizetraces;

// Head of a list linked through m_pNextRope: the constructor puts a rope in front and the
// destructor takes it out, so the list owns nothing.
C_RopeKeyframe* C_RopeKeyframe::s_pFirst = nullptr;

QV_CLIENT_CLASS_IMPL(C_RopeKeyframe, DT_RopeKeyframe, CRopeKeyframe);
RECV_TABLE_BEGIN(C_RopeKeyframe, DT_RopeKeyframe)
RecvPropInt(RECV_MEMBER(m_iRopeMaterialModel)), RecvPropEHandle(RECV_MEMBER(m_hStartPoint), RecvProxy_IntToEHandle),
	RecvPropEHandle(RECV_MEMBER(m_hEndPoint), RecvProxy_IntToEHandle),
	RecvPropInt(RECV_MEMBER(m_iStartAttachment)), RecvPropInt(RECV_MEMBER(m_iEndAttachment)),
	RecvPropInt(RECV_MEMBER(m_fLockedPoints)), RecvPropInt(RECV_MEMBER(m_Slack)), RecvPropInt(RECV_MEMBER(m_RopeLength)),
	RecvPropInt(RECV_MEMBER(m_RopeFlags)), RecvPropFloat(RECV_MEMBER(m_TextureScale)),
	RecvPropInt(RECV_MEMBER(m_nSegments)), RecvPropInt(RECV_MEMBER(m_Subdiv)),
	RecvPropFloat(RECV_MEMBER(m_Width)), RecvPropFloat(RECV_MEMBER(m_flScrollSpeed)),
	RecvPropVector(RECV_MEMBER_NAMED(m_vecNetworkOrigin, m_vecOrigin)),
	RecvPropInt("moveparent", static_cast<int>(offsetof(C_RopeKeyframe, m_hNetworkMoveParent)), 4, 0,
				RecvProxy_IntToMoveParent),
	RecvPropInt(RECV_MEMBER(m_iParentAttachment)),
RECV_TABLE_END()

namespace
{
constexpr float kGravity = -1500.0f;
constexpr float kShakeForce = 15000.0f;
// Compared with a squared distance: a node that moved less than about 0.17 units in its last step
// counts as still.
constexpr float kRestMoveSqr = 0.03f;
constexpr int kCollideAttempts = 10;
// A little more than the trace box's half size of 2, so on an axis-aligned face a pushed node
// clears the surface by 0.2 and the next trace does not start in it.
constexpr float kCollidePushOff = 2.2f;
constexpr float kPi = 3.14159265358979f;

// 0..32767, as the rope's gusts and first gust delay draw them.
float RandomFraction() { return static_cast<float>(RandomInt(0, 32767)) / 32767.0f; }

// Rope collision sees the world alone.
class CRopeWorldFilter final : public ITraceFilter
{
public:
	bool ShouldHitEntity(IHandleEntity*, int) override { return false; }
	int GetTraceType() const override { return TRACE_WORLD_ONLY; }
};
} // namespace

C_RopeKeyframe::C_RopeKeyframe()
{
	// The delegate reaches flags, end points and wind through this pointer, so it must be set
	// before any simulation step.
	m_Delegate.m_pKeyframe = this;
	m_pNextRope = s_pFirst;
	s_pFirst = this;
	for (Vector& light : m_NodeLighting)
		light = Vector(1.0f, 1.0f, 1.0f);
}

C_RopeKeyframe::~C_RopeKeyframe()
{
	// Walks the links rather than the ropes, so the head of the list is unlinked the same way as
	// any other rope.
	for (C_RopeKeyframe** link = &s_pFirst; *link; link = &(*link)->m_pNextRope)
	{
		if (*link == this)
		{
			*link = m_pNextRope;
			break;
		}
	}
	// The render cache must let go of this rope before its memory does.
	RopeManager()->RemoveFromRenderCache(this);
	if (m_pSmoothMaterial)
		m_pSmoothMaterial->ReleaseReference();
}

// --- creation ------------------------------------------------------------------------------

C_RopeKeyframe* C_RopeKeyframe::CreateClientRope(C_BaseEntity* start, C_BaseEntity* end, int startAttachment,
												 int endAttachment, float width, const char* materialName,
												 int segments, int32_t flags)
{
	// Only an end given an entity is locked; a null one hangs free. The segment count must be
	// stored before FinishSetup, which clamps it and sizes the simulator from it.
	auto* rope = new C_RopeKeyframe;
	rope->InitializeAsClientEntity(nullptr, rope->ChooseRenderGroup());
	if (start)
	{
		rope->m_hStartPoint = start->GetRefEHandle();
		rope->m_fLockedPoints |= ROPE_LOCK_START_POINT;
	}
	if (end)
	{
		rope->m_hEndPoint = end->GetRefEHandle();
		rope->m_fLockedPoints |= ROPE_LOCK_END_POINT;
	}
	rope->m_Width = width;
	rope->m_iStartAttachment = static_cast<int16_t>(startAttachment);
	rope->m_iEndAttachment = static_cast<int16_t>(endAttachment);
	rope->m_RopeFlags = flags;
	rope->m_nSegments = segments;
	// Drawn through its material's model, as the server's ropes are, when the engine knows it.
	char modelName[512];
	snprintf(modelName, sizeof(modelName), "%s.vmt", materialName ? materialName : "");
	const int modelIndex = PrecacheModel(modelName);
	if (modelIndex > 0 && modelinfo)
		rope->SetModelPointer(modelinfo->GetModel(modelIndex));
	rope->FinishSetup(materialName);
	return rope;
}

C_RopeKeyframe* C_RopeKeyframe::CreateRopeFromKeys(C_BaseEntity* model, KeyValues* keys)
{
	// Both ends hang on the same model. An attachment name that is empty or unknown becomes 0,
	// which places that end at the model's centre.
	if (!model || !keys)
		return nullptr;
	C_BaseAnimating* animating = model->GetBaseAnimating();
	auto attachment = [animating, keys](const char* key)
	{
		const char* name = keys->GetString(key, "");
		const int index = animating && name[0] ? animating->LookupAttachment(name) : 0;
		return index > 0 ? index : 0;
	};
	int32_t flags = ROPE_SIMULATE;
	if (keys->GetInt("Gravity", 1) == 0)
		flags |= ROPE_NO_GRAVITY;
	C_RopeKeyframe* rope = CreateClientRope(model, model, attachment("StartAttachment"), attachment("EndAttachment"),
											keys->GetFloat("Width", 0.5f), keys->GetString("Material", ""),
											keys->GetInt("NumSegments", 0), flags);
	rope->m_RopeLength = keys->GetInt("Length", 0);
	rope->m_Slack = 0;
	rope->m_TextureScale = keys->GetFloat("TextureScale", 4.0f);
	// FinishSetup has already worked out a spring length, but from the length and slack held
	// before these keys were stored, so it is worked out again.
	rope->RecomputeSpringLength();
	return rope;
}

void C_RopeKeyframe::FinishSetup(const char* materialName)
{
	// Falls back to no material and a height of 1, so the height stays at least 1 whatever the
	// lookup finds.
	m_pRopeMaterial = nullptr;
	m_nMaterialHeight = 1;
	if (materials && materialName)
	{
		IMaterial* material = materials->LookupMaterial(materialName, TEXTURE_GROUP_OTHER);
		if (material && !material->IsMissingMaterial())
		{
			m_pRopeMaterial = material;
			m_nMaterialHeight = material->GetMappingHeight() > 0 ? material->GetMappingHeight() : 1;
		}
		char backName[512];
		snprintf(backName, sizeof(backName), "%s_back", materialName);
		// The "_back" material is optional. Unlike the rope's own material it is held by
		// reference, so the one held before is released first and the destructor releases the
		// last.
		IMaterial* back = materials->LookupMaterial(backName, TEXTURE_GROUP_OTHER, false);
		if (m_pSmoothMaterial)
			m_pSmoothMaterial->ReleaseReference();
		m_pSmoothMaterial = back && !back->IsMissingMaterial() ? back : nullptr;
		if (m_pSmoothMaterial)
			m_pSmoothMaterial->AddReference();
	}
	// The clamped count is written back: a rope made with 0 segments gets 2 nodes, the least that
	// has two ends and a spring between them.
	m_nSegments = m_nSegments < 2 ? 2 : (m_nSegments > ROPE_MAX_NODES ? ROPE_MAX_NODES : m_nSegments);
	m_Simulator.SetNumNodes(m_nSegments);
	RecomputeSpringLength();
	CollisionProp()->m_vecMins = Vector(-10.0f, -10.0f, -10.0f);
	CollisionProp()->m_vecMaxs = Vector(10.0f, 10.0f, 10.0f);
	SetNextClientThink(CLIENT_THINK_ALWAYS);
}

// Spreads the length over the gaps between nodes, one fewer than the nodes. With length 300, slack
// 50 and 6 nodes, each spring is (300 + 50 - 100) / 5 = 50 units. Counting at least two nodes
// keeps the divisor above zero.
void C_RopeKeyframe::RecomputeSpringLength()
{
	// The node count, not the received count: a second update may send more segments than were set up.
	const int nodes = m_Simulator.NumNodes() >= 2 ? m_Simulator.NumNodes() : 2;
	m_Simulator.SetSpringDistance(static_cast<float>(m_RopeLength + m_Slack - 100) / static_cast<float>(nodes - 1));
}

// --- network -------------------------------------------------------------------------------

void C_RopeKeyframe::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseEntity::OnDataChanged(updateType);
	// Wakes a resting rope: IsAtRest answers false until the next step clears this.
	m_bNetworkUpdated = true;
	// Material and node count are settled only on creation; later updates change the spring length
	// alone.
	if (updateType == UPDATE_KIND_CREATED)
	{
		const model_t* model = modelinfo ? modelinfo->GetModel(m_iRopeMaterialModel) : nullptr;
		char name[260] = "asdf";
		if (model)
		{
			snprintf(name, sizeof(name), "%s", modelinfo->GetModelName(model));
			// Materials are looked up without the extension, and FinishSetup appends "_back" to
			// this name: "cable/rope.vmt" becomes "cable/rope".
			const size_t length = strlen(name);
			if (length >= 4 && !strcasecmp(name + length - 4, ".vmt"))
				name[length - 4] = '\0';
			// The rope draws through the material's model; without one it has nothing to draw with.
			SetModelPointer(model);
		}
		FinishSetup(name);
	}
	RecomputeSpringLength();
}

void C_RopeKeyframe::ReceiveMessage(int classID, CBitBufferReader& message)
{
	// Messages for other classes go to the base. For this class the three floats must be read in
	// the order x, y, z.
	if (classID != GetClientClass()->m_ClassID)
	{
		C_BaseEntity::ReceiveMessage(classID, message);
		return;
	}
	// A component that is not a number keeps the impulse it had.
	message.ReadFiniteFloat(m_vShakeImpulse.x, "shake impulse x");
	message.ReadFiniteFloat(m_vShakeImpulse.y, "shake impulse y");
	message.ReadFiniteFloat(m_vShakeImpulse.z, "shake impulse z");
}

// --- end points ----------------------------------------------------------------------------

bool C_RopeKeyframe::CalculateEndPointAttachment(C_BaseEntity* entity, int attachment, Vector& position,
												 QAngle& angles)
{
	QV_PROFILE_BUDGET("C_RopeKeyframe::CalculateEndPointAttachment", "Ropes");
	// Without an entity the outputs are left untouched, so GetEndPoint's cache keeps the last
	// place the end had.
	if (!entity)
		return false;
	position = entity->WorldSpaceCenter();
	angles = entity->GetAbsAngles();
	if ((m_RopeFlags & ROPE_PLAYER_WPN_ATTACH) && entity->IsPlayer())
	{
		// The weapon as the player is seen holding it: the view model in the local player's own eyes.
		C_BaseAnimating* weapon = static_cast<C_BasePlayer*>(entity)->GetDrawnWeaponModel();
		if (!weapon || !weapon->GetModel())
			return false;
		return weapon->GetAttachment(weapon->LookupAttachment("buff_attach"), position, angles);
	}
	if (attachment > 0)
		return entity->GetAttachment(attachment, position, angles);
	return true;
}

bool C_RopeKeyframe::GetEndPoint(int end, Vector& position, QAngle& angles)
{
	// Both ends are worked out together and then served from the cache until ClientThink marks
	// them stale, so the repeated constraint calls in one step see the same places.
	if (m_bEndPointsStale)
	{
		C_BaseEntity* const entities[2] = {ClientEntityList().GetBaseEntityFromHandle(m_hStartPoint),
										   ClientEntityList().GetBaseEntityFromHandle(m_hEndPoint)};
		const int attachments[2] = {m_iStartAttachment, m_iEndAttachment};
		for (int i = 0; i < 2; ++i)
		{
			m_bEndPointValid[i] =
				CalculateEndPointAttachment(entities[i], attachments[i], m_vEndPointPos[i], m_angEndPoint[i]);
			// Stays true once an entity was ever found, which lets a locked end hold its cached
			// place after that entity is gone.
			m_bEndPointPlaced[i] = m_bEndPointPlaced[i] || entities[i] != nullptr;
		}
		m_bEndPointsStale = false;
	}
	position = m_vEndPointPos[end];
	angles = m_angEndPoint[end];
	return m_bEndPointValid[end];
}

bool C_RopeKeyframe::EndPointMoved(int end)
{
	if (!(m_fLockedPoints & (end == 0 ? ROPE_LOCK_START_POINT : ROPE_LOCK_END_POINT)))
		return false;
	Vector position;
	QAngle angles;
	const bool known = GetEndPoint(end, position, angles);
	bool moved = true;
	// An end that was unknown and still is counts as moved. Otherwise a shift of more than 0.1 on
	// one axis since the last call is needed.
	if (m_bEndPointKnown[end] || known)
	{
		const Vector delta = position - m_vLastEndPoint[end];
		moved = fabsf(delta.x) > 0.1f || fabsf(delta.y) > 0.1f || fabsf(delta.z) > 0.1f;
	}
	m_vLastEndPoint[end] = position;
	m_bEndPointKnown[end] = known;
	return moved;
}

// --- simulation ----------------------------------------------------------------------------

bool C_RopeKeyframe::PrepareSimulation()
{
	if (!(m_RopeFlags & ROPE_SIMULATE))
		return false;
	if (m_bPhysicsReady)
		return true;
	Vector start, end;
	QAngle startAngles, endAngles;
	// Without a start the layout is put off and tried again at the next think. Without an end all
	// nodes begin at the start point and the simulation spreads them.
	if (!GetEndPoint(0, start, startAngles))
		return false;
	if (!GetEndPoint(1, end, endAngles))
		end = start;

	m_Simulator.SetupSimulation(m_Simulator.GetSpringDistance(), &m_Delegate);
	const int count = m_Simulator.NumNodes();
	SimpleNode_t* nodes = m_Simulator.GetNodes();
	for (int i = 0; i < count; ++i)
	{
		const float t = count > 1 ? static_cast<float>(i) / static_cast<float>(count - 1) : 0.0f;
		// Previous and current positions are equal, so the chain starts without motion. With 5
		// nodes they lie at 0, 1/4, 1/2, 3/4 and 1 of the way.
		nodes[i].position = nodes[i].previousPosition = nodes[i].drawPosition = start + (end - start) * t;
	}
	// Runs five seconds at once, so the rope is first seen already hanging; lighting and bounds
	// come after it because both read the node positions.
	if (m_RopeFlags & ROPE_INITIAL_HANG)
		m_Simulator.Simulate(5.0f);

	ComputeNodeLighting();
	UpdateBounds();
	m_bPhysicsReady = true;
	m_flNextGustIn = 1.0f + RandomFraction() * 2.0f;
	return true;
}

void C_RopeKeyframe::ClientThink()
{
	m_bEndPointsStale = true;
	if (!r_drawropes.GetInt())
		return;
	// IsAtRest also decides whether wind blows in this step and counts down the forced steps, so
	// it is called once per think and before StepSimulation.
	if (!PrepareSimulation() || IsAtRest())
		return;
	StepSimulation(ClientFrameTime());

	m_flGustAge += ClientFrameTime();
	m_flNextGustIn -= ClientFrameTime();
	if (m_flNextGustIn <= 0.0f)
	{
		// Separate statements fix the order of the random draws, which function arguments would
		// not.
		const float x = RandomFraction() * 2.0f - 1.0f;
		const float y = RandomFraction() * 2.0f - 1.0f;
		const float z = RandomFraction() * 2.0f - 1.0f;
		Vector direction(x, y, z);
		NormalizeVector(direction);
		// The force is at most 50 either way. A gust lasts 2 to 3 seconds and the next comes after
		// 2 to 4, so a new one can replace one still blowing.
		m_vGustForce = direction * 50.0f * (RandomFraction() * 2.0f - 1.0f);
		m_flGustAge = 0.0f;
		m_flGustLength = 2.0f + RandomFraction();
		m_flNextGustIn = 2.0f + RandomFraction() * 2.0f;
	}
	UpdateBounds();
}

void C_RopeKeyframe::StepSimulation(float frameTime)
{
	// The constraints set these bits while the simulator runs, so they are cleared before it and
	// counted after. The count decides on wind in the next IsAtRest.
	m_TouchingNodeBits = 0;
	m_Simulator.Simulate(frameTime);
	m_nTouchingNodes = 0;
	// Each pass clears the lowest set bit, so binary 10110 takes three passes.
	for (uint32_t bits = m_TouchingNodeBits; bits; bits &= bits - 1)
		++m_nTouchingNodes;
	RopeManager()->AddSimulatedNodes(m_Simulator.NumNodes());
	m_bNetworkUpdated = false;
}

bool C_RopeKeyframe::IsAtRest()
{
	// Cleared first, so the early returns below give a step without wind.
	m_bWindThisStep = false;
	if (m_fLockedPoints != m_fLastLockedPoints)
	{
		m_fLastLockedPoints = m_fLockedPoints;
		// A change of locks gives this step and at least ten more, even if the nodes hardly move.
		m_nForcedSteps = 10;
		return false;
	}
	// Both ends are looked at, so each remembers where it is now.
	const bool startMoved = EndPointMoved(0);
	const bool endMoved = EndPointMoved(1);
	if (m_bNetworkUpdated || startMoved || endMoved)
		return false;

	const int count = m_Simulator.NumNodes();
	const SimpleNode_t* nodes = m_Simulator.GetNodes();
	if (!(m_RopeFlags & ROPE_NO_WIND) && count > 0)
	{
		const float distance = DistanceToSegment(MainViewOrigin(), nodes[0].position, nodes[count - 1].position);
		// Wind needs fewer than half the nodes touching the world: of 10 nodes, 4 touching let it
		// blow and 5 do not.
		if (2 * m_nTouchingNodes < count)
			m_bWindThisStep = distance < rope_wind_dist.GetFloat();
	}
	for (int i = 0; i < count; ++i)
	{
		if ((nodes[i].position - nodes[i].previousPosition).LengthSqr() > kRestMoveSqr)
			return false;
	}
	if (m_nForcedSteps > 0)
	{
		--m_nForcedSteps;
		return false;
	}
	// A rope in the wind does not rest, so each rope near enough to the main view keeps being
	// simulated.
	if (m_bWindThisStep)
		return false;
	return !rope_shake.GetInt();
}

void C_RopeKeyframe::CPhysicsDelegate::ComputeNodeAcceleration(SimpleNode_t*, int nodeIndex, Vector* force)
{
	C_RopeKeyframe* rope = m_pKeyframe;
	*force = (rope->m_RopeFlags & ROPE_NO_GRAVITY) ? Vector(0, 0, 0) : Vector(0, 0, kGravity);
	// A node that has touched the world in this step feels no wind, which would keep it rubbing on
	// the surface.
	if (!(rope->m_TouchingNodeBits & (1u << nodeIndex)) && rope->m_bWindThisStep)
	{
		Vector wind;
		GetCurrentWindVelocity(ClientCurTime(), wind);
		// The level's wind replaces the rope's own gust, which blows only when that wind is
		// exactly zero. The gust's factor climbs from 0 through 1 at half its length to nearly 2
		// at its end.
		if (wind.x != 0.0f || wind.y != 0.0f || wind.z != 0.0f)
			*force += wind * 10.0f;
		else if (rope->m_flGustAge < rope->m_flGustLength)
			*force += rope->m_vGustForce * (1.0f - cosf(rope->m_flGustAge / rope->m_flGustLength * kPi));
	}
	if (rope_shake.GetInt())
		*force += Helper_RandomVector(-kShakeForce, kShakeForce);
	*force += rope->m_vShakeImpulse * 20.0f;
	// Fades with each node asked, not with each step: after a pass over 10 nodes about 60 percent
	// is left, and later nodes feel less than earlier ones.
	rope->m_vShakeImpulse *= 0.95f;
}

void C_RopeKeyframe::CPhysicsDelegate::EnforceNodeConstraints(SimpleNode_t* nodes, int nodeCount)
{
	QV_PROFILE_BUDGET("CPhysicsDelegate::ApplyConstraints", "Ropes");
	C_RopeKeyframe* rope = m_pKeyframe;
	const int collide = rope_collide.GetInt();
	// Collision comes before the end points, so a locked end has the last word even where the
	// world would push it away.
	if (((collide != 0 && (rope->m_RopeFlags & ROPE_COLLIDE)) || collide == 2) && enginetrace)
	{
		CRopeWorldFilter filter;
		const Vector mins(-2.0f, -2.0f, -2.0f), maxs(2.0f, 2.0f, 2.0f);
		for (int i = 0; i < nodeCount; ++i)
		{
			SimpleNode_t& node = nodes[i];
			bool free = false;
			for (int attempt = 0; attempt < kCollideAttempts; ++attempt)
			{
				Ray ray;
				ray.Init(node.previousPosition, node.position, mins, maxs);
				TraceResult trace;
				enginetrace->TraceRay(ray, 0x400B, &filter, &trace);
				if (r_visualizetraces.GetInt() != 0)
					DebugDrawLine(trace.startpos, trace.endpos, 255, 0, 0, true, -1.0f);
				if (trace.fraction >= 1.0f && !trace.startsolid && !trace.allsolid)
				{
					free = true;
					break;
				}
				// One bit per node in 32 bits, so a rope may not have more than 32 nodes.
				rope->m_TouchingNodeBits |= 1u << i;
				// Blocked from the very start, the node has no free path to try, so it stays where
				// it was and counts as settled.
				if (trace.fraction == 0.0f || trace.startsolid || trace.allsolid)
				{
					node.position = node.previousPosition;
					free = true;
					break;
				}
				// Takes back 30 percent of the move, then sets the node 2.2 units off the plane.
				// Over a floor at z 0, a move from z 5 to -1 is drawn back to 0.8 and lifted to
				// 2.2, and the next attempt traces that shorter path.
				Vector pushed = node.position - (node.position - node.previousPosition) * 0.3f;
				const float distance = DotProduct(pushed, trace.plane.normal) - trace.plane.dist;
				pushed += trace.plane.normal * (kCollidePushOff - distance);
				node.position = pushed;
			}
			// Still blocked after the last attempt, as in a tight corner: the whole move is given
			// up.
			if (!free)
				node.position = node.previousPosition;
		}
	}

	// A locked end holds at its cached place, also once its entity or attachment is gone; only an
	// end never placed (whose cache holds no place at all) is left free.
	Vector point;
	QAngle angles;
	// GetEndPoint must run before the placed test: it fills the point from the cache even when it
	// answers false.
	if ((rope->m_fLockedPoints & ROPE_LOCK_START_POINT) &&
		(rope->GetEndPoint(0, point, angles) || rope->m_bEndPointPlaced[0]))
	{
		nodes[0].position = point;
		if ((rope->m_fLockedPoints & ROPE_LOCK_START_DIRECTION) && nodeCount >= 4)
		{
			Vector forward;
			AnglesToForward(angles, forward);
			rope->BendLinksToward(nodes, 0, 1, forward);
		}
	}
	if ((rope->m_fLockedPoints & ROPE_LOCK_END_POINT) &&
		(rope->GetEndPoint(1, point, angles) || rope->m_bEndPointPlaced[1]))
	{
		nodes[nodeCount - 1].position = point;
		if ((rope->m_fLockedPoints & ROPE_LOCK_END_DIRECTION) && nodeCount >= 4)
		{
			Vector forward;
			AnglesToForward(angles, forward);
			rope->BendLinksToward(nodes, nodeCount - 1, -1, forward);
		}
	}
}

void C_RopeKeyframe::BendLinksToward(SimpleNode_t* nodes, int from, int step, const Vector& forward)
{
	// Turns the first link a tenth of the way toward the direction and the second 3 percent, so
	// the bend fades along the rope. A link of 10 along x bent toward z ends at (9, 0, 1) from its
	// node.
	float share = 0.1f;
	for (int k = 0; k < 2; ++k, share *= 0.3f)
	{
		SimpleNode_t& node = nodes[from + k * step];
		SimpleNode_t& next = nodes[from + (k + 1) * step];
		Vector direction = next.position - node.position;
		const float length = NormalizeVector(direction);
		// Two nodes on one spot give no direction to turn.
		if (length < 0.0001f)
			continue;
		next.position = node.position + (direction + (forward - direction) * share) * length;
	}
}

void C_RopeKeyframe::ShakeRope(const Vector& centre, float radius, float magnitude)
{
	// The radius comes from the server's message: none left means no rope is near enough to shake.
	if (!(radius > 0.0f))
		return;
	const int count = m_Simulator.NumNodes();
	for (int i = 0; i < count; ++i)
	{
		// Falls off evenly to nothing at the radius. With radius 100 and magnitude 4, a node 25
		// units away adds 3. The nodes' shares add up into one upward impulse for the whole rope.
		const float share = 1.0f - (m_Simulator.GetNodes()[i].position - centre).Length() / radius;
		if (share >= 0.0f)
			m_vShakeImpulse.z += share * magnitude;
	}
}

void ShakeRopesCallback(const CEffectData& data)
{
	for (C_RopeKeyframe* rope = C_RopeKeyframe::First(); rope; rope = rope->Next())
		rope->ShakeRope(data.m_vOrigin, data.m_flRadius, data.m_flMagnitude);
}
QV_CLIENT_EFFECT("ShakeRopes", ShakeRopesCallback);

void C_RopeKeyframe::UpdateBounds()
{
	const int count = m_Simulator.NumNodes();
	if (count <= 0)
		return;
	// Inside out to begin with, so the first node sets both corners.
	Vector mins(1e30f, 1e30f, 1e30f), maxs(-1e30f, -1e30f, -1e30f);
	for (int i = 0; i < count; ++i)
	{
		const Vector& p = m_Simulator.GetNodes()[i].position;
		for (int axis = 0; axis < 3; ++axis)
		{
			mins[axis] = p[axis] < mins[axis] ? p[axis] : mins[axis];
			maxs[axis] = p[axis] > maxs[axis] ? p[axis] : maxs[axis];
		}
	}
	// The nodes are in world space and the bounds are relative to the entity, hence the origin
	// taken off; the flag has the surrounding bounds worked out anew.
	CollisionProp()->m_vecMins = mins - GetAbsOrigin();
	CollisionProp()->m_vecMaxs = maxs - GetAbsOrigin();
	AddEFlags(EFLAG_DIRTY_CLIENT_SURROUNDING_BOUNDS);
}

void C_RopeKeyframe::ComputeNodeLighting()
{
	const int count = m_Simulator.NumNodes();
	for (int i = 0; i < count; ++i)
	{
		float light[3] = {1.0f, 1.0f, 1.0f};
		Vector samples[6];
		if (engine)
			engine->LightingAtPoint(m_Simulator.GetNodes()[i].position, nullptr, true, light, samples);
		Vector colour(light[0], light[1], light[2]);
		if (!rope_averagelight.GetInt())
		{
			// The brightest of the six directions, in the colour of the whole.
			float strongest = 0.0f;
			for (const Vector& sample : samples)
				strongest = sample.Length() > strongest ? sample.Length() : strongest;
			NormalizeVector(colour);
			colour *= strongest;
			const float top = colour.x > colour.y ? (colour.x > colour.z ? colour.x : colour.z)
												  : (colour.y > colour.z ? colour.y : colour.z);
			// Scales all three channels together to keep the hue: (1.5, 0.75, 0) becomes (1, 0.5,
			// 0).
			if (top > 1.0f)
				colour *= 1.0f / top;
		}
		m_NodeLighting[i] = colour;
	}
}

bool C_RopeKeyframe::GetAttachment(int number, Vector& origin, QAngle& angles)
{
	const int count = m_Simulator.NumNodes();
	// Attachment 1 is the first node and 2 the last. The angles point outward, from the
	// neighbouring node to the end, so at least two nodes are needed.
	if (count < 2 || (number != 1 && number != 2))
		return false;
	const SimpleNode_t* nodes = m_Simulator.GetNodes();
	const int at = number == 1 ? 0 : count - 1;
	const int from = number == 1 ? 1 : count - 2;
	origin = nodes[at].drawPosition;
	VectorToAngles(nodes[at].drawPosition - nodes[from].drawPosition, angles);
	return true;
}
