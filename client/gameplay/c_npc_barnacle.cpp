/*
 * Simulates and poses the barnacle's tongue on the client and computes the fade of helicopter
 * blades. The received root, tip and altitude drive a seven-node rope: InitTongue lays it out on
 * the first update, ClientThink advances it each frame, and StandardBlendingRules writes its nodes
 * over the tongue bones. The rope calls back into the barnacle through the delegate, which pins
 * the first node to the root and the last to a speed-limited tip. The blade fade is separate: a
 * material proxy asks HeliBladeAlpha for a value whenever it is bound to an entity.
 */
#include "client/gameplay/c_npc_barnacle.h"

#include <algorithm>
#include <new>

#include "brodel1/keyvalues/keyvalues.h"
#include "brodel1/math/mathlib.h"
#include "brodel1/studio/studio.h"
#include "client/entry/client_clock.h"
#include "client/entry/dt_recv.h"
#include "client/entry/engine_interfaces.h"
#include "client/materialproxies/proxybase.h"
#include "client/view/clientthinklist.h"
#include "platform/engine/engine_client.h"
#include "shared/animation/bone_setup.h"

namespace
{
constexpr float kTipSpeed = 200.0f;         // units a second the drawn tip may move
constexpr float kSpringShare = 0.16666667f; // each of the six springs is a sixth of the tongue

// A received tip that changed moves the surrounding box, which holds the tip.
void RecvProxy_BarnacleTip(const RecvProxyInput* data, void* object, void*)
{
	auto* barnacle = static_cast<C_NPC_Barnacle*>(object);
	const Vector tip(data->m_Value.m_Vector[0], data->m_Value.m_Vector[1], data->m_Value.m_Vector[2]);
	// An unchanged tip leaves the box as it is and saves working it out again.
	if (tip == barnacle->m_vecTip)
		return;
	// Stored before the box is marked, since ComputeSurroundingBox reads m_vecTip.
	barnacle->m_vecTip = tip;
	barnacle->CollisionProp()->MarkSurroundingBoundsDirty();
}
} // namespace

EXTERN_RECV_TABLE(DT_AI_BaseNPC);

QV_CLIENT_CLASS_IMPL(C_NPC_Barnacle, DT_Barnacle, CNPC_Barnacle);
RECV_TABLE_BEGIN(C_NPC_Barnacle, DT_Barnacle)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_AI_BaseNPC)), RecvPropFloat(RECV_MEMBER(m_flAltitude)),
	RecvPropVector(RECV_MEMBER(m_vecRoot)), RecvPropVector(RECV_MEMBER(m_vecTip), 0, RecvProxy_BarnacleTip),
	RECV_TABLE_END()

		QV_CLIENT_CLASS_IMPL(C_Dorvin, DT_NPC_Dorvin, CNPC_Dorvin);
RECV_TABLE_BEGIN(C_Dorvin, DT_NPC_Dorvin)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_AI_BaseNPC)),
	RECV_TABLE_END()

		QV_CLIENT_CLASS_IMPL(C_BaseHelicopter, DT_BaseHelicopter, CBaseHelicopter);
RECV_TABLE_BEGIN(C_BaseHelicopter, DT_BaseHelicopter)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_AI_BaseNPC)), RecvPropFloat(RECV_MEMBER(m_flStartupTime)),
	RECV_TABLE_END()

	// --- the barnacle's tongue ------------------------------------------------------------------------

	C_NPC_Barnacle::C_NPC_Barnacle()
{
	// The rope calls only the delegate, which needs this pointer to reach the root and the tip.
	m_TongueDelegate.m_pBarnacle = this;
}

void C_NPC_Barnacle::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseAnimating::OnDataChanged(updateType);
	if (updateType != UPDATE_KIND_CREATED)
		return;
	// Has to wait for the first update, because the rope is laid out from the received altitude,
	// root and tip.
	InitTongue();
	SetNextClientThink(CLIENT_THINK_ALWAYS);
}

void C_NPC_Barnacle::InitTongue()
{
	m_TongueRope.SetupSimulation(m_flAltitude * kSpringShare, &m_TongueDelegate);
	m_TongueRope.Restart();
	SimpleNode_t* nodes = m_TongueRope.GetNodes();
	nodes[0].position = nodes[0].previousPosition = m_vecRoot;
	// Each node hangs half as far below the last as the one before: an altitude of 64 gives drops
	// of 32, 16, 8, 4, 2 and 1, together 63. Equal current and previous positions start each node
	// at rest.
	float drop = m_flAltitude * 0.5f;
	for (int i = 1; i < m_TongueRope.NumNodes(); ++i, drop *= 0.5f)
	{
		nodes[i].position = nodes[i - 1].position - Vector(0.0f, 0.0f, drop);
		nodes[i].previousPosition = nodes[i].position;
	}
	// Starts the drawn tip at the received one; otherwise it would glide in from the world origin
	// at the limited speed.
	m_vecTipDrawn = m_vecTip;
}

// Changes nothing, so the rope can ask repeatedly within a frame and get the same answer until
// ClientThink stores it. With a frame of 0.05 s the step is 10 units: a tip 25 away is reached in
// three frames, of 10, 10 and 5.
Vector C_NPC_Barnacle::ComputeTongueTip() const
{
	const float step = ClientFrameTime() * kTipSpeed;
	const Vector toTip = m_vecTip - m_vecTipDrawn;
	// Also catches a distance of zero, which could not be normalized below.
	if (toTip.LengthSqr() <= step * step)
		return m_vecTip;
	Vector direction = toTip;
	NormalizeVector(direction);
	return m_vecTipDrawn + direction * step;
}

void C_NPC_Barnacle::ClientThink()
{
	// Simulated before m_vecTipDrawn moves on: the constraints compute the tip from the old value,
	// so storing first would put the rope's end a step ahead of the stored tip. A changed altitude
	// reaches the springs from the next frame.
	m_TongueRope.Simulate(ClientFrameTime());
	m_TongueRope.SetSpringDistance(m_flAltitude * kSpringShare);
	m_vecTipDrawn = ComputeTongueTip();
}

// Each node gets the same downward pull, the two ends included; EnforceNodeConstraints puts those
// back in place.
void C_NPC_Barnacle::CBarnaclePhysicsDelegate::ComputeNodeAcceleration(SimpleNode_t*, int, Vector* acceleration)
{
	*acceleration = Vector(0.0f, 0.0f, -1000.0f);
}

void C_NPC_Barnacle::CBarnaclePhysicsDelegate::EnforceNodeConstraints(SimpleNode_t* nodes, int nodeCount)
{
	if (nodeCount <= 0)
		return;
	nodes[0].position = m_pBarnacle->m_vecRoot;
	nodes[nodeCount - 1].position = m_pBarnacle->ComputeTongueTip();
}

void C_NPC_Barnacle::StandardBlendingRules(const StudioHdr* header, Vector pos[], Quaternion q[], float currentTime,
										   int boneMask)
{
	// The normal blend runs first, as it supplies the base bone's position and would otherwise
	// overwrite the tongue.
	C_BaseAnimating::StandardBlendingRules(header, pos, q, currentTime, boneMask);
	if (!header)
		return;
	// The tongue is taken to be eight bones with consecutive indexes from this one; if it is bone
	// 10, the model needs at least 18.
	const int first = StudioHdr_FindBone(header, "Barnacle.tongue1");
	const int base = StudioHdr_FindBone(header, "Barnacle.base");
	// A model without the bones (or too few after the first) keeps its blended pose.
	if (first < 0 || base < 0 || first + 8 > StudioHeader_BoneCount(header))
		return;
	Vector positions[8];
	Quaternion rotations[8];
	PoseTongueBones(pos[base], positions, rotations);
	for (int k = 0; k < 8; ++k)
	{
		pos[first + k] = positions[k];
		q[first + k] = rotations[k];
	}
}

void C_NPC_Barnacle::PoseTongueBones(const Vector& basePosition, Vector positions[8], Quaternion rotations[8])
{
	Vector side;
	GetVectors(nullptr, &side, nullptr);
	Vector previous = basePosition;
	Vector forward(0.0f, 0.0f, 1.0f);
	const SimpleNode_t* nodes = m_TongueRope.GetNodes();
	const int last = m_TongueRope.NumNodes() - 1;
	for (int k = 0; k < 8; ++k)
	{
		// Brings the entity's transform up to date before it is used to take the node out of world
		// space.
		CalcAbsolutePosition();
		Vector local;
		// Eight bones share seven nodes, so the last bone sits on the same node as the one before
		// it.
		MatrixInverseTransformPoint(nodes[std::min(k, last)].position, EntityToWorldTransform(), local);
		positions[k] = local;
		// The last bone has no length to take a direction from and keeps the previous one.
		if (k < 7)
		{
			forward = local - previous;
			if (forward.Length() < 0.001f)
				forward = Vector(0.0f, 0.0f, 1.0f);
			else
				NormalizeVector(forward);
		}
		// Removes the part of side that lies along the bone, leaving a perpendicular axis. Passing
		// the result on to the next bone keeps the tongue from twisting suddenly between bones.
		Vector left = side - forward * DotProduct(side, forward);
		NormalizeVector(left);
		const Vector up = CrossProduct(forward, left);
		BasisToQuaternion(forward, left, up, rotations[k]);
		previous = local;
		side = left;
	}
}

bool C_NPC_Barnacle::ComputeSurroundingBox(Vector* worldMins, Vector* worldMaxs)
{
	WorldSpaceAABB(worldMins, worldMaxs);
	for (int i = 0; i < 3; ++i)
	{
		(*worldMins)[i] = std::min((*worldMins)[i], m_vecTip[i]);
		(*worldMaxs)[i] = std::max((*worldMaxs)[i], m_vecTip[i]);
	}
	return true;
}

void C_NPC_Barnacle::GetRenderBounds(Vector& mins, Vector& maxs)
{
	C_BaseAnimating::GetRenderBounds(mins, maxs);
	mins.z -= m_vecTip.z;
}

// --- the rotor blades' fade ------------------------------------------------------------------------

float HeliBladeAlpha(C_BaseEntity* entity, float currentTime, bool fadeOut)
{
	// The cast also gives null for a null entity, and the result is then solid even with fadeOut.
	auto* helicopter = dynamic_cast<C_BaseHelicopter*>(entity);
	if (!helicopter)
		return 1.0f;
	// With a start at 10, time 11 gives 0.5 and 12 or later gives 1; before the start it is held
	// at 0.
	float a = std::min(std::max((currentTime - helicopter->m_flStartupTime) * 0.5f, 0.0f), 1.0f);
	return fadeOut ? 1.0f - a : a;
}

namespace
{
class CHeliBladeMaterialProxy : public CEntityMaterialProxy
{
public:
	bool Init(IMaterial* material, KeyValues* keys) override
	{
		bool found = false;
		m_AlphaVar = ProxyFindVar(material, "$alpha", false, &found);
		// The found flag decides, not the returned pointer, so OnBindEntity writes only to a
		// variable the material really has.
		if (!found)
			m_AlphaVar = nullptr;
		m_bFadeOut = keys && keys->GetInt("$fadeout", 0) != 0;
		return m_AlphaVar != nullptr;
	}
	void OnBindEntity(C_BaseEntity* entity) override
	{
		if (m_AlphaVar)
			m_AlphaVar->SetFloat(HeliBladeAlpha(entity, ProxyCurrentTime(), m_bFadeOut));
	}

private:
	IMaterialVar* m_AlphaVar = nullptr;
	bool m_bFadeOut = false;
};
} // namespace

QV_MATERIAL_PROXY(CHeliBladeMaterialProxy, "HeliBlade");
