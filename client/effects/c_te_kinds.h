/*
 * Gives one-shot visual effects two ways in. For a server event, the network code fills the fields
 * of a kind's shared object and PostDataUpdate then plays the effect from them; client code calls
 * a TempEnt routine with the same values as arguments. Some routines fill that shared object and
 * call its PostDataUpdate, while others do the work themselves and are called by PostDataUpdate,
 * so a change on one side can reach both. The fields of a shared object keep the last event's
 * values until something overwrites them. Kinds with common fields inherit them, as beams do from
 * C_TEBaseBeam and switched decals from C_TEDecalSwitched.
 */
#pragma once
// The kinds of temporary entity the server sends, each with its one shared
// instance that takes an event's fields and performs its effect in
// PostDataUpdate, and the local routines (TempEnt...) that perform the same
// effect when code on the client raises the event itself.
#include <cstdint>

#include "brodel1/math/vector.h"
#include "client/effects/c_te_particlesystem.h"

// Forward declarations are enough here because these three types appear only behind pointers and
// references.
class C_BaseEntity;
class ConVar;
class IRecipientFilter;

// Goes first in a kind's body. It turns the class name into the string that GetNetworkClassName
// returns, so C_TESmoke answers "C_TESmoke", and it leaves the access public, so the fields below
// it can be reached from outside. GetClientClass is only declared, so a kind that uses the macro
// needs a definition of it in a source file or the program won't link.
#define QV_TEMP_ENTITY_KIND(className)                                                                                 \
public:                                                                                                                \
	const char* GetNetworkClassName() override { return #className; }                                                  \
	ClientClass* GetClientClass() override;

class C_TEMetalSparks : public C_BaseTempEntity
{
	QV_TEMP_ENTITY_KIND(C_TEMetalSparks)
	void PostDataUpdate(DataUpdateKind updateType) override;
	Vector m_vecPos{0.0f, 0.0f, 0.0f};
	Vector m_vecDir{0.0f, 0.0f, 0.0f};
};

// Adds no fields: position and direction are those of C_TEMetalSparks, and only the effect played
// from them differs.
class C_TEArmorRicochet : public C_TEMetalSparks
{
	// Repeated although the parent has it; without it this kind would report the name and the
	// client class of C_TEMetalSparks.
	QV_TEMP_ENTITY_KIND(C_TEArmorRicochet)
	void PostDataUpdate(DataUpdateKind updateType) override;
};

// The fields every beam kind shares. The base kind is never sent itself: its
// events are objects of their own that do nothing.
class C_TEBaseBeam : public C_BaseTempEntity
{
	QV_TEMP_ENTITY_KIND(C_TEBaseBeam)
	int m_nModelIndex = 0;
	int m_nHaloIndex = 0;
	int m_nStartFrame = 0;
	int m_nFrameRate = 0;
	float m_fLife = 0.0f;
	float m_fWidth = 0.0f;
	float m_fEndWidth = 0.0f;
	// An int here and in most beam routines, but TempEntBeamFollow takes its fade length as a
	// float; storing that value in this field would drop the fraction.
	int m_nFadeLength = 0;
	float m_fAmplitude = 0.0f;
	int r = 0, g = 0, b = 0, a = 0;
	int m_nSpeed = 0;
	// Of the local beam routines, only TempEntBeamRing and TempEntBeamRingPoint have an argument
	// for flags.
	int m_nFlags = 0;
};

class C_TEBeamEntPoint : public C_TEBaseBeam
{
	QV_TEMP_ENTITY_KIND(C_TEBeamEntPoint)
	void PostDataUpdate(DataUpdateKind updateType) override;
	// Each end of this beam has both an entity number and a point, and TempEntBeamEntPoint takes
	// them in pairs: start entity, start point, end entity, end point.
	int m_nStartEntity = 0;
	int m_nEndEntity = 0;
	Vector m_vecStartPoint{0.0f, 0.0f, 0.0f};
	Vector m_vecEndPoint{0.0f, 0.0f, 0.0f};
};

class C_TEBeamEnts : public C_TEBaseBeam
{
	QV_TEMP_ENTITY_KIND(C_TEBeamEnts)
	void PostDataUpdate(DataUpdateKind updateType) override;
	int m_nStartEntity = 0;
	int m_nEndEntity = 0;
};

// Has the same fields as C_TEBeamEnts, and the two local routines have the same argument list too,
// so the compiler can't notice when one is used in place of the other.
class C_TEBeamLaser : public C_TEBaseBeam
{
	QV_TEMP_ENTITY_KIND(C_TEBeamLaser)
	void PostDataUpdate(DataUpdateKind updateType) override;
	int m_nStartEntity = 0;
	int m_nEndEntity = 0;
};

class C_TEBeamPoints : public C_TEBaseBeam
{
	QV_TEMP_ENTITY_KIND(C_TEBeamPoints)
	void PostDataUpdate(DataUpdateKind updateType) override;
	Vector m_vecStartPoint{0.0f, 0.0f, 0.0f};
	Vector m_vecEndPoint{0.0f, 0.0f, 0.0f};
};

class C_TEBeamRing : public C_TEBaseBeam
{
	QV_TEMP_ENTITY_KIND(C_TEBeamRing)
	void PostDataUpdate(DataUpdateKind updateType) override;
	int m_nStartEntity = 0;
	int m_nEndEntity = 0;
};

class C_TEBeamRingPoint : public C_TEBaseBeam
{
	QV_TEMP_ENTITY_KIND(C_TEBeamRingPoint)
	void PostDataUpdate(DataUpdateKind updateType) override;
	// The ring is described by a fixed centre and two radii instead of the two entity numbers that
	// C_TEBeamRing carries.
	Vector m_vecCenter{0.0f, 0.0f, 0.0f};
	float m_flStartRadius = 0.0f;
	float m_flEndRadius = 0.0f;
};

// A trail behind an entity; its fields go to the beam service unscaled.
class C_TEBeamFollow : public C_TEBaseBeam
{
	QV_TEMP_ENTITY_KIND(C_TEBeamFollow)
	void PostDataUpdate(DataUpdateKind updateType) override;
	int m_iEntIndex = 0;
};

// Size of the fixed array in C_TEBeamSpline, so valid point indexes run from 0 to 15.
constexpr int kMaxBeamSplinePoints = 16;

class C_TEBeamSpline : public C_BaseTempEntity
{
	QV_TEMP_ENTITY_KIND(C_TEBeamSpline)
	void PostDataUpdate(DataUpdateKind updateType) override;
	Vector m_vecPoints[kMaxBeamSplinePoints];
	// How many entries of m_vecPoints are in use. It is stored apart from the array, so code that
	// loops up to it must also stay within kMaxBeamSplinePoints.
	int m_nPoints = 0;
};

class C_TEBloodSprite : public C_BaseTempEntity
{
	QV_TEMP_ENTITY_KIND(C_TEBloodSprite)
	void PostDataUpdate(DataUpdateKind updateType) override;
	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	Vector m_vecDirection{0.0f, 0.0f, 0.0f};
	int r = 0, g = 0, b = 0, a = 0;
	// TempEntBloodSprite has no argument for this model or for the spray model below, so a caller
	// on the client can't choose either one.
	int m_nDropModel = 0;
	int m_nSprayModel = 0;
	int m_nSize = 0;
};

class C_TEBreakModel : public C_BaseTempEntity
{
	QV_TEMP_ENTITY_KIND(C_TEBreakModel)
	void PostDataUpdate(DataUpdateKind updateType) override;
	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	QAngle m_angRotation{0.0f, 0.0f, 0.0f};
	Vector m_vecSize{0.0f, 0.0f, 0.0f};
	Vector m_vecVelocity{0.0f, 0.0f, 0.0f};
	int m_nRandomization = 0;
	int m_nModelIndex = 0;
	int32_t m_nCount = 0;
	float m_fTime = 0.0f;
	int m_nFlags = 0;
};

// The kinds whose decals the engine's "r_decals" switches off find it once, as
// they are precached.
class C_TEDecalSwitched : public C_BaseTempEntity
{
public:
	// Must run before the first event of a switched kind. Until then m_pDecalSwitch is null, which
	// DecalsSwitchedOff reads as "not off", while the world decal treats a null switch as a reason
	// to draw nothing.
	void Precache() override;
	// Whether the switch was found and is off; a missing switch answers false.
	bool DecalsSwitchedOff() const;
	// Points at the engine's own variable, not at a copy of its value, so a change to r_decals
	// counts from the next event on without another lookup.
	ConVar* m_pDecalSwitch = nullptr;
};

class C_TEBSPDecal : public C_TEDecalSwitched
{
	QV_TEMP_ENTITY_KIND(C_TEBSPDecal)
	void PostDataUpdate(DataUpdateKind updateType) override;
	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	int m_nEntity = 0;
	int m_nIndex = 0;
};

class C_TEBubbles : public C_BaseTempEntity
{
	QV_TEMP_ENTITY_KIND(C_TEBubbles)
	void PostDataUpdate(DataUpdateKind updateType) override;
	Vector m_vecMins{0.0f, 0.0f, 0.0f};
	Vector m_vecMaxs{0.0f, 0.0f, 0.0f};
	float m_fHeight = 0.0f;
	int m_nModelIndex = 0;
	int m_nCount = 0;
	float m_fSpeed = 0.0f;
};

// Has the layout of C_TEBubbles except that m_flWaterZ stands where that kind has m_fHeight. The
// local routines match in the same way, so mixing them up still compiles.
class C_TEBubbleTrail : public C_BaseTempEntity
{
	QV_TEMP_ENTITY_KIND(C_TEBubbleTrail)
	void PostDataUpdate(DataUpdateKind updateType) override;
	Vector m_vecMins{0.0f, 0.0f, 0.0f};
	Vector m_vecMaxs{0.0f, 0.0f, 0.0f};
	float m_flWaterZ = 0.0f;
	int m_nModelIndex = 0;
	int m_nCount = 0;
	float m_fSpeed = 0.0f;
};

// Derives straight from C_BaseTempEntity, not from C_TEDecalSwitched, so unlike the BSP,
// footprint, player, projected and world decals it holds no pointer to the decal switch.
class C_TEDecal : public C_BaseTempEntity
{
	QV_TEMP_ENTITY_KIND(C_TEDecal)
	void PostDataUpdate(DataUpdateKind updateType) override;
	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	Vector m_vecStart{0.0f, 0.0f, 0.0f};
	int m_nEntity = 0;
	int m_nHitbox = 0;
	int m_nIndex = 0;
};

class C_TEDynamicLight : public C_BaseTempEntity
{
	QV_TEMP_ENTITY_KIND(C_TEDynamicLight)
	void PostDataUpdate(DataUpdateKind updateType) override;
	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	float m_fRadius = 0.0f;
	int r = 0, g = 0, b = 0, exponent = 0;
	float m_fTime = 0.0f;
	float m_fDecay = 0.0f;
};

class C_TEEnergySplash : public C_BaseTempEntity
{
	QV_TEMP_ENTITY_KIND(C_TEEnergySplash)
	void PostDataUpdate(DataUpdateKind updateType) override;
	Vector m_vecPos{0.0f, 0.0f, 0.0f};
	Vector m_vecDir{0.0f, 0.0f, 0.0f};
	bool m_bExplosive = false;
};

class C_TEFizz : public C_BaseTempEntity
{
	QV_TEMP_ENTITY_KIND(C_TEFizz)
	void PostDataUpdate(DataUpdateKind updateType) override;
	// The event names its entity by number, whereas TempEntFizz takes a pointer to the entity.
	int m_nEntity = 0;
	int m_nModelIndex = 0;
	int m_nDensity = 0;
	int m_nCurrent = 0;
};

class C_TEFootprintDecal : public C_TEDecalSwitched
{
	QV_TEMP_ENTITY_KIND(C_TEFootprintDecal)
	void PostDataUpdate(DataUpdateKind updateType) override;
	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	Vector m_vecDirection{0.0f, 0.0f, 0.0f};
	int m_nEntity = 0;
	int m_nIndex = 0;
	unsigned char m_chMaterialType = 'C';
};

class C_TEGlowSprite : public C_BaseTempEntity
{
	QV_TEMP_ENTITY_KIND(C_TEGlowSprite)
	void PostDataUpdate(DataUpdateKind updateType) override;
	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	int m_nModelIndex = 0;
	// Scale comes before life here, but TempEntGlowSprite takes life first and then scale. Both
	// are floats, so arguments passed in field order compile and end up swapped.
	float m_fScale = 0.0f;
	float m_fLife = 0.0f;
	int m_nBrightness = 0;
};

// Only received: the client does nothing with it.
class C_TEImpact : public C_BaseTempEntity
{
	QV_TEMP_ENTITY_KIND(C_TEImpact)
	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	Vector m_vecNormal{0.0f, 0.0f, 0.0f};
	int m_iType = -1;
	unsigned char m_ucFlags = 0;
};

class C_TEKillPlayerAttachments : public C_BaseTempEntity
{
	QV_TEMP_ENTITY_KIND(C_TEKillPlayerAttachments)
	void PostDataUpdate(DataUpdateKind updateType) override;
	int m_nPlayer = 0;
};

// --- the second half ---------------------------------------------------------------------------

class C_TEMuzzleFlash : public C_BaseTempEntity
{
	QV_TEMP_ENTITY_KIND(C_TEMuzzleFlash)
	void PostDataUpdate(DataUpdateKind updateType) override;
	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	QAngle m_vecAngles{0.0f, 0.0f, 0.0f};
	// Starts at 1, not 0 like the scales of the sprite and smoke kinds.
	float m_flScale = 1.0f;
	int m_nType = 0;
};

class C_TEPhysicsProp : public C_BaseTempEntity
{
	QV_TEMP_ENTITY_KIND(C_TEPhysicsProp)
	void PostDataUpdate(DataUpdateKind updateType) override;
	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	// Received as three separate floats named m_angRotation[0] to m_angRotation[2], at 0, 4 and 8
	// bytes from the start of the member. C_TEProjectedDecal receives its angles as one vector
	// instead, so the two tables are not interchangeable.
	QAngle m_angRotation{0.0f, 0.0f, 0.0f};
	Vector m_vecVelocity{0.0f, 0.0f, 0.0f};
	int m_nModelIndex = 0;
	// Passed on whole when the event comes from the server; TempEntPhysicsProp keeps only the low
	// eight bits of its flags argument.
	int m_nFlags = 0;
};

class C_TEPlayerDecal : public C_TEDecalSwitched
{
	QV_TEMP_ENTITY_KIND(C_TEPlayerDecal)
	void PostDataUpdate(DataUpdateKind updateType) override;
	// The player whose logo is drawn. It selects both the material decals/playerlogoNN and the
	// custom file that the logo's texture is made from.
	int m_nPlayer = 0;
	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	// The entity that receives the logo, which need not be the player. If the client has no entity
	// with this number, nothing is drawn.
	int m_nEntity = 0;
};

class C_TEProjectedDecal : public C_TEDecalSwitched
{
	QV_TEMP_ENTITY_KIND(C_TEProjectedDecal)
	void PostDataUpdate(DataUpdateKind updateType) override;
	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	QAngle m_angRotation{0.0f, 0.0f, 0.0f};
	// Length of the trace that starts at m_vecOrigin and follows the forward direction of
	// m_angRotation. The decal lands on the first thing met within this distance; if nothing is
	// met, there is no decal.
	float m_flDistance = 0.0f;
	int m_nIndex = 0;
};

class C_TEShowLine : public C_TEParticleSystem
{
	QV_TEMP_ENTITY_KIND(C_TEShowLine)
	void PostDataUpdate(DataUpdateKind updateType) override;
	// Only the far end is declared here, because the near end is the m_vecOrigin inherited from
	// C_TEParticleSystem.
	Vector m_vecEnd{0.0f, 0.0f, 0.0f};
};

class C_TESmoke : public C_BaseTempEntity
{
	QV_TEMP_ENTITY_KIND(C_TESmoke)
	void PostDataUpdate(DataUpdateKind updateType) override;
	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	int m_nModelIndex = 0;
	// Multiplied by ten before it reaches the effects interface, so 2.5 is drawn as 25.
	float m_fScale = 0.0f;
	int m_nFrameRate = 0;
};

class C_TESprite : public C_BaseTempEntity
{
	QV_TEMP_ENTITY_KIND(C_TESprite)
	void PostDataUpdate(DataUpdateKind updateType) override;
	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	int m_nModelIndex = 0;
	float m_fScale = 0.0f;
	// On a scale of 0 to 255, divided by 255 before use: 255 gives 1.0 and 51 gives 0.2.
	int m_nBrightness = 0;
};

class C_TESpriteSpray : public C_BaseTempEntity
{
	QV_TEMP_ENTITY_KIND(C_TESpriteSpray)
	void PostDataUpdate(DataUpdateKind updateType) override;
	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	Vector m_vecDirection{0.0f, 0.0f, 0.0f};
	int m_nModelIndex = 0;
	// Only a fifth of this reaches the spray, cut to a whole number: 103 becomes 20, and anything
	// from -4 to 4 becomes 0.
	int m_nSpeed = 0;
	// A fraction that is turned into a whole percentage before use, so 0.25 becomes 25.
	float m_fNoise = 0.0f;
	int m_nCount = 0;
};

class C_TEWorldDecal : public C_TEDecalSwitched
{
	QV_TEMP_ENTITY_KIND(C_TEWorldDecal)
	void PostDataUpdate(DataUpdateKind updateType) override;
	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	// No entity number goes with it, since this decal is put on the world, entity 0.
	int m_nIndex = 0;
};

// --- the kinds made of particles ----------------------------------------------------------------

class C_TEExplosion : public C_TEParticleSystem
{
	QV_TEMP_ENTITY_KIND(C_TEExplosion)
	void PostDataUpdate(DataUpdateKind updateType) override;
	// Two operations nothing here calls: the first does nothing, the second removes every particle.
	virtual void RenderParticles(void*) {}
	virtual void SimulateParticles(CParticleSimulateIterator* iterator);

	int m_nModelIndex = 0;
	float m_fScale = 0.0f;
	int m_nFrameRate = 0;
	int m_nFlags = 0;
	Vector m_vecNormal{0.0f, 0.0f, 0.0f};
	unsigned char m_chMaterialType = 'C';
	int m_nRadius = 0;
	int m_nMagnitude = 0;
};

// A single bit (64), to be combined with other flags by OR and tested by AND, not compared with
// the whole flags value.
constexpr int TE_EXPLFLAG_NOFIREBALL = 0x40;

class C_TEShatterSurface : public C_BaseTempEntity
{
	QV_TEMP_ENTITY_KIND(C_TEShatterSurface)
	void PostDataUpdate(DataUpdateKind updateType) override;
	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	QAngle m_vecAngles{0.0f, 0.0f, 0.0f};
	Vector m_vecForce{0.0f, 0.0f, 0.0f};
	Vector m_vecForcePos{0.0f, 0.0f, 0.0f};
	// The size fields and both colours start with usable values rather than zeros: a surface of 16
	// by 16, shards of 3, and 255 in every colour byte.
	float m_flWidth = 16.0f;
	float m_flHeight = 16.0f;
	float m_flShardSize = 3.0f;
	int m_nSurfaceType = 0;
	unsigned char m_uchFrontColor[3] = {255, 255, 255};
	unsigned char m_uchBackColor[3] = {255, 255, 255};
};

// Declares a direction but no position; like the other kinds built on C_TEParticleSystem, it uses
// the inherited m_vecOrigin for that.
class C_TEBloodStream : public C_TEParticleSystem
{
	QV_TEMP_ENTITY_KIND(C_TEBloodStream)
	void PostDataUpdate(DataUpdateKind updateType) override;
	Vector m_vecDirection{0.0f, 0.0f, 0.0f};
	int r = 0, g = 0, b = 0, a = 0;
	int m_nAmount = 0;
};

class C_TELargeFunnel : public C_TEParticleSystem
{
	QV_TEMP_ENTITY_KIND(C_TELargeFunnel)
	void PostDataUpdate(DataUpdateKind updateType) override;
	int m_nModelIndex = 0;
	int m_nReversed = 0;
};

class C_TEGaussExplosion : public C_TEParticleSystem
{
	QV_TEMP_ENTITY_KIND(C_TEGaussExplosion)
	void PostDataUpdate(DataUpdateKind updateType) override;
	int m_nType = 0;
	Vector m_vecDirection{0.0f, 0.0f, 0.0f};
};

// What a shattering surface made: its shard count and the slowest and fastest shard speed
// (before the jitter) its collision was set up with.
struct ShatterSummary
{
	int shards = 0;
	// Starts far above any expected speed so that the first shard's speed replaces it, just as
	// maxSpeed starts at 0 to be raised. With no shards the minimum stays at 1e10, above the
	// maximum, so check shards before using the two as a range.
	float minSpeed = 1e10f;
	float maxSpeed = 0.0f;
};
// Takes the surface by const reference, so it can be given a shared instance without altering the
// event's fields.
ShatterSummary ShatterSurfaceShards(const C_TEShatterSurface& surface);

// The shared instances.
C_TEBSPDecal& TEBSPDecal();
// These return references to the shared objects themselves, so a field written through one stays
// set until the next event or caller changes it. A kind without such a function, such as
// C_TESmoke, keeps its object private to its source file.
C_TEPlayerDecal& TEPlayerDecal();
C_TEWorldDecal& TEWorldDecal();
C_TEExplosion& TEExplosion();
C_TELargeFunnel& TELargeFunnel();

// --- local routines (the filter and delay first, as every temporary-entity operation) -------------

void TempEntMetalSparks(IRecipientFilter& filter, float delay, const Vector* pos, const Vector* dir);
void TempEntArmorRicochet(IRecipientFilter& filter, float delay, const Vector* pos, const Vector* dir);
void TempEntEnergySplash(IRecipientFilter& filter, float delay, const Vector* pos, const Vector* dir, bool explosive);
void TempEntBeamEntPoint(IRecipientFilter& filter, float delay, int startEntity, const Vector* start, int endEntity,
						 const Vector* end, int modelIndex, int haloIndex, int startFrame, int frameRate, float life,
						 float width, float endWidth, int fadeLength, float amplitude, int r, int g, int b, int a,
						 int speed);
void TempEntBeamEnts(IRecipientFilter& filter, float delay, int startEntity, int endEntity, int modelIndex,
					 int haloIndex, int startFrame, int frameRate, float life, float width, float endWidth,
					 int fadeLength, float amplitude, int r, int g, int b, int a, int speed);
void TempEntBeamLaser(IRecipientFilter& filter, float delay, int startEntity, int endEntity, int modelIndex,
					  int haloIndex, int startFrame, int frameRate, float life, float width, float endWidth,
					  int fadeLength, float amplitude, int r, int g, int b, int a, int speed);
void TempEntBeamPoints(IRecipientFilter& filter, float delay, const Vector* start, const Vector* end, int modelIndex,
					   int haloIndex, int startFrame, int frameRate, float life, float width, float endWidth,
					   int fadeLength, float amplitude, int r, int g, int b, int a, int speed);
// Takes a spread where the other entity beams take an end width, and has no fade length. The
// ring-point routine below does the same.
void TempEntBeamRing(IRecipientFilter& filter, float delay, int startEntity, int endEntity, int modelIndex,
					 int haloIndex, int startFrame, int frameRate, float life, float width, float spread,
					 float amplitude, int r, int g, int b, int a, int speed, int flags);
// The centre is a reference and so must exist, while the beam routines that take start and end
// points accept pointers.
void TempEntBeamRingPoint(IRecipientFilter& filter, float delay, const Vector& center, float startRadius,
						  float endRadius, int modelIndex, int haloIndex, int startFrame, int frameRate, float life,
						  float width, float spread, float amplitude, int r, int g, int b, int a, int speed,
						  int flags);
void TempEntBeamFollow(IRecipientFilter& filter, float delay, int entity, int modelIndex, int haloIndex, float life,
					   float width, float endWidth, float fadeLength, float r, float g, float b, float a);
// The list is a bare pointer without a length of its own, so points must not be larger than the
// number of vectors behind it.
void TempEntBeamSpline(IRecipientFilter& filter, float delay, int points, const Vector* pointList);
void TempEntBloodSprite(IRecipientFilter& filter, float delay, const Vector* origin, const Vector* direction, int r,
						int g, int b, int a, int size);
void TempEntBreakModel(IRecipientFilter& filter, float delay, const Vector& position, const QAngle& angles,
					   const Vector& size, const Vector& velocity, int modelIndex, int randomization, int count,
					   float time, int flags);
void TempEntBSPDecal(IRecipientFilter& filter, float delay, const Vector* position, int entity, int decalIndex);
void TempEntBubbles(IRecipientFilter& filter, float delay, const Vector* mins, const Vector* maxs, float height,
					int modelIndex, int count, float speed);
void TempEntBubbleTrail(IRecipientFilter& filter, float delay, const Vector* mins, const Vector* maxs, float waterZ,
						int modelIndex, int count, float speed);
void TempEntDecal(IRecipientFilter& filter, float delay, const Vector* position, const Vector* start, int entity,
				  int hitbox, int decalIndex);
void TempEntDynamicLight(IRecipientFilter& filter, float delay, const Vector* origin, int r, int g, int b,
						 int exponent, float radius, float time, float decay);
void TempEntFizz(IRecipientFilter& filter, float delay, const C_BaseEntity* entity, int modelIndex, int density,
				 int current);
void TempEntFootprintDecal(IRecipientFilter& filter, float delay, const Vector* origin, const Vector* direction,
						   int entity, int decalIndex, unsigned char materialType);
void TempEntGlowSprite(IRecipientFilter& filter, float delay, const Vector* position, int modelIndex, float life,
					   float scale, int brightness);
void TempEntKillPlayerAttachments(IRecipientFilter& filter, float delay, int player);

// From here to TempEntWorldDecal the filter and the delay are ignored: the effect is played at
// once on this client, whoever the filter names. In the same group a null position or direction
// pointer stands for the zero vector, except for the direction of TempEntSparks, which is passed
// on as it is.
void TempEntMuzzleFlash(IRecipientFilter& filter, float delay, const Vector& origin, const QAngle& angles,
						float scale, int type);
void TempEntPhysicsProp(IRecipientFilter& filter, float delay, int modelIndex, const Vector& origin,
						const QAngle& angles, const Vector& velocity, int flags);
// Doesn't look at the decal switch, and neither does TempEntProjectDecal. The test is made in
// PostDataUpdate, so it covers events from the server but not direct calls.
void TempEntPlayerDecal(IRecipientFilter& filter, float delay, const Vector* origin, int player, int entity);
void TempEntProjectDecal(IRecipientFilter& filter, float delay, const Vector* origin, const QAngle* angles,
						 float distance, int decalIndex);
void TempEntShowLine(IRecipientFilter& filter, float delay, const Vector* start, const Vector* end);
void TempEntSmoke(IRecipientFilter& filter, float delay, const Vector* origin, int modelIndex, float scale,
				  int frameRate);
// Has no kind of its own in this header; it goes straight to the effects interface.
void TempEntSparks(IRecipientFilter& filter, float delay, const Vector* origin, int magnitude, int trailLength,
				   const Vector* direction);
void TempEntSprite(IRecipientFilter& filter, float delay, const Vector* origin, int modelIndex, float scale,
				   int brightness);
void TempEntSpriteSpray(IRecipientFilter& filter, float delay, const Vector* origin, const Vector* direction,
						int modelIndex, int speed, float noise, int count);
void TempEntWorldDecal(IRecipientFilter& filter, float delay, const Vector* origin, int decalIndex);

void TempEntExplosion(IRecipientFilter& filter, float delay, const Vector* position, int modelIndex, float scale,
					  int frameRate, int flags, int radius, int magnitude, const Vector* normal,
					  unsigned char materialType);
// The last six arguments are the front colour followed by the back colour, one byte per channel,
// and correspond to the two three-byte arrays in C_TEShatterSurface.
void TempEntShatterSurface(IRecipientFilter& filter, float delay, const Vector* origin, const QAngle* angles,
						   const Vector* force, const Vector* forcePos, float width, float height, float shardSize,
						   int surfaceType, unsigned char frontR, unsigned char frontG, unsigned char frontB,
						   unsigned char backR, unsigned char backG, unsigned char backB);
void TempEntBloodStream(IRecipientFilter& filter, float delay, const Vector* origin, const Vector* direction, int r,
						int g, int b, int a, int amount);
void TempEntLargeFunnel(IRecipientFilter& filter, float delay, const Vector* position, int modelIndex, int reversed);
void TempEntGaussExplosion(IRecipientFilter& filter, float delay, const Vector& position, const Vector& direction,
						   int type);

// The energy weapon's impact: bouncing electric sparks; the type changes nothing.
void FX_GaussExplosion(const Vector& position, const Vector& direction, int type);

// Pushes the client's ragdolls within radius of origin away from it, each as
// far as the magnitude left at its distance; nothing (false) when either is 0.
bool PushRagdollsNear(const Vector& origin, int radius, int magnitude);
