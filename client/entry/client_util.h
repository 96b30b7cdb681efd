#pragma once
// Small services used across the client.
#include <cstdint>

#include "brodel1/containers/utlvector.h"
#include "brodel1/math/vector.h"

class VMatrix;
struct Matrix3x4;

struct color32;

// Asks the engine for the screen size and keeps it.
void CacheScreenSize();
int ScreenWidth();
int ScreenHeight();

class C_BaseEntity;
class IMaterialSystem;

// AnglesToMatrix and AnglesToMatrixWithPosition, the same matrices: angles of three +0 (most
// placements) take the matrix those angles gave once, instead of their sines and products again.
void PlacementAnglesToMatrix(const QAngle& angles, Matrix3x4& m);
void PlacementAnglesToMatrixWithPosition(const QAngle& angles, const Vector& origin, Matrix3x4& m);
// AnglesToVectors, the same axes (any of the three may be null), +0 angles as above.
void PlacementAnglesToVectors(const QAngle& angles, Vector* forward, Vector* right, Vector* up);
// QuaternionToMatrixWithPosition, the same matrix: a bone at rest, (+0, +0, +0, 1) by its bits (most
// bones of models that do not animate), takes the rotation that quaternion gave once.
void BoneToParentMatrix(const Quaternion& q, const Vector& position, Matrix3x4& m);
// Each angle above 180 loses 360, below -180 gains 360, once.
QAngle FoldAnglesOnce(const QAngle& angles);
// The spherical blend of two orientations.
void InterpolateAnglesSlerp(const QAngle& a, const QAngle& b, float fraction, QAngle& out);
// Copies at most length - 1 characters: a leading '#' and every '%' become '*', every '&' doubles.
void UTIL_MakeSafeDisplayString(const char* text, char* out, int length);

// How opaque an entity at distanceSquared from the view is, fading out between
// the two distances (255 nearer, 0 farther). A negative near distance is the far
// one less 400, but not below 0.
int DistanceFadeAlpha(float minDistance, float maxDistance, float distanceSquared);
struct client_textmessage_t;
// The sum of the drawing surface's widths of the text's characters in the font; 0 without a surface.
int UTIL_TextWidth(int32_t font, const char16_t* text);
// The engine's text message of that name, null when it has none.
const client_textmessage_t* GetEngineTextMessage(const char* name);
// The local player's field of view over its default one (1 without a local player): distances
// seen through a zoom count as that much shorter.
float LocalFovDistanceFactor();
// The local player's observer mode, the entity index of the one it observes (0 for none) and its
// team; each 0 without a local player.
int GetLocalPlayerObserverMode();
int GetLocalPlayerObserverTargetIndex();
int GetLocalPlayerTeam();
// The entity's fade: 255 while "cl_leveloverview" is on, else the least of its distance fade
// (from its world-space centre to the main view, scaled by the zoom) and the engine's fades
// for its size on the screen and for the level.
int ComputeFadeAlpha(C_BaseEntity* entity, float minDistance, float maxDistance, float fadeScale);
// While it lives and "mat_stub" is on, the engine's stub material system takes the client's and the
// engine's draws and the real one stands in its stubbed state; at its end the real one comes back
// everywhere and refreshes (1, 1, 0). With "mat_stub" off, or no stub offered, it does nothing.
class MaterialStubScope
{
public:
	MaterialStubScope();
	~MaterialStubScope();
	MaterialStubScope(const MaterialStubScope&) = delete;
	MaterialStubScope& operator=(const MaterialStubScope&) = delete;

private:
	IMaterialSystem* m_pStubbed = nullptr;
};

// Each channel of 0..1 times 255, the fraction dropped; values are not clamped.
void ColorFloatsToBytes(color32& out, float r, float g, float b, float a);

// Where the main view is; the view renderer sets it each frame.
const Vector& MainViewOrigin();
void SetMainViewOrigin(const Vector& origin);
// The main view's axes, set with its angles.
const Vector& MainViewForward();
const Vector& MainViewRight();
const Vector& MainViewUp();
void SetMainViewAngles(const QAngle& angles);
const QAngle& MainViewAngles();
// World to view space: the rows right, up and back (the negated forward), each with its
// translation, then 0 0 0 1. The main view keeps its own, set with its origin and angles.
void BuildWorldToViewMatrix(const Vector& origin, const Vector& forward, const Vector& right, const Vector& up,
							VMatrix& out);

// The entities the partition finds in a sphere, at most 256, whose game flags
// share a bit with flagMask (0: any), handed out one by one.
class SphereEntityList
{
public:
	SphereEntityList(const Vector& centre, float radius, int flagMask, int partitionMask);
	int Count() const { return m_count; }
	// Null past the last.
	C_BaseEntity* Next() { return m_next < m_count ? m_entities[m_next++] : nullptr; }

private:
	static constexpr int kMaxEntities = 256;
	C_BaseEntity* m_entities[kMaxEntities];
	int m_count = 0;
	int m_next = 0;
};

// Client entity classes made from map text or by name on the client alone.
typedef C_BaseEntity* (*DISPATCHFUNCTION)();

class IClassMap
{
public:
	virtual void Add(const char* mapName, const char* className, int size, DISPATCHFUNCTION factory = nullptr) = 0;
	virtual const char* Lookup(const char* className) = 0;
	virtual C_BaseEntity* CreateEntity(const char* mapName) = 0;
	virtual int GetClassSize(const char* mapName) = 0;

protected:
	~IClassMap() = default;
};

class CClassMap final : public IClassMap
{
public:
	// A client class mapped to another map class name is mapped again.
	void Add(const char* mapName, const char* className, int size, DISPATCHFUNCTION factory = nullptr) override;
	// The map class name of a client class (names without regard to case), or null.
	const char* Lookup(const char* className) override;
	// The first record whose map class name matches exactly and that has a factory; null otherwise.
	C_BaseEntity* CreateEntity(const char* mapName) override;
	int GetClassSize(const char* mapName) override;

private:
	struct Entry
	{
		char className[128];
		char mapName[128];
		DISPATCHFUNCTION factory;
		int size;
	};
	CUtlVector<Entry> m_ClassDict;
};

CClassMap& GetClassMap();

// Registers a client-only entity class under the map class name that makes it.
#define QV_ENTITY_FACTORY(mapClassName, DLLClassName)                                                                  \
	static C_BaseEntity* C##DLLClassName##Factory() { return new DLLClassName; }                                       \
	static const bool g_##mapClassName##_Registered =                                                                  \
		(GetClassMap().Add(#mapClassName, #DLLClassName, static_cast<int>(sizeof(DLLClassName)),                       \
						   C##DLLClassName##Factory),                                                                  \
		 true)

// Makes an entity of the map class, runs its precache and releases it; warns when none can be made.
void UTIL_PrecacheOther(const char* className);


// A random integer in low..high that the server draws alike for the same command: the
// engine's stream reseeded from the predicted command's seed, the extra seed and the name.
int SeededRandomInt(const char* name, int low, int high, int extraSeed = 0);
