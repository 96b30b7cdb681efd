#pragma once
// Client NPC classes that add what the server cannot send as state: the
// barnacle's hanging tongue, the ally Dorvin's own class name, and the rotor
// start-up time of the flying machines.
#include "client/player/c_ai_basenpc.h"
#include "shared/physics/ropephysics.h"

class C_NPC_Barnacle : public C_AI_BaseNPC
{
public:
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_Barnacle);

	C_NPC_Barnacle();
	static const char* ClassName() { return "C_NPC_Barnacle"; }

	void OnDataChanged(DataUpdateKind updateType) override;
	void ClientThink() override;
	void StandardBlendingRules(const StudioHdr* header, Vector pos[], Quaternion q[], float currentTime,
							   int boneMask) override;
	bool ComputeSurroundingBox(Vector* worldMins, Vector* worldMaxs) override;
	void GetRenderBounds(Vector& mins, Vector& maxs) override;

	// Where the drawn tip goes this frame: towards the received tip at 200 units a second at most.
	Vector ComputeTongueTip() const;
	// Builds the hanging chain below the root (the first network update does it).
	void InitTongue();
	// The eight tongue bones' local positions and rotations from the rope, the base bone's blended
	// position as the chain's start.
	void PoseTongueBones(const Vector& basePosition, Vector positions[8], Quaternion rotations[8]);

	class CBarnaclePhysicsDelegate : public CSimplePhysics::IHelper
	{
	public:
		void ComputeNodeAcceleration(SimpleNode_t* nodes, int nodeIndex, Vector* acceleration) override;
		void EnforceNodeConstraints(SimpleNode_t* nodes, int nodeCount) override;
		C_NPC_Barnacle* m_pBarnacle = nullptr;
	};

	Vector m_vecTipDrawn{0.0f, 0.0f, 0.0f};
	Vector m_vecRoot{0.0f, 0.0f, 0.0f};
	Vector m_vecTip{0.0f, 0.0f, 0.0f};
	float m_flAltitude = 0.0f;
	CRopePhysics<7> m_TongueRope;
	CBarnaclePhysicsDelegate m_TongueDelegate;
};

class C_Dorvin : public C_AI_BaseNPC
{
public:
	QV_CLIENT_CLASS();
	static const char* ClassName() { return "C_Dorvin"; }
};

class C_BaseHelicopter : public C_AI_BaseNPC
{
public:
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_BaseHelicopter);
	static const char* ClassName() { return "C_BaseHelicopter"; }

	float m_flStartupTime = 0.0f;
};

// The "HeliBlade" proxy's value for an entity at a time: the blades fade in over the two seconds
// after the rotor starts (out, with fadeOut), and stay solid on anything that is no helicopter.
float HeliBladeAlpha(C_BaseEntity* entity, float currentTime, bool fadeOut);
