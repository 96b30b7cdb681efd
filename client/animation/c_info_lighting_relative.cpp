/*
 * Works out where a model lit relative to a landmark takes its light from, and draws the collision
 * solids of bone followers for debugging. Both classes get their inputs from the network through
 * the receive tables here. The lighting transform is computed afresh from the landmark handle on
 * each call. A bone follower draws only while vcollide_wireframe is nonzero, and then uses its
 * received model and solid indices to pick one solid.
 */
#include "client/animation/c_info_lighting_relative.h"

#include "brodel1/convar/convar.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/physics_engine.h"

EXTERN_RECV_TABLE(DT_BaseEntity);

QV_CLIENT_CLASS_IMPL(C_InfoLightingRelative, DT_InfoLightingRelative, CInfoLightingRelative);
RECV_TABLE_BEGIN(C_InfoLightingRelative, DT_InfoLightingRelative)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)),
	RecvPropEHandle(RECV_MEMBER(m_hLightingLandmark), RecvProxy_IntToEHandle), RECV_TABLE_END()

void C_InfoLightingRelative::GetLightingOriginTransform(Matrix3x4& transform)
{
	C_BaseEntity* landmark = ClientEntityFromHandle(m_hLightingLandmark);
	if (!landmark)
	{
		MatrixSetIdentity(transform);
		return;
	}
	Matrix3x4 landmarkToWorld = landmark->EntityToWorldTransform();
	Matrix3x4 worldToLandmark;
	// A rigid inverse holds only for rotation and translation without scale. With both entities
	// unrotated, this one at x 100 and the landmark at x 40, the result is a shift of 100 - 40 =
	// 60.
	MatrixInvertRigid(landmarkToWorld, worldToLandmark);
	ConcatTransforms(EntityToWorldTransform(), worldToLandmark, transform);
}

// --- bone followers ------------------------------------------------------------------------------

ConVar vcollide_wireframe("vcollide_wireframe", "0", 0x4000);

// The client side of a physics bone follower: nothing to see but, when asked, the
// collision solid it stands for.
class C_BoneFollower final : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_BoneFollower);
	const char* GetNetworkClassName() const override { return "C_BoneFollower"; }

	bool ShouldDraw() override { return vcollide_wireframe.GetInt() != 0; }
	int DrawModel(int) override
	{
		PhysModelCollide_t* collide = modelinfo ? modelinfo->GetVCollide(m_modelIndex) : nullptr;
		// Valid solids run from 0 to solidCount - 1, so the index is checked before it reaches the
		// array. The return value is 1 whether or not anything was drawn.
		if (!collide || m_solidIndex < 0 || m_solidIndex >= collide->solidCount || !engine)
			return 1;
		static const uint8_t kColour[4] = {0, 255, 255, 0};
		engine->DebugDrawPhysCollide(collide->solids[m_solidIndex], nullptr, EntityToWorldTransform(), kColour);
		return 1;
	}

	int m_modelIndex = 0;
	int m_solidIndex = 0;
};

QV_CLIENT_CLASS_IMPL(C_BoneFollower, DT_BoneFollower, CBoneFollower);
RECV_TABLE_BEGIN(C_BoneFollower, DT_BoneFollower)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)), RecvPropInt(RECV_MEMBER(m_modelIndex)),
	RecvPropInt(RECV_MEMBER(m_solidIndex)), RECV_TABLE_END()
