#pragma once
// The host's reduced physics engine. Objects keep their placement, velocities,
// mass and flags and are integrated each step (gravity while motion is on,
// shadows pulled towards their targets, motion controllers asked every step).
// Collision models are boxes; moving objects collide as the world bounds of
// their rotated boxes, pushed apart along the axis of least penetration, and
// never turn from a contact. Joints hold their anchor points together by moving
// the objects back each step (host_physics_joints.cpp), angular limits, pulleys
// and motors stay records, and groups never report an error; springs pull with
// Hooke's law; fluid controllers report objects whose centre enters their box,
// with no buoyancy.
#include <cmath>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <memory>
#include <string>
#include <vector>

#include "brodel1/math/mathlib.h"
#include "brodel1/math/vector.h"
#include "platform/engine/physics_engine.h"

class CHostPhysics;
class CHostPhysicsEnvironment;

// A collision model: boxes in the model's own space, and their bounds.
class PhysicsShape
{
public:
	struct Box
	{
		Vector mins, maxs;
	};
	Vector mins, maxs;
	std::vector<Box> boxes;
	int index = 0;
};

class CHostPhysicsObject final : public IPhysicsObject
{
public:
	CHostPhysicsObject(CHostPhysicsEnvironment& environment, const PhysicsShape* collide, float sphereRadius,
					   int materialIndex, const Vector& position, const QAngle& angles, const objectparams_t* params,
					   bool isStatic);

	bool IsStatic() const override { return m_static; }
	bool IsAsleep() const override { return m_asleep; }
	bool IsTrigger() const override { return m_trigger; }
	void BecomeTrigger() override { m_trigger = true; }
	void RemoveTrigger() override { m_trigger = false; }
	bool IsFluid() const override { return m_fluid; }
	bool IsMoveable() const override { return !m_static && m_motion; }
	bool IsCollisionEnabled() const override { return m_collisions; }
	bool IsGravityEnabled() const override { return m_gravity; }
	bool IsMotionEnabled() const override { return m_motion; }
	bool IsHinged() const override;
	// The host's shadows always reach their targets by simulated velocities; the switch is kept as asked.
	void SetShadowPhysicallyControlled(bool physical) override { m_shadowPhysical = physical; }
	bool IsShadowPhysicallyControlled() const override { return m_shadowPhysical; }
	void BecomeHinged(int localAxis) override { m_hingedAxis = localAxis >= 0 && localAxis < 3 ? localAxis : -1; }
	void RemoveHinged() override { m_hingedAxis = -1; }
	int HingedAxis() const { return m_hingedAxis; }
	float LinearDragCoefficient() const { return m_dragCoefficient; }
	float AngularDragCoefficient() const { return m_angularDragCoefficient; }
	void EnableCollisions(bool enable) override { m_collisions = enable; }
	void EnableGravity(bool enable) override { m_gravity = enable; }
	void EnableDrag(bool enable) override { m_drag = enable; }
	void SetDragCoefficient(const float* linear, const float* angular) override;
	void EnableMotion(bool enable) override;
	void SetGameData(void* gameData) override { m_gameData = gameData; }
	void* GetGameData() const override { return m_gameData; }
	void SetGameFlags(uint16_t flags) override { m_gameFlags = flags; }
	uint16_t GetGameFlags() const override { return m_gameFlags; }
	void SetGameIndex(uint16_t index) override { m_gameIndex = index; }
	uint16_t GetGameIndex() const override { return m_gameIndex; }
	void SetCallbackFlags(uint16_t flags) override { m_callbackFlags = flags; }
	uint16_t GetCallbackFlags() const override { return m_callbackFlags; }
	void Wake() override;
	void Sleep() override;
	void RecheckCollisionFilter() override { ++m_filterChecks; }
	void RecheckContactPoints() override {}
	void SetMass(float mass) override;
	float GetMass() const override { return m_mass; }
	float GetInvMass() const override { return m_static ? 0.0f : 1.0f / m_mass; }
	Vector GetInertia() const override { return m_inertia; }
	Vector GetInvInertia() const override;
	void SetInertia(const Vector& inertia) override;
	void SetDamping(const float* speed, const float* rot) override;
	void GetDamping(float* speed, float* rot) const override;
	int GetMaterialIndex() const override { return m_material; }
	void SetMaterialIndex(int materialIndex) override { m_material = materialIndex; }
	unsigned int GetContents() const override { return m_contents; }
	void SetContents(unsigned int contents) override { m_contents = contents; }
	float GetSphereRadius() const override { return m_collide ? 0.0f : m_radius; }
	// Area facing the direction times the drag coefficient, scaled to the engine's units.
	float CalculateLinearDrag(const Vector& unitDirection) const override;
	float CalculateAngularDrag(const Vector& axis) const override;
	const PhysicsShape* GetCollide() const override { return m_collide; }
	const char* GetName() const override { return m_name.c_str(); }
	void SetPosition(const Vector& worldPosition, const QAngle& angles, bool isTeleport) override;
	void SetPositionMatrix(const Matrix3x4& matrix, bool isTeleport) override;
	void GetPosition(Vector* worldPosition, QAngle* angles) const override;
	void GetPositionMatrix(Matrix3x4* positionMatrix) const override;
	void SetVelocity(const Vector* velocity, const Vector* angularVelocity) override;
	void AddVelocity(const Vector* velocity, const Vector* angularVelocity) override;
	void GetVelocity(Vector* velocity, Vector* angularVelocity) const override;
	void GetVelocityAtPoint(const Vector& worldPosition, Vector* velocity) const override;
	void GetImplicitVelocity(Vector* velocity, Vector* angularVelocity) const override;
	void LocalToWorld(Vector* worldPosition, const Vector& localPosition) const override;
	void WorldToLocal(Vector* localPosition, const Vector& worldPosition) const override;
	void LocalToWorldVector(Vector* worldVector, const Vector& localVector) const override;
	void WorldToLocalVector(Vector* localVector, const Vector& worldVector) const override;
	void ApplyForceCenter(const Vector& forceVector) override;
	void ApplyForceOffset(const Vector& forceVector, const Vector& worldPosition) override;
	void ApplyTorqueCenter(const Vector& torque) override;
	void SetShadow(float maxSpeed, float maxAngularSpeed, bool allowPhysicsMovement,
				   bool allowPhysicsRotation) override;
	void UpdateShadow(const Vector& targetPosition, const QAngle& targetAngles, bool tempDisableGravity,
					  float timeOffset) override;
	int GetShadowPosition(Vector* position, QAngle* angles) const override;
	float GetShadowDrivingSpeed() const override;
	void StepUpShadow(float height) override;
	void RemoveShadowController() override { m_hasShadow = false; }
	void SetShadowCatchUpDistance(float distance) override
	{
		m_shadowCatchUp = std::isfinite(distance) && distance > 0.0f ? distance : 0.0f;
	}
	float SteerShadow(const physshadowsteer_t& params, float secondsToArrival, float dt) override;
	bool GetContactPoint(Vector* contactPoint, IPhysicsObject** contactObject) const override;
	IPhysicsContactWalk* CreateFrictionSnapshot() override;
	void DestroyFrictionSnapshot(IPhysicsContactWalk* snapshot) override;
	void OutputDebugInfo() const override;

	// One step of dt seconds: motion, then the checks that keep the state finite.
	void Step(float dt, const Vector& gravity);
	// Host-side: contacts as a collision pass would have found them, for tests.
	struct Contact
	{
		IPhysicsObject* other = nullptr;
		Vector point;
		Vector normal; // away from this object
		float force = 0.0f;
	};
	void AddContact(const Contact& contact) { m_contacts.push_back(contact); }
	void ForgetContactsWith(const IPhysicsObject* other);
	const std::vector<Contact>& Contacts() const { return m_contacts; }
	bool IsActive() const { return !m_deleted && !m_asleep && IsMoveable(); }
	int FilterChecks() const { return m_filterChecks; }
	void ApplySimulationResult(simresult_e kind, const Vector& linear, const Vector& angular, float dt);
	void SetFluid(bool fluid) { m_fluid = fluid; }

	bool m_deleted = false; // queued for deletion: in no list, never stepped

private:
	friend class CHostPhysicsEnvironment;
	friend class CHostSpring;

	void StepShadow(float dt);
	bool Reject(const char* what, const Vector& v) const;
	// The world boxes of the collision model where the object stands now, made again only
	// when it moved or turned since they were last made.
	void UpdateWorldBoxes();

	// What every step reads of every object comes first, together, so a walk over many
	// resting objects reads little of each.
	bool m_static;
	bool m_asleep;
	bool m_collisions = true;
	bool m_motion = true;
	int m_hingedAxis = -1; // the own axis the object is hinged about, -1 none
	bool m_shadowPhysical = false;
	bool m_fluid = false;
	bool m_trigger = false;
	bool m_hasShadow = false;
	bool m_controlled = false; // a motion controller drove it this step
	const PhysicsShape* m_collide;
	float m_radius;
	Vector m_position;
	QAngle m_angles;
	float m_mass = 1.0f;
	float m_restTime = 0.0f; // seconds at rest; asleep after one
	// The world boxes (and their bounds) as UpdateWorldBoxes last made them, and where from.
	bool m_worldBoxesMade = false;
	Vector m_worldBoxesPosition;
	QAngle m_worldBoxesAngles;
	Vector m_worldMins, m_worldMaxs;
	std::vector<PhysicsShape::Box> m_worldBoxes;
	std::vector<IPhysicsObject*> m_inTriggers; // trigger objects whose box overlaps this one's
	std::vector<Contact> m_contacts;
	Vector m_velocity, m_angularVelocity;

	CHostPhysicsEnvironment& m_environment;
	Vector m_implicitVelocity, m_implicitAngularVelocity;
	Vector m_inertia;
	float m_damping = 0.0f, m_rotDamping = 0.0f;
	float m_dragCoefficient = 1.0f;
	float m_angularDragCoefficient = 1.0f;
	bool m_gravity = true;
	bool m_drag = false;
	uint16_t m_gameFlags = 0, m_gameIndex = 0, m_callbackFlags = 0;
	void* m_gameData = nullptr;
	int m_material;
	unsigned int m_contents = 1;
	std::string m_name;
	int m_filterChecks = 0;

	float m_shadowMaxSpeed = 0.0f, m_shadowMaxAngularSpeed = 0.0f;
	bool m_shadowMoves = false, m_shadowRotates = false;
	Vector m_shadowTarget;
	QAngle m_shadowTargetAngles;
	float m_shadowTimeLeft = 0.0f;
	float m_shadowCatchUp = 0.0f;

	std::vector<IPhysicsFluidController*> m_inFluids; // fluids whose box holds the centre
};

class CHostPhysicsConstraint final : public IPhysicsConstraint
{
public:
	enum Kind
	{
		Ragdoll,
		Hinge,
		Fixed,
		Sliding,
		Ballsocket,
		Pulley,
		Length,
	};
	CHostPhysicsConstraint(Kind kind, IPhysicsObject* reference, IPhysicsObject* attached,
						   IPhysicsConstraintGroup* group, const void* params, size_t size, bool active);
	void Activate() override { m_active = true; }
	// What the joint held is woken: it may fall now.
	void Deactivate() override;
	bool IsActive() const override { return m_active; }
	void SetGameData(void* gameData) override { m_gameData = gameData; }
	void* GetGameData() const override { return m_gameData; }
	IPhysicsObject* GetReferenceObject() const override { return m_reference; }
	IPhysicsObject* GetAttachedObject() const override { return m_attached; }
	void SetLinearMotor(float speed, float maxLinearImpulse) override;
	void SetAngularMotor(float rotSpeed, float maxAngularImpulse) override;

	// Reads the record into the solver's form, once, at the joint's first step.
	void Prepare();

	Kind m_kind;
	IPhysicsObject* m_reference;
	IPhysicsObject* m_attached;
	IPhysicsConstraintGroup* m_group;
	std::vector<uint8_t> m_params; // a copy of the record it was made from
	bool m_active;
	void* m_gameData = nullptr;
	float m_motorSpeed = 0.0f, m_motorLimit = 0.0f;

	// The solver's form: the anchor in each object's frame, the attached object's
	// placement in the reference's (fixed, sliding), the slide axis and the limits
	// (sliding: along the axis; length: minimum and maximum).
	bool m_prepared = false;
	bool m_solved = false;     // pulleys are records alone
	bool m_lostObject = false; // one of its objects was destroyed: it holds nothing
	constraint_breakableparams_t m_breakable;
	Vector m_anchor[2];
	Matrix3x4 m_frame;
	Vector m_axis;
	float m_limits[2] = {0.0f, 0.0f};
};

class CHostSpring final : public IPhysicsSpring
{
public:
	CHostSpring(CHostPhysicsEnvironment& environment, IPhysicsObject* start, IPhysicsObject* end,
				const springparams_t& params);
	void GetEndpoints(Vector* start, Vector* end) const override;
	// A changed spring wakes what it holds, as a let-out cable sets its load moving.
	void SetSpringConstant(float constant) override;
	void SetSpringDamping(float damping) override { m_params.damping = damping; }
	void SetSpringLength(float length) override { m_params.naturalLength = length; }
	IPhysicsObject* GetStartObject() const override { return m_start; }
	IPhysicsObject* GetEndObject() const override { return m_end; }
	void Step(float dt);

	CHostPhysicsEnvironment& m_environment;
	IPhysicsObject* m_start;
	IPhysicsObject* m_end;
	springparams_t m_params;
	Vector m_local[2]; // the end points in their objects' frames (the world's for none)
	bool m_lostObject = false;
};

class CHostConstraintGroup final : public IPhysicsConstraintGroup
{
public:
	explicit CHostConstraintGroup(const constraint_groupparams_t& params) : m_params(params) {}
	void Activate() override { m_active = true; }
	bool IsActive() const override { return m_active; }
	void GetErrorParams(constraint_groupparams_t* params) const override;
	void SetErrorParams(const constraint_groupparams_t& params) override { m_params = params; }
	bool IsInErrorState() const override { return m_errorState; }
	void ClearErrorState() override { m_errorState = false; }

	constraint_groupparams_t m_params;
	bool m_active = false;
	bool m_errorState = false; // host-side: set by a test, as a solver would
};

class CHostMotionController final : public IPhysicsMotionController
{
public:
	explicit CHostMotionController(IMotionEvent* handler) : m_handler(handler) {}
	void SetEventHandler(IMotionEvent* handler) override { m_handler = handler; }
	void AttachObject(IPhysicsObject* object, bool checkIfAlreadyAttached) override;
	void DetachObject(IPhysicsObject* object) override;
	int CountObjects() const override { return static_cast<int>(m_objects.size()); }
	void GetObjects(IPhysicsObject** objectList) const override;
	void ClearObjects() override { m_objects.clear(); }
	void WakeObjects() override;
	void SetPriority(int priority) override { m_priority = priority; }

	IMotionEvent* m_handler;
	std::vector<IPhysicsObject*> m_objects;
	int m_priority = 0;
};

// A player's shadow: a shadow object moved toward each target; the steps since
// the game last asked are counted.
class CHostPlayerController final : public IPhysicsPlayerController
{
public:
	explicit CHostPlayerController(CHostPhysicsEnvironment& environment, IPhysicsObject* object);
	void Update(const Vector& position, const Vector& velocity, float secondsToArrival, bool onground,
				IPhysicsObject* ground) override;
	void SetObject(IPhysicsObject* object) override;
	IPhysicsObject* GetObject() override { return m_object; }
	int GetShadowPosition(Vector* position, QAngle* angles) override;
	void GetShadowVelocity(Vector* velocity) override;
	void StepUp(float height) override;
	void Jump() override { m_onground = false; }
	bool IsInContact() override;
	void SetPushMassLimit(float mass) override { m_pushMassLimit = mass; }
	void SetPushSpeedLimit(float speed) override { m_pushSpeedLimit = speed; }
	float GetPushMassLimit() override { return m_pushMassLimit; }
	float GetPushSpeedLimit() override { return m_pushSpeedLimit; }
	void SetEventHandler(IPhysicsPlayerControllerEvent* handler) override { m_handler = handler; }

	// The environment took a step.
	void CountStep() { ++m_steps; }

	CHostPhysicsEnvironment& m_environment;
	IPhysicsObject* m_object = nullptr;
	Vector m_velocity;
	IPhysicsObject* m_ground = nullptr;
	bool m_onground = false;
	int m_steps = 0;
	float m_pushMassLimit = 0.0f;
	float m_pushSpeedLimit = 0.0f;
	IPhysicsPlayerControllerEvent* m_handler = nullptr;
};

class CHostFluidController final : public IPhysicsFluidController
{
public:
	CHostFluidController(CHostPhysicsEnvironment& environment, IPhysicsObject* object, const fluidparams_t& params,
						 float density)
		: m_environment(environment), m_object(object), m_params(params), m_density(density)
	{
	}
	void SetGameData(void* gameData) override { m_params.pGameData = gameData; }
	void* GetGameData() const override { return m_params.pGameData; }
	void GetSurfacePlane(Vector* normal, float* dist) const override;
	float GetDensity() const override { return m_density; }
	int GetContents() const override { return m_params.contents; }
	// Wakes the sleeping objects whose centre lies in the fluid's box.
	void WakeAllSleepingObjects() override;

	CHostPhysicsEnvironment& m_environment;
	IPhysicsObject* m_object;
	fluidparams_t m_params;
	float m_density;
};

// A car in the simplest form that drives: the engine pushes the body along its
// forward axis (local +y) toward the script's top speeds, the brakes and the
// ground slow it, the steering turns it about the vertical as a bicycle would,
// and each of the four wheels is a sphere put where a ray cast down from its
// axle point meets the ground (or hanging at full travel). The gear and the RPM
// follow the speed; a boost adds force for its duration, then waits its delay.
class CHostVehicleController final : public IPhysicsVehicleController
{
public:
	CHostVehicleController(CHostPhysicsEnvironment& environment, IPhysicsObject* body, const vehicleparams_t& params,
						   unsigned int vehicleType, IPhysicsGameTrace* trace);
	void Update(float dt, vehicle_controlparams_t& controls) override;
	const vehicle_operatingparams_t& GetOperatingParams() override { return m_state; }
	const vehicleparams_t& GetVehicleParams() override { return m_params; }
	vehicleparams_t& GetVehicleParamsForChange() override { return m_params; }
	int GetWheelCount() override { return m_wheelCount; }
	IPhysicsObject* GetWheel(int index) override;
	bool GetWheelContactPoint(int index, Vector* contactPoint, int* surfaceProps) override;
	void OnVehicleEnter() override { m_occupied = true; }
	void OnVehicleExit() override { m_occupied = false; }
	void SetEngineDisabled(bool disable) override { m_engineDisabled = disable; }
	bool IsEngineDisabled() override { return m_engineDisabled; }
	void GetCarSystemDebugData(vehicle_debugcarsystem_t& data) override { data = m_debug; }

	// Puts the wheels under the body where the ground is; dt turns them by the distance rolled.
	void PlaceWheels(float dt);
	// One of its wheels or its body was destroyed.
	void Forget(const IPhysicsObject* object);

	CHostPhysicsEnvironment& m_environment;
	IPhysicsObject* m_body;
	vehicleparams_t m_params;
	unsigned int m_type;
	IPhysicsGameTrace* m_trace;
	vehicle_operatingparams_t m_state;
	IPhysicsObject* m_wheels[4] = {};
	int m_wheelCount = 0;
	bool m_engineDisabled = false;
	bool m_occupied = false;
	bool m_contact[4] = {};
	Vector m_contactPoint[4];
	float m_wheelRoll[4] = {};
	vehicle_debugcarsystem_t m_debug;
};

class CHostPhysicsEnvironment final : public IPhysicsEnvironment
{
public:
	explicit CHostPhysicsEnvironment(CHostPhysics& physics) : m_physics(physics) {}
	~CHostPhysicsEnvironment();

	void SetEngineFactory(InterfaceFactoryFn factory) override { m_engineFactory = factory; }
	void SetGravity(const Vector& gravity) override;
	void GetGravity(Vector* gravity) const override;
	const Vector& Gravity() const { return m_gravity; }
	void SetAirDensity(float density) override;
	float GetAirDensity() const override { return m_airDensity; }
	void SetSimulationTimestep(float timestep) override;
	float GetSimulationTimestep() const override { return m_timestep; }
	void Simulate(float deltaTime) override;
	bool IsInSimulation() const override { return m_inSimulation; }
	float GetSimulationTime() const override { return m_time; }
	void ResetSimulationClock() override { m_time = 0.0f; }
	int GetActiveObjectCount() const override;
	// The host's own views, for its developer lines and the tests.
	int StaticObjectCount() const;
	std::vector<IPhysicsObject*> Objects() const;
	void GetActiveObjects(IPhysicsObject** outputObjectList) const override;
	void SetCollisionSolver(IPhysicsCollisionSolver* solver) override { m_solver = solver; }
	void SetCollisionEventHandler(IPhysicsCollisionEvent* handler) override { m_collisionEvents = handler; }
	void SetObjectEventHandler(IPhysicsObjectEvent* handler) override { m_objectEvents = handler; }
	void SetConstraintEventHandler(IPhysicsConstraintEvent* handler) override { m_constraintEvents = handler; }
	void EnableDeleteQueue(bool enable) override { m_deleteQueue = enable; }
	void SetQuickDelete(bool quick) override { m_quickDelete = quick; }
	void CleanupDeleteList() override;
	IPhysicsObject* CreatePolyObject(const PhysicsShape* collide, int materialIndex, const Vector& position,
									 const QAngle& angles, objectparams_t* params) override;
	IPhysicsObject* CreatePolyObjectStatic(const PhysicsShape* collide, int materialIndex, const Vector& position,
										   const QAngle& angles, objectparams_t* params) override;
	IPhysicsObject* CreateSphereObject(float radius, int materialIndex, const Vector& position, const QAngle& angles,
									   objectparams_t* params, bool isStatic) override;
	void DestroyObject(IPhysicsObject* object) override;
	IPhysicsConstraint* CreateRagdollConstraint(IPhysicsObject* reference, IPhysicsObject* attached,
												IPhysicsConstraintGroup* group,
												const constraint_ragdollparams_t& params) override;
	IPhysicsConstraint* CreateHingeConstraint(IPhysicsObject* reference, IPhysicsObject* attached,
											  IPhysicsConstraintGroup* group,
											  const constraint_hingeparams_t& params) override;
	IPhysicsConstraint* CreateFixedConstraint(IPhysicsObject* reference, IPhysicsObject* attached,
											  IPhysicsConstraintGroup* group,
											  const constraint_fixedparams_t& params) override;
	IPhysicsConstraint* CreateSlidingConstraint(IPhysicsObject* reference, IPhysicsObject* attached,
												IPhysicsConstraintGroup* group,
												const constraint_slidingparams_t& params) override;
	IPhysicsConstraint* CreateBallsocketConstraint(IPhysicsObject* reference, IPhysicsObject* attached,
												   IPhysicsConstraintGroup* group,
												   const constraint_ballsocketparams_t& params) override;
	IPhysicsConstraint* CreatePulleyConstraint(IPhysicsObject* reference, IPhysicsObject* attached,
											   IPhysicsConstraintGroup* group,
											   const constraint_pulleyparams_t& params) override;
	IPhysicsConstraint* CreateLengthConstraint(IPhysicsObject* reference, IPhysicsObject* attached,
											   IPhysicsConstraintGroup* group,
											   const constraint_lengthparams_t& params) override;
	void DestroyConstraint(IPhysicsConstraint* constraint) override;
	IPhysicsConstraintGroup* CreateConstraintGroup(const constraint_groupparams_t& params) override;
	void DestroyConstraintGroup(IPhysicsConstraintGroup* group) override;
	IPhysicsSpring* CreateSpring(IPhysicsObject* start, IPhysicsObject* end, const springparams_t& params) override;
	void DestroySpring(IPhysicsSpring* spring) override;
	int SpringCount() const { return static_cast<int>(m_springs.size()); }
	int MotionControllerCount() const { return static_cast<int>(m_motionControllers.size()); }
	IPhysicsMotionController* CreateMotionController(IMotionEvent* handler) override;
	void DestroyMotionController(IPhysicsMotionController* controller) override;
	IPhysicsFluidController* CreateFluidController(IPhysicsObject* fluidObject, fluidparams_t* params) override;
	void DestroyFluidController(IPhysicsFluidController* controller) override;
	// Objects, joints and their groups, springs and motion controllers are saved;
	// other kinds are kept by the game as records and made anew.
	bool Save(const physsaveparams_t& params) override;
	uint64_t GetSaveToken(const void* item) override;
	// A save begins: its tokens are numbered from 1 again.
	void BeginSave() { m_saveTokens.clear(); }
	void PreRestore(const physprerestoreparams_t& params) override;
	bool Restore(const physrestoreparams_t& params) override;
	void PostRestore() override
	{
		m_remap.clear();
		m_restoredItems.clear();
	}
	IPhysicsPlayerController* CreatePlayerController(IPhysicsObject* object) override;
	void DestroyPlayerController(IPhysicsPlayerController* controller) override;
	int PlayerControllerCount() const { return static_cast<int>(m_playerControllers.size()); }
	IPhysicsVehicleController* CreateVehicleController(IPhysicsObject* body, const vehicleparams_t& params,
													   unsigned int vehicleType, IPhysicsGameTrace* trace) override;
	void DestroyVehicleController(IPhysicsVehicleController* controller) override;
	int VehicleControllerCount() const { return static_cast<int>(m_vehicleControllers.size()); }

	// Host-side.
	int ObjectCount() const;
	int ConstraintCount() const { return static_cast<int>(m_constraints.size()); }
	// Whether an active hinge holds the object to a static one (or to the world).
	bool HingesToStatic(const IPhysicsObject* object) const;
	int PendingDeletions() const;
	CHostPhysicsObject* Find(IPhysicsObject* object) const;
	// Whether the object's centre (the middle of its world box) lies in the fluid's volume.
	bool InFluid(const CHostFluidController& fluid, const CHostPhysicsObject* object) const;
	void WakeObjectsInFluid(const CHostFluidController& fluid);
	void NotifyWake(CHostPhysicsObject* object);
	void NotifySleep(CHostPhysicsObject* object);
	// Internal steps are at most this many per Simulate call.
	static constexpr int kMaxSubsteps = 64;
	// Objects at rest this long fall asleep.
	static constexpr float kSleepTime = 1.0f;

private:
	IPhysicsObject* AddObject(std::unique_ptr<CHostPhysicsObject> object);
	// The object restored for a saved token; found is false for a token that names none (0 names none, found).
	IPhysicsObject* RestoredObject(uint64_t token, bool& found) const;
	// Both objects of a joint or spring record (what), or a warning and false.
	bool RestoredPair(bool whole, const uint64_t tokens[2], IPhysicsObject* objects[2], const char* what) const;
	bool SaveConstraint(IPhysicsSaveStream& stream, void* item);
	bool RestoreConstraint(IPhysicsRestoreStream& stream, void* gameData, void** out);
	bool SaveSpring(IPhysicsSaveStream& stream, void* item);
	bool RestoreSpring(IPhysicsRestoreStream& stream, void** out);
	bool SaveMotionController(IPhysicsSaveStream& stream, void* item);
	bool SaveVehicleController(IPhysicsSaveStream& stream, void* item);
	bool RestoreVehicleController(IPhysicsRestoreStream& stream, IPhysicsGameTrace* trace, void** out);
	bool RestoreMotionController(IPhysicsRestoreStream& stream, void** out);
	IPhysicsConstraint* AddConstraint(CHostPhysicsConstraint::Kind kind, IPhysicsObject* reference,
									  IPhysicsObject* attached, IPhysicsConstraintGroup* group, const void* params,
									  size_t size, bool active);
	void Forget(CHostPhysicsObject* object);
	void Step(float dt);
	// host_physics_contacts.cpp: one pass of contacts after the objects moved.
	// An object as the contact pass sees it: its boxes' world bounds and how it moves.
	struct Body
	{
		CHostPhysicsObject* object = nullptr;
		Vector mins, maxs;     // bounds of all its boxes
		size_t firstBox = 0;   // into m_boxes
		size_t boxCount = 0;
		float invMass = 0.0f;  // 0: nothing pushes it (static, shadow or asleep)
		bool active = false;   // awake and moving: it looks for contacts
		bool canWake = false;  // asleep, and a hard enough hit this step would wake it
	};
	struct PairState
	{
		CHostPhysicsObject* objects[2] = {nullptr, nullptr};
		bool touching = false;       // touch reported and not ended
		uint32_t contactPass = 0;    // the contact pass that last found them in contact
		bool ignored = false;        // the game does not let them collide (asked each step)
		float lastCollision = -1e6f; // step clock of the last collision
		Vector point, normal;       // the last contact, normal from objects[0] to objects[1]
		float force = 0.0f;
	};
	void SolveContacts(float dt);
	// host_physics_joints.cpp
	void SolveJoints(float dt);
	float JointInverseMass(CHostPhysicsObject* object, float massScale) const;
	float PullTogether(CHostPhysicsConstraint& joint, const Vector& error, float dt);
	void CollectBodies(std::vector<Body>& bodies);
	bool ShouldCollidePair(CHostPhysicsObject* a, CHostPhysicsObject* b);
	void ResolvePair(Body& a, Body& b, float dt, bool firstPass);
	void ReportTouches();
	void UpdateFluids();
	void UpdateTriggers();
	// The object's box in world axes.
	void WorldBox(const CHostPhysicsObject* object, Vector& mins, Vector& maxs) const;
	bool m_anyInTrigger = false;
	void UpdateSleep(float dt);
	// Drops the object's pairs, waking what rested on it.
	void ForgetPairs(const CHostPhysicsObject* object);

	CHostPhysics& m_physics;
	InterfaceFactoryFn m_engineFactory = nullptr;
	Vector m_gravity;
	float m_airDensity = 2.0f;
	float m_timestep = 0.015f;
	float m_time = 0.0f;
	bool m_inSimulation = false;
	bool m_deleteQueue = false;
	bool m_quickDelete = false;
	IPhysicsCollisionSolver* m_solver = nullptr;
	IPhysicsCollisionEvent* m_collisionEvents = nullptr;
	IPhysicsObjectEvent* m_objectEvents = nullptr;
	IPhysicsConstraintEvent* m_constraintEvents = nullptr;
	std::vector<std::unique_ptr<CHostPhysicsObject>> m_objects;
	std::vector<std::unique_ptr<CHostPhysicsConstraint>> m_constraints;
	std::vector<std::unique_ptr<CHostConstraintGroup>> m_groups;
	std::vector<std::unique_ptr<CHostSpring>> m_springs;
	std::vector<std::unique_ptr<CHostMotionController>> m_motionControllers;
	std::vector<std::unique_ptr<CHostFluidController>> m_fluidControllers;
	std::vector<std::unique_ptr<CHostPlayerController>> m_playerControllers;
	std::vector<std::unique_ptr<CHostVehicleController>> m_vehicleControllers;
	// Pairs of objects in contact, by the pair's key; the lower address first.
	std::map<std::pair<const void*, const void*>, PairState> m_pairs;
	std::vector<Body> m_bodies;            // kept between steps for their memory
	std::vector<PhysicsShape::Box> m_boxes; // world boxes of the bodies
	std::vector<std::pair<size_t, size_t>> m_candidates; // body pairs in contact this step
	// The broad phase: each body in the flat cells its bounds cover, by cell; bodies too big
	// or too far out for cells are tested against every other.
	void FindOverlappingPairs();
	std::vector<std::pair<uint64_t, uint32_t>> m_cellEntries; // (cell, body), sorted
	std::vector<size_t> m_wideBodies;
	std::vector<char> m_wide; // by body: whether it is among m_wideBodies
	std::vector<std::pair<size_t, size_t>> m_overlapping;  // body pairs whose bounds overlap
	bool m_anyInFluid = false;
	std::vector<physrecreatedobject_t> m_remap; // of the restore in progress
	std::unordered_map<const void*, uint64_t> m_saveTokens; // the save in progress: item -> its token
	// The constraint groups this restore made, by the token each was saved with.
	std::map<uint64_t, void*> m_restoredItems;
	bool SaveGroup(IPhysicsSaveStream& stream, void* item);
	bool RestoreGroup(IPhysicsRestoreStream& stream, void** out);
	float m_stepTime = 0.0f;    // the clock of the steps, for the time between two collisions
	uint32_t m_contactPass = 0; // counts the steps' contact passes
};

class CHostObjectPairHash final : public IPhysicsPairSet
{
public:
	void AddObjectPair(void* object0, void* object1) override;
	void RemoveObjectPair(void* object0, void* object1) override;
	bool IsObjectPairInHash(void* object0, void* object1) const override;
	void RemoveAllPairsForObject(void* object) override;
	bool IsObjectInHash(void* object) const override;
	int GetPairCountForObject(void* object) const override;
	int GetPairListForObject(void* object, int maxCount, void** partners) const override;

private:
	std::map<void*, std::vector<void*>> m_partners;
};

// A new set enables no pair: its owner switches on the pairs that collide.
class CHostCollisionSet final : public IPhysicsCollisionSet
{
public:
	explicit CHostCollisionSet(int count);
	void EnableCollisions(int index0, int index1) override { Set(index0, index1, true); }
	void DisableCollisions(int index0, int index1) override { Set(index0, index1, false); }
	bool ShouldCollide(int index0, int index1) const override;

	static constexpr int kMaxElements = 1024;

private:
	void Set(int index0, int index1, bool collide);
	int m_count;
	std::vector<bool> m_collide;
};

class CHostPhysics final : public IPhysics, public IPhysicsShapes, public IPhysicsSurfaceTable
{
public:
	CHostPhysics();
	~CHostPhysics();

	// IPhysics
	IPhysicsEnvironment* CreateEnvironment() override;
	void DestroyEnvironment(IPhysicsEnvironment* environment) override;
	IPhysicsPairSet* CreateObjectPairHash() override;
	void DestroyObjectPairHash(IPhysicsPairSet* hash) override;
	IPhysicsCollisionSet* FindOrCreateCollisionSet(unsigned int id, int maxElementCount) override;
	IPhysicsCollisionSet* FindCollisionSet(unsigned int id) override;
	void DestroyAllCollisionSets() override { m_collisionSets.clear(); }

	// IPhysicsShapes
	PhysicsShape* BBoxToCollide(const Vector& mins, const Vector& maxs) override;
	// Host-side: one collision model of several boxes (a world, a model's solid); null for none or a bad box.
	PhysicsShape* BoxesToCollide(const std::vector<PhysicsShape::Box>& boxes);
	void DestroyCollide(PhysicsShape* collide) override;
	void CollideGetAABB(Vector* mins, Vector* maxs, const PhysicsShape* collide, const Vector& origin,
						const QAngle& angles) override;
	void CollideGetMassCenter(const PhysicsShape* collide, Vector* outMassCenter) override;
	int CollideIndex(const PhysicsShape* collide) override;
	Vector CollideGetExtent(const PhysicsShape* collide, const Vector& origin, const QAngle& angles,
							const Vector& direction) override;
	void TraceBox(const Ray& ray, const PhysicsShape* collide, const Vector& origin, const QAngle& angles,
				  TraceResult* trace) override;
	// The swept model counts as its world box at the start; the other as each of its boxes, turned.
	void TraceCollide(const Vector& start, const Vector& end, const PhysicsShape* sweep, const QAngle& sweepAngles,
					  const PhysicsShape* collide, const Vector& collideOrigin, const QAngle& collideAngles,
					  TraceResult* trace) override;
	IPhysicsKeyParser* VPhysicsKeyParserCreate(const char* keyData) override;
	void VPhysicsKeyParserDestroy(IPhysicsKeyParser* parser) override;

	// IPhysicsSurfaceTable
	int ParseSurfaceData(const char* fileName, const char* textFile) override;
	int SurfacePropCount() const override { return static_cast<int>(m_surfaces.size()); }
	int GetSurfaceIndex(const char* surfacePropName) const override;
	void GetPhysicsProperties(int surfaceDataIndex, float* density, float* thickness, float* friction,
							  float* elasticity) const override;
	surfacedata_t* GetSurfaceData(int surfaceDataIndex) override;
	const char* GetString(unsigned short stringTableIndex) const override;
	const char* GetPropName(int surfaceDataIndex) const override;
	void SetWorldMaterialIndexTable(const int* mapArray, int mapSize) override;
	void GetPhysicsParameters(int surfaceDataIndex, surfacephysicsparams_t* paramsOut) const override;

	// Host-side.
	int GetActiveEnvironmentCount() const { return static_cast<int>(m_environments.size()); }
	CHostPhysicsEnvironment* Environment(int index) const;
	bool IsKnownCollide(const PhysicsShape* collide) const;
	const std::vector<int>& WorldMaterialTable() const { return m_worldMaterials; }
	static constexpr int kMaxWorldMaterials = 128;
	// The next count sphere objects are refused, as an engine out of room would
	// refuse them ("host_physics_refuse_spheres N").
	void RefuseSpheres(int count) { m_sphereRefusals = count > 0 ? count : 0; }
	bool TakeSphereRefusal()
	{
		if (m_sphereRefusals <= 0)
			return false;
		--m_sphereRefusals;
		return true;
	}

private:
	struct Surface
	{
		std::string name;
		surfacedata_t data;
	};
	const Surface& SurfaceAt(int index) const;
	uint16_t InternString(const std::string& text);

	std::vector<std::unique_ptr<CHostPhysicsEnvironment>> m_environments;
	std::vector<std::unique_ptr<CHostObjectPairHash>> m_pairHashes;
	std::map<unsigned int, std::unique_ptr<CHostCollisionSet>> m_collisionSets;
	std::vector<std::unique_ptr<PhysicsShape>> m_collides;
	int m_nextCollideIndex = 0;
	std::vector<Surface> m_surfaces;
	std::vector<std::string> m_strings;
	std::vector<int> m_worldMaterials;
	int m_sphereRefusals = 0;
};
