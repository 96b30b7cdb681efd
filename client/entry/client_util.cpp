/*
 * Gives the client code its common helpers: screen size, display text, the main view, distance
 * fades, placement matrices, sphere queries and the map of client classes. The main view's origin,
 * axes and angles are state shared within the file; its two setters change them and rebuild the
 * view matrix, and ComputeFadeAlpha measures from the stored origin, so the view has to be set
 * before fades are asked for. Engine interfaces are global pointers tested for null before use, in
 * which case a neutral answer such as 0, null or the plain distance fade comes back.
 */
#include "client/entry/client_util.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "brodel1/math/vmatrix.h"
#include "client/entry/c_baseentity.h"
#include "shared/entity/entity_consts.h"
#include "client/entry/engine_interfaces.h"
#include "client/panex/toolkit.h"
#include "client/player/c_baseplayer.h"
#include "platform/engine/panex/isurface.h"
#include "client/view/cliententitylist.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/material_system.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/spatial_partition.h"
#include "platform/quenlib/random.h"
#include "shared/gameplay/shared_random.h"

namespace
{
int g_screenWide = 0;
int g_screenTall = 0;
} // namespace

// ScreenWidth and ScreenHeight answer from this cache alone: 0 until the first call with an
// engine, and the old size until the next call after a change.
void CacheScreenSize()
{
	if (engine)
		engine->GetScreenSize(g_screenWide, g_screenTall);
}

int ScreenWidth() { return g_screenWide; }
int ScreenHeight() { return g_screenTall; }

// --- angles and text -------------------------------------------------------------------

QAngle FoldAnglesOnce(const QAngle& angles)
{
	QAngle out = angles;
	for (int i = 0; i < 3; ++i)
	{
		// At most one turn is added or removed, so 800 becomes 440. Exactly 180 and -180 stay as
		// they are.
		if (out[i] > 180.0f)
			out[i] -= 360.0f;
		else if (out[i] < -180.0f)
			out[i] += 360.0f;
	}
	return out;
}

void InterpolateAnglesSlerp(const QAngle& a, const QAngle& b, float fraction, QAngle& out)
{
	// The blend is made on quaternions, so the three angles turn together as one rotation. The
	// output is written last and may be the same object as a or b.
	Quaternion qa, qb, q;
	AnglesToQuaternion(a, qa);
	AnglesToQuaternion(b, qb);
	QuaternionSlerp(qa, qb, fraction, q);
	QuaternionToAngles(q, out);
}

void UTIL_MakeSafeDisplayString(const char* text, char* out, int length)
{
	if (!out || length <= 0)
		return;
	int written = 0;
	// length counts the end mark, so the loop stops one short of it. A '&' that takes the last
	// free place stays single: "abc&" with length 5 gives "abc&". Null text gives an empty string.
	for (int i = 0; text && text[i] && written < length - 1; ++i)
	{
		const char c = text[i];
		if ((c == '#' && i == 0) || c == '%')
			out[written++] = '*';
		else if (c == '&')
		{
			out[written++] = '&';
			if (written < length - 1)
				out[written++] = '&';
		}
		else
			out[written++] = c;
	}
	out[written] = 0;
}

int UTIL_TextWidth(int32_t font, const char16_t* text)
{
	panex::ISurface* surface = panex::GetSurface();
	int width = 0;
	// Widths are summed one 16-bit unit at a time; without a surface or a text the width is 0.
	for (int i = 0; surface && text && text[i]; ++i)
		width += surface->GetCharacterWidth(font, text[i]);
	return width;
}

const client_textmessage_t* GetEngineTextMessage(const char* name)
{
	return engine && name ? engine->TextMessageGet(name) : nullptr;
}

namespace
{
ConVar mat_stub("mat_stub", "0", 0);
} // namespace

// --- the material system's stub -----------------------------------------------------------

MaterialStubScope::MaterialStubScope()
{
	if (!mat_stub.GetInt() || !materials || !g_pMaterialSystemStub)
		return;
	// The stub takes the draws; what it is asked about, the real one answers.
	m_pStubbed = materials;
	// The real system must be remembered and handed to the stub before the global is replaced,
	// since the stub passes questions on to it and the destructor puts it back.
	g_pMaterialSystemStub->SetRealMaterialSystem(m_pStubbed);
	m_pStubbed->SetInStubMode(true);
	materials = g_pMaterialSystemStub;
	if (engine)
		engine->Mat_Stub(materials);
}

MaterialStubScope::~MaterialStubScope()
{
	// The saved pointer decides, not mat_stub, so changing the variable while the scope is alive
	// can't leave the stub in place.
	if (!m_pStubbed)
		return;
	// The global and the engine go back to the real system first; only then does it leave stub
	// mode and refresh.
	materials = m_pStubbed;
	if (engine)
		engine->Mat_Stub(materials);
	m_pStubbed->SetInStubMode(false);
	m_pStubbed->Refresh(true, true, false);
}

// --- fading ------------------------------------------------------------------------------

namespace
{
// The starting axes are those of unturned angles: forward along +x, right along -y, up along +z.
Vector g_MainViewOrigin;
Vector g_MainViewForward(1.0f, 0.0f, 0.0f);
Vector g_MainViewRight(0.0f, -1.0f, 0.0f);
Vector g_MainViewUp(0.0f, 0.0f, 1.0f);
QAngle g_MainViewAngles;
VMatrix g_MainWorldToView;
ConVar cl_leveloverview("cl_leveloverview", "0", 0x4000);
} // namespace

const Vector& MainViewOrigin() { return g_MainViewOrigin; }

void ColorFloatsToBytes(color32& out, float r, float g, float b, float a)
{
	// Fractions are cut, not rounded: 0.5 gives 127. Nothing is clamped, so the inputs must lie in
	// 0 to 1; 1.5 would give 382, which wraps to 126 in a byte.
	out.r = static_cast<uint8_t>(static_cast<int>(r * 255.0f));
	out.g = static_cast<uint8_t>(static_cast<int>(g * 255.0f));
	out.b = static_cast<uint8_t>(static_cast<int>(b * 255.0f));
	out.a = static_cast<uint8_t>(static_cast<int>(a * 255.0f));
}
void BuildWorldToViewMatrix(const Vector& origin, const Vector& forward, const Vector& right, const Vector& up,
							VMatrix& out)
{
	// The rows are right, up and reversed forward, each with the origin's offset in its last
	// column. Points ahead therefore get a negative z: seen from (10, 0, 0) looking along +x, the
	// point (15, 0, 0) gets -15 + 10 = -5.
	out.Init(right.x, right.y, right.z, -DotProduct(right, origin), up.x, up.y, up.z, -DotProduct(up, origin),
			 -forward.x, -forward.y, -forward.z, DotProduct(forward, origin), 0.0f, 0.0f, 0.0f, 1.0f);
}

void SetMainViewOrigin(const Vector& origin)
{
	g_MainViewOrigin = origin;
	BuildWorldToViewMatrix(g_MainViewOrigin, g_MainViewForward, g_MainViewRight, g_MainViewUp, g_MainWorldToView);
}
const Vector& MainViewForward() { return g_MainViewForward; }
const Vector& MainViewRight() { return g_MainViewRight; }
const Vector& MainViewUp() { return g_MainViewUp; }
const QAngle& MainViewAngles() { return g_MainViewAngles; }

void SetMainViewAngles(const QAngle& angles)
{
	g_MainViewAngles = angles;
	// The axes must be renewed before the matrix, which is built from them and the origin already
	// stored.
	AnglesToVectors(angles, &g_MainViewForward, &g_MainViewRight, &g_MainViewUp);
	BuildWorldToViewMatrix(g_MainViewOrigin, g_MainViewForward, g_MainViewRight, g_MainViewUp, g_MainWorldToView);
}

int DistanceFadeAlpha(float minDistance, float maxDistance, float distanceSquared)
{
	if (minDistance <= 0.0f && maxDistance <= 0.0f)
		return 255;
	// The limits may come in either order; the smaller one is taken as near.
	float nearDistance = minDistance < maxDistance ? minDistance : maxDistance;
	const float farDistance = minDistance < maxDistance ? maxDistance : minDistance;
	// A negative near limit means 400 units before the far one, but not below 0: a far limit of
	// 1000 gives 600, one of 300 gives 0.
	if (nearDistance < 0.0f)
		nearDistance = farDistance - 400.0f > 0.0f ? farDistance - 400.0f : 0.0f;
	const float near2 = nearDistance * nearDistance, far2 = farDistance * farDistance;
	// These two returns also guard the division below: when near and far are equal, every distance
	// meets one of them and far2 - near2 is never used as 0.
	if (distanceSquared <= near2)
		return 255;
	if (distanceSquared >= far2)
		return 0;
	const float alpha = 255.0f * (far2 - distanceSquared) / (far2 - near2);
	return alpha < 0.0f ? 0 : (alpha > 255.0f ? 255 : static_cast<int>(alpha));
}

float LocalFovDistanceFactor()
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	// A ratio of 1 leaves distances unscaled when there is no local player.
	return player ? player->GetFOVRatio() : 1.0f;
}

int GetLocalPlayerObserverMode()
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	return player ? player->GetObserverMode() : 0;
}

int GetLocalPlayerObserverTargetIndex()
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	C_BaseEntity* target = player ? player->GetObserverTarget() : nullptr;
	// 0 is the answer both without a player and without a target.
	return target ? target->entindex() : 0;
}

int GetLocalPlayerTeam()
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	return player ? player->GetTeamNumber() : 0;
}

namespace
{
// All three bits patterns 0: +0 only (-0 turns the products' signs of zero).
bool IsUnturned(const QAngle& angles)
{
	// The bits are copied out and joined because a float comparison with 0 would also accept -0.
	uint32_t bits[3];
	std::memcpy(&bits[0], &angles.x, sizeof(float));
	std::memcpy(&bits[1], &angles.y, sizeof(float));
	std::memcpy(&bits[2], &angles.z, sizeof(float));
	return (bits[0] | bits[1] | bits[2]) == 0;
}

const Matrix3x4& UnturnedMatrix()
{
	// Built once, on first use, by the same function the full path calls, so the kept matrix has
	// exactly its bits.
	static const Matrix3x4 matrix = []
	{
		Matrix3x4 m;
		AnglesToMatrix(QAngle(0.0f, 0.0f, 0.0f), m);
		return m;
	}();
	return matrix;
}
} // namespace

void PlacementAnglesToMatrix(const QAngle& angles, Matrix3x4& m)
{
	if (!IsUnturned(angles))
	{
		AnglesToMatrix(angles, m);
		return;
	}
	m = UnturnedMatrix();
}

void PlacementAnglesToMatrixWithPosition(const QAngle& angles, const Vector& origin, Matrix3x4& m)
{
	if (!IsUnturned(angles))
	{
		AnglesToMatrixWithPosition(angles, origin, m);
		return;
	}
	m = UnturnedMatrix();
	// Column 3 holds the position; the kept matrix was built without one, so only this column
	// needs replacing.
	MatrixSetColumn(origin, 3, m);
}

void PlacementAnglesToVectors(const QAngle& angles, Vector* forward, Vector* right, Vector* up)
{
	if (!IsUnturned(angles))
	{
		AnglesToVectors(angles, forward, right, up);
		return;
	}
	struct Axes
	{
		Vector forward, right, up;
	};
	// All three axes are computed once, whatever the first caller asked for, because later callers
	// may want others.
	static const Axes unturned = []
	{
		Axes a;
		AnglesToVectors(QAngle(0.0f, 0.0f, 0.0f), &a.forward, &a.right, &a.up);
		return a;
	}();
	if (forward)
		*forward = unturned.forward;
	if (right)
		*right = unturned.right;
	if (up)
		*up = unturned.up;
}

void BoneToParentMatrix(const Quaternion& q, const Vector& position, Matrix3x4& m)
{
	static const Quaternion kRest(0.0f, 0.0f, 0.0f, 1.0f);
	// An exact match of bits is needed. (0, 0, 0, -1) is the same rotation but takes the full
	// path, as does any negative zero.
	if (std::memcmp(&q, &kRest, sizeof(Quaternion)) != 0)
	{
		QuaternionToMatrixWithPosition(q, position, m);
		return;
	}
	static const Matrix3x4 rest = []
	{
		Matrix3x4 r;
		QuaternionToMatrixWithPosition(kRest, Vector(0.0f, 0.0f, 0.0f), r);
		return r;
	}();
	// The copy is changed, never the kept matrix, which later bones share.
	m = rest;
	MatrixSetColumn(position, 3, m);
}

int ComputeFadeAlpha(C_BaseEntity* entity, float minDistance, float maxDistance, float fadeScale)
{
	if (cl_leveloverview.GetFloat() > 0.0f || !entity)
		return 255;
	const Vector delta = entity->WorldSpaceCenter() - MainViewOrigin();
	float distanceSquared = delta.x * delta.x + delta.y * delta.y + delta.z * delta.z;
	// A zoomed view sees as far as the narrower angle makes things look.
	const float factor = LocalFovDistanceFactor();
	// The distance is squared, so the factor is too: with a ratio of 0.5 a distance of 1000 counts
	// as 500, and 1000000 * 0.25 is 500 squared.
	distanceSquared *= factor * factor;
	int alpha = DistanceFadeAlpha(minDistance, maxDistance, distanceSquared);
	if (!modelrender)
		return alpha;
	// The engine's fades for the model's size on screen and the level's distances: a brush model
	// is measured from the middle of its box in the world, anything else from where it is drawn.
	Vector mins(0, 0, 0), maxs(0, 0, 0);
	entity->GetRenderBounds(mins, maxs);
	// Half the box's diagonal, the radius of a sphere around the whole box.
	const float radius = (maxs - mins).Length() * 0.5f;
	Vector centre = entity->GetRenderOrigin();
	if (modelinfo && entity->GetModel() && modelinfo->GetModelType(entity->GetModel()) == 1)
	{
		Vector worldMins, worldMaxs;
		entity->GetRenderBoundsWorldspace(worldMins, worldMaxs);
		centre = (worldMins + worldMaxs) * 0.5f;
	}
	const int screen = modelrender->ComputeViewScreenFade(centre, radius, fadeScale);
	// The strongest fade wins: with 200 by distance, 120 by screen size and 150 by level, the
	// result is 120.
	if (screen < alpha)
		alpha = screen;
	// The level's fade is left out only behind the menu. Without an engine pointer it still
	// applies.
	if (!(engine && engine->IsLevelMenuBackground()))
	{
		const int level = modelrender->ComputeLevelScreenFade(centre, radius, fadeScale);
		if (level < alpha)
			alpha = level;
	}
	return alpha;
}

// --- entities in a sphere ---------------------------------------------------------------------

namespace
{
// Gathers entities into the caller's array during a partition query. The array isn't owned and
// must have room for the given capacity.
class CFlaggedEntitiesEnum final : public IPartitionEnumerator
{
public:
	CFlaggedEntitiesEnum(C_BaseEntity** list, int capacity, int flagMask)
		: m_pList(list), m_listMax(capacity), m_flagMask(flagMask)
	{
	}
	IterationReply EnumElement(IHandleEntity* handleEntity) override
	{
		C_BaseEntity* entity =
			handleEntity ? g_EntityList.GetBaseEntityFromHandle(handleEntity->GetRefHandle()) : nullptr;
		if (!entity)
			return ITERATION_CONTINUE;
		// A mask of 0 takes every entity; otherwise one shared flag is enough.
		if (m_flagMask && !(entity->m_fFlags & m_flagMask))
			return ITERATION_CONTINUE;
		// Checked after the filters, so the walk stops only when one more match would not fit.
		// Matches beyond the capacity are left out without a report.
		if (m_count >= m_listMax)
			return ITERATION_STOP;
		m_pList[m_count++] = entity;
		return ITERATION_CONTINUE;
	}
	int Count() const { return m_count; }

private:
	C_BaseEntity** m_pList;
	int m_listMax;
	int m_flagMask;
	int m_count = 0;
};
} // namespace

SphereEntityList::SphereEntityList(const Vector& centre, float radius, int flagMask, int partitionMask)
{
	// The enumerator writes straight into m_entities. These are plain pointers, not handles, so
	// the list is good only while its entities live. Without a partition it is empty.
	CFlaggedEntitiesEnum enumerator(m_entities, kMaxEntities, flagMask);
	if (partition)
		partition->EnumerateElementsInSphere(partitionMask, centre, radius, false, &enumerator);
	m_count = enumerator.Count();
}

// --- the class map --------------------------------------------------------------------------

void CClassMap::Add(const char* mapName, const char* className, int size, DISPATCHFUNCTION factory)
{
	// The class name is the key, compared without case, so a class has at most one entry and the
	// search can end after removing it. Several classes may share a map name.
	for (int i = 0; i < m_ClassDict.Count(); ++i)
	{
		if (strcasecmp(m_ClassDict[i].className, className) != 0)
			continue;
		if (strcasecmp(m_ClassDict[i].mapName, mapName) == 0)
			return;
		m_ClassDict.Remove(i);
		break;
	}
	Entry entry;
	// Both names are copied into the entry and cut to its fields, so the caller's strings need not
	// outlive the call.
	snprintf(entry.className, sizeof(entry.className), "%s", className);
	snprintf(entry.mapName, sizeof(entry.mapName), "%s", mapName);
	entry.factory = factory;
	entry.size = size;
	m_ClassDict.AddToTail(entry);
}

const char* CClassMap::Lookup(const char* className)
{
	// The result points into this one copy. Later changes to the map don't touch it, but the next
	// successful Lookup overwrites it, so keep the text, not the pointer.
	static Entry copy;
	for (int i = 0; className && i < m_ClassDict.Count(); ++i)
	{
		if (strcasecmp(m_ClassDict[i].className, className) == 0)
		{
			copy = m_ClassDict[i];
			return copy.mapName;
		}
	}
	return nullptr;
}

C_BaseEntity* CClassMap::CreateEntity(const char* mapName)
{
	for (int i = 0; mapName && i < m_ClassDict.Count(); ++i)
	{
		// Entries without a factory are passed over, so a later one with the same map name can
		// still serve. Among several with factories the earliest added wins.
		if (m_ClassDict[i].factory && strcmp(m_ClassDict[i].mapName, mapName) == 0)
			return m_ClassDict[i].factory();
	}
	return nullptr;
}

int CClassMap::GetClassSize(const char* mapName)
{
	for (int i = 0; mapName && i < m_ClassDict.Count(); ++i)
	{
		if (strcmp(m_ClassDict[i].mapName, mapName) == 0)
			return m_ClassDict[i].size;
	}
	// -1 marks an unknown map name, so it can't be confused with a stored size of 0.
	return -1;
}

CClassMap& GetClassMap()
{
	// Made on first use, so it is ready even for callers that run during static initialisation.
	static CClassMap map;
	return map;
}

void UTIL_PrecacheOther(const char* className)
{
	// The entity exists only for its Precache call and must not be touched after Release.
	C_BaseEntity* entity = C_BaseEntity::CreateEntityByName(className);
	if (!entity)
	{
		Warning("NULL Ent in UTIL_PrecacheOther\n");
		return;
	}
	entity->Precache();
	entity->Release();
}

int SeededRandomInt(const char* name, int low, int high, int extraSeed)
{
	// Seeding before each draw makes the number repeatable: the same prediction seed, name,
	// extraSeed and range give the same result. Later RandomInt calls continue from this seed.
	RandomSeed(SharedRandomSeed(C_BaseEntity::GetPredictionRandomSeed(), name, extraSeed));
	return RandomInt(low, high);
}
