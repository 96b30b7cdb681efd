#pragma once
// The physics engine's interfaces, reached through the physics factory: the
// factory of environments and pair tables, collision models, surface
// properties, and the environment with its objects, constraints and controllers.
#include <cstdint>

#include "brodel1/math/vector.h"

#define QV_VERSION_PHYSICS "VPhysics030"
#define QV_VERSION_PHYSICS_SHAPES "VPhysicsCollision007"
#define QV_VERSION_PHYSICS_SURFACE_TABLE "VPhysicsSurfaceProps001"

typedef void* (*InterfaceFactoryFn)(const char* name, int* returnCode);

struct Ray;
struct TraceResult;
struct Matrix3x4;
class PhysicsShape;
class IPhysicsEnvironment;
class IPhysicsObject;
class IPhysicsCollisionData;
class IPhysicsFluidController;
class IPhysicsMotionController;
class IPhysicsPlayerController;
class IPhysicsConstraint;
class IPhysicsSpring;

// ---------------------------------------------------------------------------
// Parameter records the game fills and passes by address.

struct objectparams_t
{
	Vector* massCenterOverride = nullptr;
	float mass = 1.0f;
	float inertia = 1.0f;
	float damping = 0.1f;
	float rotdamping = 0.1f;
	float rotInertiaLimit = 0.05f;
	const char* pName = nullptr;
	void* pGameData = nullptr;
	float volume = 0.0f;
	float dragCoefficient = 1.0f;
	bool enableCollisions = true;
};

struct fluidparams_t
{
	Vector4D surfacePlane; // normal (x, y, z) and distance (w)
	Vector currentVelocity;
	float damping = 0.0f;
	float torqueFactor = 0.0f;
	float viscosityFactor = 0.0f;
	void* pGameData = nullptr;
	bool useAerodynamics = false;
	int contents = 0;
};

struct constraint_breakableparams_t
{
	float strength = 1.0f;
	float forceLimit = 0.0f;
	float torqueLimit = 0.0f;
	float bodyMassScale[2] = {1.0f, 1.0f};
	bool isActive = true;
};

struct constraint_axislimit_t
{
	float minRotation = 0.0f;
	float maxRotation = 0.0f;
	float angularVelocity = 0.0f;
	float torque = 0.0f;
};

struct constraint_hingeparams_t
{
	Vector worldPosition;
	Vector worldAxisDirection;
	constraint_axislimit_t hingeAxis;
	constraint_breakableparams_t constraint;
};

struct constraint_ballsocketparams_t
{
	Vector constraintPosition[2]; // in each object's local frame
	constraint_breakableparams_t constraint;
};

struct constraint_fixedparams_t
{
	float attachedRefXform[3][4] = {};
	constraint_breakableparams_t constraint;
};

struct constraint_slidingparams_t
{
	float attachedRefXform[3][4] = {};
	Vector slideAxisRef;
	constraint_breakableparams_t constraint;
	float limitMin = 0.0f;
	float limitMax = 0.0f;
	float friction = 0.0f;
};

struct constraint_pulleyparams_t
{
	constraint_breakableparams_t constraint;
	Vector pulleyPosition[2]; // world
	Vector objectPosition[2]; // each object's local frame
	float totalLength = 1.0f;
	float gearRatio = 1.0f;
	bool isRigid = false;
};

struct constraint_lengthparams_t
{
	constraint_breakableparams_t constraint;
	Vector objectPosition[2];
	float totalLength = 1.0f;
	float minLength = 0.0f;
};

struct constraint_ragdollparams_t
{
	constraint_breakableparams_t constraint;
	float constraintToReference[3][4] = {};
	float constraintToAttached[3][4] = {};
	int parentIndex = -1;
	int childIndex = -1;
	constraint_axislimit_t axes[3];
	bool onlyAngularLimits = false;
	bool isActive = true;
	bool useClockwiseRotations = false;
};

struct constraint_groupparams_t
{
	int additionalIterations = 0;
	int minErrorTicks = 15;
	float errorTolerance = 3.0f;
};

// A spring between two objects (or an object and a fixed point): Hooke's law
// with damping along the line between its two end points.
struct springparams_t
{
	float constant = 0.0f;
	float naturalLength = 0.0f;
	float damping = 0.0f;
	float relativeDamping = 0.0f; // a share of the two ends' velocity difference, per second
	Vector startPosition;         // world points unless useLocalPositions
	Vector endPosition;
	bool useLocalPositions = false;
	bool onlyStretch = false; // pulls when longer than its length, never pushes
};

// A solid as a model's collision key text describes it: which piece of the
// collision model, its names, and the parameters its object is made with.
struct solid_t
{
	int index = 0;
	char name[512] = {};
	char parent[512] = {};
	char surfaceprop[512] = {};
	Vector massCenterOverride;
	objectparams_t params;
};

// A water volume of the world's collision key text.
struct PhysFluid_t
{
	int index = 0;
	char surfaceprop[512] = {};
	fluidparams_t params;
};

// A model's collision: its pieces and the key text that describes them.
struct PhysModelCollide_t
{
	unsigned short solidCount = 0;
	PhysicsShape** solids = nullptr;
	const char* pKeyValues = nullptr;
};

// Told every key of a block the parser does not know itself.
class IVPhysicsKeyHandler
{
public:
	virtual void ParseKeyValue(void* data, const char* key, const char* value) = 0;
	virtual void SetDefaults(void* data) = 0;

protected:
	~IVPhysicsKeyHandler() = default;
};

// A vehicle as its script's "vehicle" block describes it, for the engine's
// vehicle controllers. Distances are in game units, speeds in miles per hour.
struct vehicle_axleparams_t
{
	Vector offset;               // the axle's centre in the body's frame
	Vector wheelOffset;          // the right wheel from that centre
	Vector raytraceCenterOffset; // the same for the wheels' ground rays
	Vector raytraceOffset;
	float wheelRadius = 0.0f;
	float wheelMass = 0.0f;
	float wheelTravel = 0.0f; // how far the suspension lets the wheel drop
	float springConstant = 0.0f;
	float springDamping = 0.0f;
	float torqueFactor = 0.0f; // share of the engine's torque the axle gets
	float brakeFactor = 0.0f;
};

struct vehicle_bodyparams_t
{
	Vector massCenterOverride; // zero: the model's own
	float massOverride = 0.0f; // 0: the model's own
};

struct vehicle_engineparams_t
{
	static constexpr int kMaxGears = 6;
	float horsepower = 0.0f;
	float maxRPM = 0.0f;
	float maxSpeed = 0.0f;
	float maxRevSpeed = 0.0f;
	float throttleTime = 0.0f; // seconds from no throttle to full
	float axleRatio = 1.0f;
	int gearCount = 0;
	float gearRatio[kMaxGears] = {};
	float shiftUpRPM = 0.0f;
	float shiftDownRPM = 0.0f;
	float boostForce = 0.0f; // 0: no boost
	float boostDuration = 0.0f;
	float boostDelay = 0.0f;
};

struct vehicle_steeringparams_t
{
	float degrees = 0.0f;
	float steeringRestFactor = 1.0f; // the share of the steering kept each update with no key held, times 2
	bool dustCloud = false;          // the wheels throw dust at speed
};

struct vehicleparams_t
{
	static constexpr int kMaxAxles = 2;
	int axleCount = 0;
	int wheelsPerAxle = 2;
	vehicle_bodyparams_t body;
	vehicle_axleparams_t axles[kMaxAxles];
	vehicle_engineparams_t engine;
	vehicle_steeringparams_t steering;
};

// What the driver asks of a vehicle controller every update.
struct vehicle_controlparams_t
{
	float throttle = 0.0f; // -1 (full reverse) .. 1
	float steering = 0.0f; // -1 (left) .. 1
	float brake = 0.0f;	   // 0 .. 1
	float boost = 0.0f;
	bool handbrake = false;
	bool handbrakeLeft = false;
	bool handbrakeRight = false;
	bool brakepedal = false;
	bool bHasBrakePedal = true;
};

// What a vehicle controller reports back.
struct vehicle_operatingparams_t
{
	float speed = 0.0f; // units per second along the vehicle's forward axis, signed
	float engineRPM = 0.0f;
	int gear = 0;
	float boostDelay = 0.0f; // seconds until a boost may start again
	int boostTimeLeft = 0;	 // percent of the boost still to come
	bool isSkidding = false;
};

// The wheels' ground rays of the last update, in metres in the controller's axes.
struct vehicle_debugcarsystem_t
{
	Vector vecWheelRaycasts[4][2]; // start, end
	Vector vecWheelRaycastImpacts[4];
};

// A simulated car: the engine made it from a body, a parameter record and a
// vehicle type, and made its wheel objects, which it moves with the body.
class IPhysicsVehicleController
{
public:
	virtual void Update(float dt, vehicle_controlparams_t& controls) = 0;
	virtual const vehicle_operatingparams_t& GetOperatingParams() = 0;
	virtual const vehicleparams_t& GetVehicleParams() = 0;
	virtual vehicleparams_t& GetVehicleParamsForChange() = 0;
	virtual int GetWheelCount() = 0;
	virtual IPhysicsObject* GetWheel(int index) = 0;
	// Where the wheel meets the ground; false when it does not.
	virtual bool GetWheelContactPoint(int index, Vector* contactPoint, int* surfaceProps) = 0;
	virtual void OnVehicleEnter() = 0;
	virtual void OnVehicleExit() = 0;
	virtual void SetEngineDisabled(bool disable) = 0;
	virtual bool IsEngineDisabled() = 0;
	virtual void GetCarSystemDebugData(vehicle_debugcarsystem_t& data) = 0;

protected:
	~IPhysicsVehicleController() = default;
};

// Walks collision key text block by block: the caller looks at the block's
// name and parses it as the kind it expects, or skips it.
class IPhysicsKeyParser
{
public:
	// Lower case; "" at the end of the text.
	virtual const char* GetCurrentBlockName() = 0;
	virtual bool Finished() = 0;
	virtual void ParseSolid(solid_t* solid, IVPhysicsKeyHandler* handler) = 0;
	virtual void ParseFluid(PhysFluid_t* fluid, IVPhysicsKeyHandler* handler) = 0;
	// Fills up to 128 world material numbers' surface indices, by surface name.
	virtual void ParseSurfaceTable(int* table, IVPhysicsKeyHandler* handler) = 0;
	// Every key of the block goes to the handler, in text order; a nested
	// block's name arrives as a key with an empty value before its own keys.
	virtual void ParseCustom(void* data, IVPhysicsKeyHandler* handler) = 0;
	// A "vehicle" block: its "body", "engine" (with "boost"), "steering" and up to
	// two "axle" blocks (with "wheel" and "suspension"); keys it does not know
	// go to the handler. Numbers that do not read are 0.
	virtual void ParseVehicle(vehicleparams_t* params, IVPhysicsKeyHandler* handler) = 0;
	// A ragdoll joint: "parent" and "child" piece indices (-1 when absent) and,
	// per axis x, y and z, "Xmin", "Xmax" and "Xfriction".
	virtual void ParseRagdollConstraint(constraint_ragdollparams_t* constraint, IVPhysicsKeyHandler* handler) = 0;
	virtual void SkipBlock() = 0;

protected:
	~IPhysicsKeyParser() = default;
};

// Save and restore of the engine's items: the game hands the engine a stream
// over its save buffer (inside a block the game opened) and the item.
enum PhysInterfaceId_t
{
	PIID_UNKNOWN = 0,
	PIID_IPHYSICSOBJECT = 1,
	PIID_IPHYSICSFLUIDCONTROLLER = 2,
	PIID_IPHYSICSSPRING = 3,
	PIID_IPHYSICSCONSTRAINTGROUP = 4,
	PIID_IPHYSICSCONSTRAINT = 5,
	PIID_IPHYSICSSHADOWCONTROLLER = 6,
	PIID_IPHYSICSPLAYERCONTROLLER = 7,
	PIID_IPHYSICSMOTIONCONTROLLER = 8,
	PIID_IPHYSICSVEHICLECONTROLLER = 9,
	PIID_NUM_TYPES = 10
};

class IPhysicsSaveStream
{
public:
	virtual void WriteData(const void* data, int size) = 0;

protected:
	~IPhysicsSaveStream() = default;
};

class IPhysicsRestoreStream
{
public:
	// False when the bytes are not there (the block ended).
	virtual bool ReadData(void* data, int size) = 0;

protected:
	~IPhysicsRestoreStream() = default;
};

// The game's traces, as the engine's vehicle controllers need them.
class IPhysicsGameTrace
{
public:
	virtual void VehicleTraceRay(const Ray& ray, void* vehicle, TraceResult* trace) = 0;
	virtual void VehicleTraceRayWithWater(const Ray& ray, void* vehicle, TraceResult* trace) = 0;
	virtual bool VehiclePointInWater(const Vector& point) = 0;

protected:
	~IPhysicsGameTrace() = default;
};

struct physsaveparams_t
{
	IPhysicsSaveStream* pSave = nullptr;
	void* pObject = nullptr;
	PhysInterfaceId_t type = PIID_UNKNOWN;
};

struct physrestoreparams_t
{
	IPhysicsRestoreStream* pRestore = nullptr;
	void** ppObject = nullptr;
	PhysInterfaceId_t type = PIID_UNKNOWN;
	void* pGameData = nullptr;
	const char* pName = "";
	const PhysicsShape* pCollisionModel = nullptr; // null: the engine rebuilds a sphere
	IPhysicsEnvironment* pEnvironment = nullptr;
	IPhysicsGameTrace* pGameTrace = nullptr;
};

// An object of the saved game standing for one of the running level: saved
// items that named the old one are given the new one. The old one is a token,
// never followed.
struct physrecreatedobject_t
{
	uint64_t oldObject = 0;
	void* pNewObject = nullptr;
};

struct physprerestoreparams_t
{
	int recreatedObjectCount = 0;
	physrecreatedobject_t recreatedObjectList[1];
};

// Surface properties: what a material is made of, sounds like and does to movement.
struct surfacephysicsparams_t
{
	float friction = 0.0f;
	float elasticity = 0.0f;
	float density = 0.0f;
	float thickness = 0.0f;
	float dampening = 0.0f;
};

struct surfaceaudioparams_t
{
	float reflectivity = 0.0f;
	float hardnessFactor = 0.0f;
	float roughnessFactor = 0.0f;
	float roughThreshold = 0.0f;
	float hardThreshold = 0.0f;
	float hardVelocityThreshold = 0.0f;
};

// Indices into the surface-property string table; 0 is no sound.
struct surfacesoundnames_t
{
	uint16_t stepleft = 0;
	uint16_t stepright = 0;
	uint16_t impactSoft = 0;
	uint16_t impactHard = 0;
	uint16_t scrapeSmooth = 0;
	uint16_t scrapeRough = 0;
	uint16_t bulletImpact = 0;
	uint16_t rolling = 0;
	uint16_t breakSound = 0;
	uint16_t strainSound = 0;
};

struct surfacegameprops_t
{
	float maxSpeedFactor = 1.0f;
	float jumpFactor = 1.0f;
	uint16_t material = 0; // a letter: 'C' concrete, 'D' dirt, 'M' metal, 'X' no effects, ...
	uint8_t climbable = 0;
	uint8_t pad = 0;
};

struct surfacedata_t
{
	surfacephysicsparams_t physics;
	surfaceaudioparams_t audio;
	surfacesoundnames_t sounds;
	surfacegameprops_t game;
};

// The contact of a collision or touch the engine reports.
class IPhysicsCollisionData
{
public:
	// Points from the first object of the report towards the second.
	virtual void GetSurfaceNormal(Vector& out) = 0;
	virtual void GetContactPoint(Vector& out) = 0;
	// The two objects' relative velocity at the contact.
	virtual void GetContactSpeed(Vector& out) = 0;

protected:
	~IPhysicsCollisionData() = default;
};

// One collision between two objects, as the engine reports it before and after
// it changes their velocities.
struct vcollisionevent_t
{
	IPhysicsObject* pObjects[2] = {nullptr, nullptr};
	int surfaceProps[2] = {0, 0};
	bool isCollision = false;
	bool isShadowCollision = false;
	// Seconds since these two objects last collided.
	float deltaCollisionTime = 0.0f;
	float collisionSpeed = 0.0f;
	IPhysicsCollisionData* pInternalData = nullptr;
};

// Where a steered object should go and how fast it may get there (speeds in
// units and degrees per second; a teleport distance of 0 never teleports).
struct physshadowsteer_t
{
	Vector targetPosition;
	QAngle targetRotation;
	float maxAngular = 0.0f;
	float maxDampAngular = 0.0f;
	float maxSpeed = 0.0f;
	float maxDampSpeed = 0.0f;
	float dampFactor = 1.0f;
	float teleportDistance = 0.0f;
};

// What a motion controller's callback asks the engine to do with its answer.
enum simresult_e
{
	SIM_NOTHING = 0,
	SIM_LOCAL_ACCELERATION = 1, // in the object's own axes, whatever its mass
	SIM_LOCAL_FORCE = 2,
	SIM_GLOBAL_ACCELERATION = 3, // in world axes, whatever the mass
	SIM_GLOBAL_FORCE = 4,
};

// ---------------------------------------------------------------------------
// Callbacks the game installs in the environment.

class IPhysicsCollisionEvent
{
public:
	virtual void PreCollision(vcollisionevent_t* event) = 0;
	virtual void PostCollision(vcollisionevent_t* event) = 0;
	virtual void Friction(IPhysicsObject* object, float energy, int surfaceProps, int surfacePropsHit,
						  IPhysicsCollisionData* data) = 0;
	virtual void StartTouch(IPhysicsObject* object1, IPhysicsObject* object2, IPhysicsCollisionData* data) = 0;
	virtual void EndTouch(IPhysicsObject* object1, IPhysicsObject* object2, IPhysicsCollisionData* data) = 0;
	virtual void FluidStartTouch(IPhysicsObject* object, IPhysicsFluidController* fluid) = 0;
	virtual void FluidEndTouch(IPhysicsObject* object, IPhysicsFluidController* fluid) = 0;
	virtual void PostSimulationFrame() = 0;
	virtual void ObjectEnterTrigger(IPhysicsObject*, IPhysicsObject*) {}
	virtual void ObjectLeaveTrigger(IPhysicsObject*, IPhysicsObject*) {}

protected:
	~IPhysicsCollisionEvent() = default;
};

class IPhysicsCollisionSolver
{
public:
	virtual int ShouldCollide(IPhysicsObject* object0, IPhysicsObject* object1, void* gameData0, void* gameData1) = 0;
	virtual int ShouldSolvePenetration(IPhysicsObject* object0, IPhysicsObject* object1, void* gameData0,
									   void* gameData1, float dt) = 0;
	virtual bool ShouldFreezeObject(IPhysicsObject* object) = 0;
	virtual int AdditionalCollisionChecksThisTick(int currentChecksDone) = 0;

protected:
	~IPhysicsCollisionSolver() = default;
};

class IPhysicsObjectEvent
{
public:
	virtual void ObjectWake(IPhysicsObject* object) = 0;
	virtual void ObjectSleep(IPhysicsObject* object) = 0;

protected:
	~IPhysicsObjectEvent() = default;
};

class IPhysicsConstraintEvent
{
public:
	virtual void ConstraintBroken(IPhysicsConstraint* constraint) = 0;

protected:
	~IPhysicsConstraintEvent() = default;
};

// Asked once per simulation step for each object of a motion controller.
class IMotionEvent
{
public:
	virtual simresult_e Simulate(IPhysicsMotionController* controller, IPhysicsObject* object, float deltaTime,
								 Vector& linear, Vector& angular) = 0;

protected:
	~IMotionEvent() = default;
};

// ---------------------------------------------------------------------------
// The engine's objects.

// A walk over an object's current contacts.
class IPhysicsContactWalk
{
public:
	virtual bool IsValid() = 0;
	// 0 is the object the snapshot was taken of, 1 the other one.
	virtual IPhysicsObject* GetObject(int index) = 0;
	virtual void GetContactPoint(Vector& out) = 0;
	// Points away from the snapshot's object.
	virtual void GetSurfaceNormal(Vector& out) = 0;
	virtual float GetNormalForce() = 0;
	virtual void ClearFrictionForce() = 0;
	virtual void RecomputeFriction() = 0;
	virtual void NextFrictionData() = 0;
	// Marks the current contact; DeleteAllMarkedContacts drops the marked ones
	// from both objects (waking them when asked).
	virtual void MarkContactForDelete() = 0;
	virtual void DeleteAllMarkedContacts(bool wakeObjects) = 0;

protected:
	~IPhysicsContactWalk() = default;
};

class IPhysicsObject
{
public:
	virtual bool IsStatic() const = 0;
	virtual bool IsAsleep() const = 0;
	virtual bool IsTrigger() const = 0;
	// A trigger takes part in no collision; the environment reports objects whose
	// boxes start or stop overlapping it (ObjectEnterTrigger, ObjectLeaveTrigger).
	virtual void BecomeTrigger() = 0;
	virtual void RemoveTrigger() = 0;
	virtual bool IsFluid() const = 0;
	// Can move: not static and motion enabled.
	virtual bool IsMoveable() const = 0;
	virtual bool IsCollisionEnabled() const = 0;
	virtual bool IsGravityEnabled() const = 0;
	virtual bool IsMotionEnabled() const = 0;
	// Turns on a hinge to something that does not move (a hinge joint to a static object or the world),
	// or was told it is hinged about one of its own axes.
	virtual bool IsHinged() const = 0;
	// The object turns about its own axis 0, 1 or 2 only, hinged to the world; until RemoveHinged.
	virtual void BecomeHinged(int localAxis) = 0;
	virtual void RemoveHinged() = 0;

	virtual void EnableCollisions(bool enable) = 0;
	virtual void EnableGravity(bool enable) = 0;
	virtual void EnableDrag(bool enable) = 0;
	// The air drag coefficients for moving and for turning; a null one stays as it is.
	virtual void SetDragCoefficient(const float* linear, const float* angular) = 0;
	virtual void EnableMotion(bool enable) = 0;

	virtual void SetGameData(void* gameData) = 0;
	virtual void* GetGameData() const = 0;
	virtual void SetGameFlags(uint16_t flags) = 0;
	virtual uint16_t GetGameFlags() const = 0;
	virtual void SetGameIndex(uint16_t index) = 0;
	virtual uint16_t GetGameIndex() const = 0;
	virtual void SetCallbackFlags(uint16_t flags) = 0;
	virtual uint16_t GetCallbackFlags() const = 0;

	virtual void Wake() = 0;
	virtual void Sleep() = 0;
	virtual void RecheckCollisionFilter() = 0;
	virtual void RecheckContactPoints() = 0;

	virtual void SetMass(float mass) = 0;
	virtual float GetMass() const = 0;
	virtual float GetInvMass() const = 0;
	virtual Vector GetInertia() const = 0;
	virtual Vector GetInvInertia() const = 0;
	virtual void SetInertia(const Vector& inertia) = 0;
	virtual void SetDamping(const float* speed, const float* rot) = 0;
	virtual void GetDamping(float* speed, float* rot) const = 0;
	virtual int GetMaterialIndex() const = 0;
	virtual void SetMaterialIndex(int materialIndex) = 0;
	virtual unsigned int GetContents() const = 0;
	virtual void SetContents(unsigned int contents) = 0;
	virtual float GetSphereRadius() const = 0;
	// The drag the object meets moving along a unit direction, and turning about an axis.
	virtual float CalculateLinearDrag(const Vector& unitDirection) const = 0;
	virtual float CalculateAngularDrag(const Vector& axis) const = 0;
	virtual const PhysicsShape* GetCollide() const = 0;
	virtual const char* GetName() const = 0;

	virtual void SetPosition(const Vector& worldPosition, const QAngle& angles, bool isTeleport) = 0;
	virtual void SetPositionMatrix(const Matrix3x4& matrix, bool isTeleport) = 0;
	virtual void GetPosition(Vector* worldPosition, QAngle* angles) const = 0;
	virtual void GetPositionMatrix(Matrix3x4* positionMatrix) const = 0;
	// Angular velocity is in degrees per second about the world axes.
	virtual void SetVelocity(const Vector* velocity, const Vector* angularVelocity) = 0;
	virtual void AddVelocity(const Vector* velocity, const Vector* angularVelocity) = 0;
	virtual void GetVelocity(Vector* velocity, Vector* angularVelocity) const = 0;
	virtual void GetVelocityAtPoint(const Vector& worldPosition, Vector* velocity) const = 0;
	// The velocity the last step actually moved the object with.
	virtual void GetImplicitVelocity(Vector* velocity, Vector* angularVelocity) const = 0;

	virtual void LocalToWorld(Vector* worldPosition, const Vector& localPosition) const = 0;
	virtual void WorldToLocal(Vector* localPosition, const Vector& worldPosition) const = 0;
	virtual void LocalToWorldVector(Vector* worldVector, const Vector& localVector) const = 0;
	virtual void WorldToLocalVector(Vector* localVector, const Vector& worldVector) const = 0;

	// Impulses: a change of momentum, applied at once.
	virtual void ApplyForceCenter(const Vector& forceVector) = 0;
	virtual void ApplyForceOffset(const Vector& forceVector, const Vector& worldPosition) = 0;
	virtual void ApplyTorqueCenter(const Vector& torque) = 0;

	// A shadow follows a target the game sets instead of falling under gravity.
	virtual void SetShadow(float maxSpeed, float maxAngularSpeed, bool allowPhysicsMovement,
						   bool allowPhysicsRotation) = 0;
	virtual void UpdateShadow(const Vector& targetPosition, const QAngle& targetAngles, bool tempDisableGravity,
							  float timeOffset) = 0;
	// Non-zero, with the shadow's target, for an object that has a shadow.
	virtual int GetShadowPosition(Vector* position, QAngle* angles) const = 0;
	// The speed the shadow's controller drives the object at toward its target now; 0 without a shadow.
	virtual float GetShadowDrivingSpeed() const = 0;
	// A shadow whose owner stepped up (a stair, a kerb) is lifted by that height at once.
	virtual void StepUpShadow(float height) = 0;
	// The object is no shadow any more: gravity and collisions move it again.
	virtual void RemoveShadowController() = 0;
	// A shadow that falls farther behind its target than this is placed on the target at once instead of
	// chasing it; 0 (the start) lets it always chase.
	virtual void SetShadowCatchUpDistance(float distance) = 0;
	// A shadow under physical control reaches its target by velocities the simulation
	// answers for (pushed back by what it meets), not by being placed there.
	virtual void SetShadowPhysicallyControlled(bool physical) = 0;
	virtual bool IsShadowPhysicallyControlled() const = 0;
	// One step of steering toward a target, for a motion controller's callback:
	// the object's velocities are set so that it arrives in the time left (never
	// faster than the limits allow, and gravity's pull this step made up for);
	// answers the time left after this step of dt seconds.
	virtual float SteerShadow(const physshadowsteer_t& params, float secondsToArrival, float dt) = 0;

	// The first current contact: its point and the other object. False without one.
	virtual bool GetContactPoint(Vector* contactPoint, IPhysicsObject** contactObject) const = 0;
	virtual IPhysicsContactWalk* CreateFrictionSnapshot() = 0;
	virtual void DestroyFrictionSnapshot(IPhysicsContactWalk* snapshot) = 0;

	virtual void OutputDebugInfo() const = 0;

protected:
	~IPhysicsObject() = default;
};

class IPhysicsConstraint
{
public:
	virtual void Activate() = 0;
	virtual void Deactivate() = 0;
	virtual bool IsActive() const = 0;
	virtual void SetGameData(void* gameData) = 0;
	virtual void* GetGameData() const = 0;
	// Null once the object has been destroyed.
	virtual IPhysicsObject* GetReferenceObject() const = 0;
	virtual IPhysicsObject* GetAttachedObject() const = 0;
	virtual void SetLinearMotor(float speed, float maxLinearImpulse) = 0;
	virtual void SetAngularMotor(float rotSpeed, float maxAngularImpulse) = 0;

protected:
	~IPhysicsConstraint() = default;
};

class IPhysicsSpring
{
public:
	virtual void GetEndpoints(Vector* start, Vector* end) const = 0;
	virtual void SetSpringConstant(float constant) = 0;
	virtual void SetSpringDamping(float damping) = 0;
	virtual void SetSpringLength(float length) = 0;
	virtual IPhysicsObject* GetStartObject() const = 0;
	virtual IPhysicsObject* GetEndObject() const = 0;

protected:
	~IPhysicsSpring() = default;
};

class IPhysicsConstraintGroup
{
public:
	virtual void Activate() = 0;
	virtual bool IsActive() const = 0;
	virtual void GetErrorParams(constraint_groupparams_t* params) const = 0;
	virtual void SetErrorParams(const constraint_groupparams_t& params) = 0;
	// Set once the group's joints have been out of tolerance for its error ticks.
	virtual bool IsInErrorState() const = 0;
	virtual void ClearErrorState() = 0;

protected:
	~IPhysicsConstraintGroup() = default;
};

class IPhysicsMotionController
{
public:
	virtual void SetEventHandler(IMotionEvent* handler) = 0;
	// With checkIfAlreadyAttached an object already on the list is not added twice.
	virtual void AttachObject(IPhysicsObject* object, bool checkIfAlreadyAttached) = 0;
	virtual void DetachObject(IPhysicsObject* object) = 0;
	virtual int CountObjects() const = 0;
	virtual void GetObjects(IPhysicsObject** objectList) const = 0;
	virtual void ClearObjects() = 0;
	virtual void WakeObjects() = 0;
	virtual void SetPriority(int priority) = 0;

protected:
	~IPhysicsMotionController() = default;
};

// The game's say in where a player's shadow may go.
class IPhysicsPlayerControllerEvent
{
public:
	// Asked before the shadow of object is sent toward position; zero keeps it where it was going.
	virtual int ShouldMoveTo(IPhysicsObject* object, const Vector& position) = 0;

protected:
	~IPhysicsPlayerControllerEvent() = default;
};

// Drives a player's shadow object toward where the game's movement put the
// player, and tells the game where physics let it go.
class IPhysicsPlayerController
{
public:
	// The shadow goes toward position with velocity, arriving in seconds.
	virtual void Update(const Vector& position, const Vector& velocity, float secondsToArrival, bool onground,
						IPhysicsObject* ground) = 0;
	// The object the controller drives from now on.
	virtual void SetObject(IPhysicsObject* object) = 0;
	virtual IPhysicsObject* GetObject() = 0;
	// Where the shadow is; answers the physics steps taken since the last call.
	virtual int GetShadowPosition(Vector* position, QAngle* angles) = 0;
	virtual void GetShadowVelocity(Vector* velocity) = 0;
	// Lifts the shadow by height at once, and lets it leave the ground.
	virtual void StepUp(float height) = 0;
	virtual void Jump() = 0;
	// The shadow touches another object that physics moves.
	virtual bool IsInContact() = 0;
	// Objects heavier, or the player faster, than these are not pushed.
	virtual void SetPushMassLimit(float mass) = 0;
	virtual void SetPushSpeedLimit(float speed) = 0;
	virtual float GetPushMassLimit() = 0;
	virtual float GetPushSpeedLimit() = 0;
	// Null removes the handler.
	virtual void SetEventHandler(IPhysicsPlayerControllerEvent* handler) = 0;

protected:
	~IPhysicsPlayerController() = default;
};

class IPhysicsFluidController
{
public:
	virtual void SetGameData(void* gameData) = 0;
	virtual void* GetGameData() const = 0;
	virtual void GetSurfacePlane(Vector* normal, float* dist) const = 0;
	virtual float GetDensity() const = 0;
	virtual int GetContents() const = 0;
	virtual void WakeAllSleepingObjects() = 0;

protected:
	~IPhysicsFluidController() = default;
};

class IPhysicsEnvironment
{
public:
	// The engine factory, for the environment's own debug drawing.
	virtual void SetEngineFactory(InterfaceFactoryFn factory) = 0;

	virtual void SetGravity(const Vector& gravity) = 0;
	virtual void GetGravity(Vector* gravity) const = 0;
	virtual void SetAirDensity(float density) = 0;
	virtual float GetAirDensity() const = 0;
	virtual void SetSimulationTimestep(float timestep) = 0;
	virtual float GetSimulationTimestep() const = 0;
	virtual void Simulate(float deltaTime) = 0;
	virtual bool IsInSimulation() const = 0;
	virtual float GetSimulationTime() const = 0;
	virtual void ResetSimulationClock() = 0;

	// Awake objects that can move.
	virtual int GetActiveObjectCount() const = 0;
	virtual void GetActiveObjects(IPhysicsObject** outputObjectList) const = 0;

	virtual void SetCollisionSolver(IPhysicsCollisionSolver* solver) = 0;
	virtual void SetCollisionEventHandler(IPhysicsCollisionEvent* handler) = 0;
	virtual void SetObjectEventHandler(IPhysicsObjectEvent* handler) = 0;
	virtual void SetConstraintEventHandler(IPhysicsConstraintEvent* handler) = 0;

	// Deferred deletion: destroyed objects are only queued until CleanupDeleteList.
	// Quick deletion overrides it and frees at once.
	virtual void EnableDeleteQueue(bool enable) = 0;
	virtual void SetQuickDelete(bool quick) = 0;
	virtual void CleanupDeleteList() = 0;

	// Moving objects start asleep.
	virtual IPhysicsObject* CreatePolyObject(const PhysicsShape* collide, int materialIndex, const Vector& position,
											 const QAngle& angles, objectparams_t* params) = 0;
	virtual IPhysicsObject* CreatePolyObjectStatic(const PhysicsShape* collide, int materialIndex,
												   const Vector& position, const QAngle& angles,
												   objectparams_t* params) = 0;
	virtual IPhysicsObject* CreateSphereObject(float radius, int materialIndex, const Vector& position,
											   const QAngle& angles, objectparams_t* params, bool isStatic) = 0;
	virtual void DestroyObject(IPhysicsObject* object) = 0;

	virtual IPhysicsConstraint* CreateRagdollConstraint(IPhysicsObject* reference, IPhysicsObject* attached,
														IPhysicsConstraintGroup* group,
														const constraint_ragdollparams_t& params) = 0;
	virtual IPhysicsConstraint* CreateHingeConstraint(IPhysicsObject* reference, IPhysicsObject* attached,
													  IPhysicsConstraintGroup* group,
													  const constraint_hingeparams_t& params) = 0;
	virtual IPhysicsConstraint* CreateFixedConstraint(IPhysicsObject* reference, IPhysicsObject* attached,
													  IPhysicsConstraintGroup* group,
													  const constraint_fixedparams_t& params) = 0;
	virtual IPhysicsConstraint* CreateSlidingConstraint(IPhysicsObject* reference, IPhysicsObject* attached,
														IPhysicsConstraintGroup* group,
														const constraint_slidingparams_t& params) = 0;
	virtual IPhysicsConstraint* CreateBallsocketConstraint(IPhysicsObject* reference, IPhysicsObject* attached,
														   IPhysicsConstraintGroup* group,
														   const constraint_ballsocketparams_t& params) = 0;
	virtual IPhysicsConstraint* CreatePulleyConstraint(IPhysicsObject* reference, IPhysicsObject* attached,
													   IPhysicsConstraintGroup* group,
													   const constraint_pulleyparams_t& params) = 0;
	virtual IPhysicsConstraint* CreateLengthConstraint(IPhysicsObject* reference, IPhysicsObject* attached,
													   IPhysicsConstraintGroup* group,
													   const constraint_lengthparams_t& params) = 0;
	virtual void DestroyConstraint(IPhysicsConstraint* constraint) = 0;
	virtual IPhysicsConstraintGroup* CreateConstraintGroup(const constraint_groupparams_t& params) = 0;
	// A null start or end object holds that end at its point in the world.
	virtual IPhysicsSpring* CreateSpring(IPhysicsObject* start, IPhysicsObject* end, const springparams_t& params) = 0;
	virtual void DestroySpring(IPhysicsSpring* spring) = 0;
	virtual void DestroyConstraintGroup(IPhysicsConstraintGroup* group) = 0;

	virtual IPhysicsMotionController* CreateMotionController(IMotionEvent* handler) = 0;
	virtual void DestroyMotionController(IPhysicsMotionController* controller) = 0;
	virtual IPhysicsFluidController* CreateFluidController(IPhysicsObject* fluidObject, fluidparams_t* params) = 0;
	virtual void DestroyFluidController(IPhysicsFluidController* controller) = 0;

	// One item's state into the stream; false when the engine does not save that kind.
	virtual bool Save(const physsaveparams_t& params) = 0;
	// The token by which the save in progress names an item (an object, joint, group,
	// spring or controller), as the records the engine writes name it; 0 for none. A
	// token is only ever compared: restored items that named the old one get the new.
	virtual uint64_t GetSaveToken(const void* item) = 0;
	virtual void PreRestore(const physprerestoreparams_t& params) = 0;
	// Re-creates one item from the stream into *ppObject; false when it could not.
	virtual bool Restore(const physrestoreparams_t& params) = 0;
	virtual void PostRestore() = 0;

	// A controller for a player's shadow object.
	virtual IPhysicsPlayerController* CreatePlayerController(IPhysicsObject* object) = 0;
	virtual void DestroyPlayerController(IPhysicsPlayerController* controller) = 0;

	// A car on the body (the body must be this environment's); its wheels are made with it.
	virtual IPhysicsVehicleController* CreateVehicleController(IPhysicsObject* body, const vehicleparams_t& params,
															   unsigned int vehicleType, IPhysicsGameTrace* trace) = 0;
	// Destroys the controller with its wheels.
	virtual void DestroyVehicleController(IPhysicsVehicleController* controller) = 0;

protected:
	~IPhysicsEnvironment() = default;
};

// Unordered pairs of pointers (entities or physics objects).
class IPhysicsPairSet
{
public:
	virtual void AddObjectPair(void* object0, void* object1) = 0;
	virtual void RemoveObjectPair(void* object0, void* object1) = 0;
	virtual bool IsObjectPairInHash(void* object0, void* object1) const = 0;
	virtual void RemoveAllPairsForObject(void* object) = 0;
	virtual bool IsObjectInHash(void* object) const = 0;
	virtual int GetPairCountForObject(void* object) const = 0;
	// Up to maxCount partners of the object; answers how many were written.
	virtual int GetPairListForObject(void* object, int maxCount, void** partners) const = 0;

protected:
	~IPhysicsPairSet() = default;
};

// Which solids of one model collide with each other (solids are indexed from 0).
class IPhysicsCollisionSet
{
public:
	virtual void EnableCollisions(int index0, int index1) = 0;
	virtual void DisableCollisions(int index0, int index1) = 0;
	virtual bool ShouldCollide(int index0, int index1) const = 0;

protected:
	~IPhysicsCollisionSet() = default;
};

// ---------------------------------------------------------------------------
// The interfaces handed out by version string.

class IPhysics
{
public:
	virtual IPhysicsEnvironment* CreateEnvironment() = 0;
	virtual void DestroyEnvironment(IPhysicsEnvironment* environment) = 0;
	virtual IPhysicsPairSet* CreateObjectPairHash() = 0;
	virtual void DestroyObjectPairHash(IPhysicsPairSet* hash) = 0;
	virtual IPhysicsCollisionSet* FindOrCreateCollisionSet(unsigned int id, int maxElementCount) = 0;
	virtual IPhysicsCollisionSet* FindCollisionSet(unsigned int id) = 0;
	virtual void DestroyAllCollisionSets() = 0;

protected:
	~IPhysics() = default;
};

class IPhysicsShapes
{
public:
	virtual PhysicsShape* BBoxToCollide(const Vector& mins, const Vector& maxs) = 0;
	virtual void DestroyCollide(PhysicsShape* collide) = 0;
	// World bounds of the model placed at origin with angles.
	virtual void CollideGetAABB(Vector* mins, Vector* maxs, const PhysicsShape* collide, const Vector& origin,
								const QAngle& angles) = 0;
	virtual void CollideGetMassCenter(const PhysicsShape* collide, Vector* outMassCenter) = 0;
	virtual int CollideIndex(const PhysicsShape* collide) = 0;
	// The model's farthest point along direction, in world space.
	virtual Vector CollideGetExtent(const PhysicsShape* collide, const Vector& origin, const QAngle& angles,
									const Vector& direction) = 0;
	virtual void TraceBox(const Ray& ray, const PhysicsShape* collide, const Vector& origin, const QAngle& angles,
						  TraceResult* trace) = 0;
	// Sweeps one model (sweep, turned by sweepAngles) from start to end through another placed at
	// collideOrigin with collideAngles; start equal to end asks whether the first starts inside.
	virtual void TraceCollide(const Vector& start, const Vector& end, const PhysicsShape* sweep,
							  const QAngle& sweepAngles, const PhysicsShape* collide, const Vector& collideOrigin,
							  const QAngle& collideAngles, TraceResult* trace) = 0;
	// A parser over collision key text (the text must outlive it).
	virtual IPhysicsKeyParser* VPhysicsKeyParserCreate(const char* keyData) = 0;
	virtual void VPhysicsKeyParserDestroy(IPhysicsKeyParser* parser) = 0;

protected:
	~IPhysicsShapes() = default;
};

class IPhysicsSurfaceTable
{
public:
	// Adds or updates the surfaces of one surface-property script; answers how many it defined.
	virtual int ParseSurfaceData(const char* fileName, const char* textFile) = 0;
	virtual int SurfacePropCount() const = 0;
	// -1 when there is no such surface.
	virtual int GetSurfaceIndex(const char* surfacePropName) const = 0;
	virtual void GetPhysicsProperties(int surfaceDataIndex, float* density, float* thickness, float* friction,
									  float* elasticity) const = 0;
	// An index out of range answers the "default" surface.
	virtual surfacedata_t* GetSurfaceData(int surfaceDataIndex) = 0;
	virtual const char* GetString(unsigned short stringTableIndex) const = 0;
	virtual const char* GetPropName(int surfaceDataIndex) const = 0;
	// The world's material table: world material number -> surface index.
	virtual void SetWorldMaterialIndexTable(const int* mapArray, int mapSize) = 0;
	virtual void GetPhysicsParameters(int surfaceDataIndex, surfacephysicsparams_t* paramsOut) const = 0;

protected:
	~IPhysicsSurfaceTable() = default;
};
