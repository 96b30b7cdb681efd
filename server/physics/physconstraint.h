#pragma once
// Map entities that join two physics objects (or one and the world) with a
// joint of the physics engine: hinges, ball-and-socket joints, sliders, welds,
// pulleys, ropes and ragdoll joints; constraint systems that solve them
// together, and named anchor points.
#include "platform/engine/physics_engine.h"
#include "server/entity/entityoutput.h"
#include "server/entity/pointentity.h"

struct constraint_info_t
{
	IPhysicsObject* pObjects[2] = {nullptr, nullptr}; // reference, attached
	Vector anchorPosition[2];                         // in each object's frame
	float massScale[2] = {1.0f, 1.0f};
	bool swapped = false; // only the first name resolved; its object is the attached one
};

struct constraint_anchor_t
{
	Vector localOrigin;
	EHANDLE hEntity;
	string_t name = STRING_NONE;
	float massScale = 1.0f;
};

class CAnchorList
{
public:
	static void AddAnchor(const char* name, CBaseEntity* parent, const Vector& localOrigin, float massScale);
	// The most recently added anchor of that name (any case); null for none.
	static const constraint_anchor_t* FindAnchor(const char* name);
	static void Clear();
};

class CPhysConstraint : public CLogicalEntity
{
public:
	QV_CLASS(CPhysConstraint, CLogicalEntity);
	DATA_DECLARE();
	~CPhysConstraint() override;

	void Spawn() override;
	void Precache() override;
	void Activate() override;
	void NotifySystemEvent(CBaseEntity* notifier, int eventType, const void* params) override;
	virtual void Deactivate();
	virtual IPhysicsConstraint* CreateConstraint(IPhysicsConstraintGroup* group, const constraint_info_t& info) = 0;

	bool ActivateConstraint();
	void GetConstraintObjects(constraint_info_t& info);
	void GetBreakParams(constraint_breakableparams_t& params, const constraint_info_t& info);
	void HandleBreak();
	// Where the break sound plays: midway between the two objects (the world side counts as the entity).
	Vector BreakSoundPosition() const;

	void InputBreak(InputData& data);
	void InputConstraintBroken(InputData& data);
	void InputTurnOn(InputData& data);
	void InputTurnOff(InputData& data);

	IPhysicsConstraint* GetConstraint() const { return m_pConstraint; }

	IPhysicsConstraint* m_pConstraint = nullptr;
	string_t m_nameAttach1 = STRING_NONE;
	string_t m_nameAttach2 = STRING_NONE;
	string_t m_breakSound = STRING_NONE;
	string_t m_nameSystem = STRING_NONE;
	float m_forceLimit = 0.0f;
	float m_torqueLimit = 0.0f;
	int m_teleportTick = -1;
	COutputEvent m_OnBreak;
};

class CPhysHinge : public CPhysConstraint
{
public:
	QV_CLASS(CPhysHinge, CPhysConstraint);
	DATA_DECLARE();
	void Spawn() override;
	void Deactivate() override;
	void DrawDebugGeometryOverlays() override;
	IPhysicsConstraint* CreateConstraint(IPhysicsConstraintGroup* group, const constraint_info_t& info) override;
	void InputSetAngularVelocity(InputData& data);

	constraint_hingeparams_t m_hinge;
	float m_hingeFriction = 0.0f;
	float m_systemLoadScale = 0.0f;
};

class CPhysBallSocket : public CPhysConstraint
{
public:
	QV_CLASS(CPhysBallSocket, CPhysConstraint);
	IPhysicsConstraint* CreateConstraint(IPhysicsConstraintGroup* group, const constraint_info_t& info) override;
};

class CPhysSlideConstraint : public CPhysConstraint
{
public:
	QV_CLASS(CPhysSlideConstraint, CPhysConstraint);
	DATA_DECLARE();
	IPhysicsConstraint* CreateConstraint(IPhysicsConstraintGroup* group, const constraint_info_t& info) override;
	void InputSetVelocity(InputData& data);

	Vector m_axisEnd;
	float m_slideFriction = 0.0f;
	float m_systemLoadScale = 0.0f;
};

class CPhysFixed : public CPhysConstraint
{
public:
	QV_CLASS(CPhysFixed, CPhysConstraint);
	IPhysicsConstraint* CreateConstraint(IPhysicsConstraintGroup* group, const constraint_info_t& info) override;
};

class CPhysPulley : public CPhysConstraint
{
public:
	QV_CLASS(CPhysPulley, CPhysConstraint);
	DATA_DECLARE();
	void DrawDebugGeometryOverlays() override;
	IPhysicsConstraint* CreateConstraint(IPhysicsConstraintGroup* group, const constraint_info_t& info) override;

	Vector m_position2;
	Vector m_offset[2];
	float m_addLength = 0.0f;
	float m_gearRatio = 0.0f;
};

class CPhysLength : public CPhysConstraint
{
public:
	QV_CLASS(CPhysLength, CPhysConstraint);
	DATA_DECLARE();
	void DrawDebugGeometryOverlays() override;
	IPhysicsConstraint* CreateConstraint(IPhysicsConstraintGroup* group, const constraint_info_t& info) override;

	Vector m_offset[2];
	Vector m_vecAttach;
	float m_addLength = 0.0f;
	float m_minLength = 0.0f;
};

class CRagdollConstraint : public CPhysConstraint
{
public:
	QV_CLASS(CRagdollConstraint, CPhysConstraint);
	DATA_DECLARE();
	IPhysicsConstraint* CreateConstraint(IPhysicsConstraintGroup* group, const constraint_info_t& info) override;

	float m_xmin = 0.0f, m_xmax = 0.0f, m_ymin = 0.0f, m_ymax = 0.0f, m_zmin = 0.0f, m_zmax = 0.0f;
	float m_xfriction = 0.0f, m_yfriction = 0.0f, m_zfriction = 0.0f;
};

class CPhysConstraintSystem : public CLogicalEntity
{
public:
	QV_CLASS(CPhysConstraintSystem, CLogicalEntity);
	DATA_DECLARE();
	~CPhysConstraintSystem() override;
	void Spawn() override;
	IPhysicsConstraintGroup* GetVPhysicsGroup() const { return m_pMachine; }

	IPhysicsConstraintGroup* m_pMachine = nullptr;
	int m_additionalIterations = 0;
};

class CConstraintAnchor : public CPointEntity
{
public:
	QV_CLASS(CConstraintAnchor, CPointEntity);
	DATA_DECLARE();
	void Spawn() override;

	float m_massScale = 1.0f;
};

// The group of the "phys_constraintsystem" of that name; null for none.
IPhysicsConstraintGroup* GetConstraintGroup(string_t systemName);
// Moves the entity at the other end of a joint by the teleported one's rigid motion.
void PhysTeleportConstrainedEntity(CBaseEntity* teleported, IPhysicsObject* object0, IPhysicsObject* object1,
								   const Vector& prevOrigin, const QAngle& prevAngles, bool physicsRotate);
// The placement of attached in reference's frame.
void PhysComputeRelativeTransform(IPhysicsObject* reference, IPhysicsObject* attached, Matrix3x4& out);
