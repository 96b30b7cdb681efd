// Temporary-entity kinds made of particles: the explosion (with its push on
// ragdolls and its glow), a shattering surface, the blood stream, the large
// funnel of sparks and the energy weapon's bouncing sparks.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "client/effects/c_recipientfilter.h"
#include "client/effects/c_te_kinds.h"
#include "client/effects/fx_explosion.h"
#include "client/effects/fx_explosion_effects.h"
#include "client/effects/particles_3d.h"
#include "client/effects/fx_overlays.h"
#include "client/effects/fx_sparks.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/c_tracefilters.h"
#include "client/entry/collisionproperty.h"
#include "client/entry/engine_interfaces.h"
#include "client/physics/ragdoll.h"
#include "client/view/clienteffectprecachesystem.h"
#include "client/view/cliententitylist.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/debug_overlay.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/spatial_partition.h"
#include "platform/quenlib/random.h"

// ShatterSurfaceShards picks its materials from these four: the glass pair for surface type 0, the
// tile pair for any other type. A material added there belongs in this list as well.
CLIENTEFFECT_GROUP(PrecacheEffectGlassShatter, "effects/fleck_glass1", "effects/fleck_glass2", "effects/fleck_tile1",
				   "effects/fleck_tile2")

namespace
{
// One shared object per kind. The explosion, shatter and funnel objects are also overwritten by
// their TempEnt functions, so a value left in one of them lasts no longer than the next event of
// that kind.
C_TEExplosion g_TEExplosion;
C_TEShatterSurface g_TEShatterSurface;
C_TEBloodStream g_TEBloodStream;
C_TELargeFunnel g_TELargeFunnel;
C_TEGaussExplosion g_TEGaussExplosion;

constexpr int kContentsWater = 0x20;
constexpr int kMaskShot = 0x46004003;
constexpr int kDamageBlast = 64;
constexpr int kPartitionClientResponsive = 8;

const Vector kTeParticleKindsZero(0.0f, 0.0f, 0.0f);
// Resolves the handle through the entity list instead of casting the pointer. The result can be
// null, so EnumElement tests it before storing it.
C_BaseEntity* EntityOf(const IHandleEntity* handleEntity)
{
	return handleEntity ? ClientEntityList().GetBaseEntityFromHandle(handleEntity->GetRefHandle()) : nullptr;
}
// Returns a reference either to the caller's vector or to the constant above. The constant lives
// at namespace scope so that the reference stays valid after the return.
const Vector& TeParticleKindsOr0(const Vector* v) { return v ? *v : kTeParticleKindsZero; }

// Gathers the entities an explosion reaches; when it goes, it pushes each one it
// can see whose share of the blast is more than 1.
class CRagdollExplosionEnumerator : public IPartitionEnumerator
{
public:
	CRagdollExplosionEnumerator(const Vector& origin, float radius, float magnitude)
		: m_vecOrigin(origin), m_flRadius(radius), m_flMagnitude(magnitude)
	{
	}
	// The destructor does the pushing, so a copy would push each gathered entity a second time.
	CRagdollExplosionEnumerator(const CRagdollExplosionEnumerator&) = delete;
	CRagdollExplosionEnumerator& operator=(const CRagdollExplosionEnumerator&) = delete;
	~CRagdollExplosionEnumerator();
	IterationReply EnumElement(IHandleEntity* handleEntity) override
	{
		// A body that became a ragdoll this tick was already thrown by the blast that made it one.
		C_BaseEntity* entity = EntityOf(handleEntity);
		if (entity && !IsRagdollNewThisTick(entity))
			m_Entities.push_back(entity);
		// Going on regardless of the entity lets the walk cover the whole sphere; the choice of
		// whom to push is left to the destructor.
		return ITERATION_CONTINUE;
	}

private:
	Vector m_vecOrigin;
	float m_flRadius;
	float m_flMagnitude;
	// Plain pointers with no ownership. They are held from the partition walk to the destructor
	// that follows it in PushRagdollsNear, and must not be kept longer, since nothing here notices
	// an entity being deleted.
	std::vector<C_BaseEntity*> m_Entities;
};

// Runs once the partition walk has returned, so the traces and pushes below do not happen while
// the partition is still being enumerated.
CRagdollExplosionEnumerator::~CRagdollExplosionEnumerator()
{
	const ConVar* visualize = cvar ? cvar->FindVar("r_visualizetraces") : nullptr;
	for (C_BaseEntity* entity : m_Entities)
	{
		// Halves on each axis of the normalized box give the middle of the entity's collision
		// bounds, which serves both as the aim of the trace and as the point distance is measured
		// to.
		const Vector centre = entity->CollisionProp()->NormalizedToWorldSpace(Vector(0.5f, 0.5f, 0.5f));
		TraceResult trace;
		if (enginetrace)
		{
			Ray ray;
			ray.Init(m_vecOrigin, centre);
			CTraceFilterSimple filter(nullptr, 0);
			enginetrace->TraceRay(ray, kMaskShot, &filter, &trace);
		}
		else
		{
			// With no trace interface there is no test for cover, but the code below still reads
			// both ends of the trace, so they are filled in by hand.
			trace.startpos = m_vecOrigin;
			trace.endpos = centre;
		}
		if (visualize && visualize->GetInt() != 0 && debugoverlay)
			debugoverlay->OverlayLine(&trace.startpos.x, &trace.endpos.x, 255, 0, 0, true, -1.0f);
		// A trace that stopped early on something else means the entity is behind cover. Stopping
		// on the entity itself, or reaching its centre without a hit, both count as seen.
		if (trace.fraction < 1.0f && EntityOf(trace.m_pEnt) != entity)
			continue;
		Vector direction = centre - m_vecOrigin;
		const float distance = NormalizeVector(direction);
		// Falls off in a straight line from the full magnitude at the origin to 0 at the radius.
		// With magnitude 100 and radius 200, a centre 100 units away gets 100 - 100 * 0.5 = 50. A
		// centre beyond the radius gives a negative force and is dropped by the next test. The
		// radius must not be 0, which PushRagdollsNear ensures.
		const float force = m_flMagnitude - distance * (m_flMagnitude / m_flRadius);
		if (force <= 1.0f)
			continue;
		direction *= force;
		// The push is carried by the trace itself: its start is moved so that start to end has the
		// length of the force, and lowering the start by 32 tilts it upwards. A force of 50 along
		// x ending at (100, 0, 0) starts at (50, 0, -32). The end must stay where the trace
		// stopped.
		trace.startpos = trace.endpos - direction;
		trace.startpos.z -= 32.0f;
		entity->ImpactTrace(trace, kDamageBlast, nullptr);
	}
}

// The flash over an explosion in air.
void ExplosionGlow(const Vector& origin) { FX_ExplosionOverlay(origin, 0.05f, 0.025f); }

void RandomBloodColour(ClassicParticle* p, int r, int g, int b, int a)
{
	// Varies red alone, so drops differ in shade while green, blue and alpha stay as given. A red
	// of 200 comes out between 140 and 200.
	p->m_Color[0] = static_cast<uint8_t>(static_cast<int>(r * Helper_RandomFloat(0.7f, 1.0f)));
	p->m_Color[1] = static_cast<uint8_t>(g);
	p->m_Color[2] = static_cast<uint8_t>(b);
	p->m_Color[3] = static_cast<uint8_t>(a);
}
} // namespace

C_TEExplosion& TEExplosion() { return g_TEExplosion; }
C_TELargeFunnel& TELargeFunnel() { return g_TELargeFunnel; }

EXTERN_RECV_TABLE(DT_TEParticleSystem);

QV_TEMP_ENTITY_CLASS_IMPL(C_TEExplosion, DT_TEExplosion, CTEExplosion, g_TEExplosion)
RECV_TABLE_BEGIN(C_TEExplosion, DT_TEExplosion)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_TEParticleSystem)),
	RecvPropInt(RECV_MEMBER(m_nModelIndex)), RecvPropFloat(RECV_MEMBER(m_fScale)), RecvPropInt(RECV_MEMBER(m_nFrameRate)),
	RecvPropInt(RECV_MEMBER(m_nFlags)), RecvPropVector(RECV_MEMBER(m_vecNormal)),
	RecvPropInt(RECV_MEMBER(m_chMaterialType)), RecvPropInt(RECV_MEMBER(m_nRadius)),
	RecvPropInt(RECV_MEMBER(m_nMagnitude)),
RECV_TABLE_END()

#define RECV_COLOUR_ELEM(member, i)                                                                                    \
#member "[" #i "]", static_cast<int>(offsetof(currentRecvDTClass, member) + (i)), 1

QV_TEMP_ENTITY_CLASS_IMPL(C_TEShatterSurface, DT_TEShatterSurface, CTEShatterSurface, g_TEShatterSurface)
RECV_TABLE_BEGIN(C_TEShatterSurface, DT_TEShatterSurface)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseTempEntity)), RecvPropVector(RECV_MEMBER(m_vecOrigin)),
	RecvPropVector(RECV_MEMBER(m_vecAngles)), RecvPropVector(RECV_MEMBER(m_vecForce)),
	RecvPropVector(RECV_MEMBER(m_vecForcePos)), RecvPropFloat(RECV_MEMBER(m_flWidth)),
	RecvPropFloat(RECV_MEMBER(m_flHeight)), RecvPropFloat(RECV_MEMBER(m_flShardSize)),
	RecvPropInt(RECV_MEMBER(m_nSurfaceType)), RecvPropInt(RECV_COLOUR_ELEM(m_uchFrontColor, 0)),
	RecvPropInt(RECV_COLOUR_ELEM(m_uchFrontColor, 1)), RecvPropInt(RECV_COLOUR_ELEM(m_uchFrontColor, 2)),
	RecvPropInt(RECV_COLOUR_ELEM(m_uchBackColor, 0)), RecvPropInt(RECV_COLOUR_ELEM(m_uchBackColor, 1)),
	RecvPropInt(RECV_COLOUR_ELEM(m_uchBackColor, 2)),
RECV_TABLE_END()

QV_TEMP_ENTITY_CLASS_IMPL(C_TEBloodStream, DT_TEBloodStream, CTEBloodStream, g_TEBloodStream)
RECV_TABLE_BEGIN(C_TEBloodStream, DT_TEBloodStream)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_TEParticleSystem)),
	RecvPropVector(RECV_MEMBER(m_vecDirection)), RecvPropInt(RECV_MEMBER(r)), RecvPropInt(RECV_MEMBER(g)),
	RecvPropInt(RECV_MEMBER(b)), RecvPropInt(RECV_MEMBER(a)), RecvPropInt(RECV_MEMBER(m_nAmount)),
RECV_TABLE_END()

QV_TEMP_ENTITY_CLASS_IMPL(C_TELargeFunnel, DT_TELargeFunnel, CTELargeFunnel, g_TELargeFunnel)
RECV_TABLE_BEGIN(C_TELargeFunnel, DT_TELargeFunnel)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_TEParticleSystem)),
	RecvPropInt(RECV_MEMBER(m_nModelIndex)), RecvPropInt(RECV_MEMBER(m_nReversed)),
RECV_TABLE_END()

QV_TEMP_ENTITY_CLASS_IMPL(C_TEGaussExplosion, DT_TEGaussExplosion, CTEGaussExplosion, g_TEGaussExplosion)
RECV_TABLE_BEGIN(C_TEGaussExplosion, DT_TEGaussExplosion)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_TEParticleSystem)), RecvPropInt(RECV_MEMBER(m_nType)),
	RecvPropVector(RECV_MEMBER(m_vecDirection)),
RECV_TABLE_END()

// --- the explosion ---------------------------------------------------------------------------------

void C_TEExplosion::SimulateParticles(CParticleSimulateIterator* iterator)
{
	// The explosion draws through the shared explosion effects and not through particles of its
	// own, so whatever is handed in here is removed on its first simulation.
	for (Particle* p = iterator->GetFirst(); p; p = iterator->GetNext())
		iterator->RemoveParticle(p);
}

// Returns whether a search was made, not whether anything was pushed: true is also the answer when
// the sphere is empty.
bool PushRagdollsNear(const Vector& origin, int radius, int magnitude)
{
	// A radius of 0 would divide by zero in the falloff, and a magnitude of 0 could not lift any
	// force above 1.
	if (radius == 0 || magnitude == 0 || !partition)
		return false;
	// This has to be a named local that outlives the enumeration: the entities are collected by
	// the next call and pushed when this object is destroyed on return.
	CRagdollExplosionEnumerator push(origin, static_cast<float>(radius), static_cast<float>(magnitude));
	partition->EnumerateElementsInSphere(kPartitionClientResponsive, origin, static_cast<float>(radius), false, &push);
	return true;
}

void C_TEExplosion::PostDataUpdate(DataUpdateKind)
{
	PushRagdollsNear(m_vecOrigin, m_nRadius, m_nMagnitude);
	C_BaseExplosionEffect* effect = nullptr;
	// The contents at the origin alone choose between the two effects. Without a trace interface
	// the explosion is treated as one in air.
	if (enginetrace && (enginetrace->GetPointContents(m_vecOrigin, nullptr) & kContentsWater))
		effect = &SharedWaterExplosionEffect();
	else
	{
		// The glow belongs to the air branch, so an explosion under water has none whatever its
		// flags say.
		if (!(m_nFlags & TE_EXPLFLAG_NOFIREBALL))
			ExplosionGlow(m_vecOrigin);
		effect = &SharedExplosionEffect();
	}
	effect->Emit(m_vecOrigin, static_cast<float>(m_nMagnitude), m_fScale, m_nFlags);
}

void TempEntExplosion(IRecipientFilter&, float, const Vector* position, int modelIndex, float scale, int frameRate,
					  int flags, int radius, int magnitude, const Vector* normal, unsigned char materialType)
{
	// Fills the same object that network events use and then runs the same update, so local and
	// networked explosions share one path. The recipient filter and the float after it are
	// ignored; the effect plays at once.
	C_TEExplosion& explosion = g_TEExplosion;
	explosion.m_vecOrigin = TeParticleKindsOr0(position);
	explosion.m_nModelIndex = modelIndex;
	explosion.m_fScale = scale;
	explosion.m_nFrameRate = frameRate;
	explosion.m_nFlags = flags;
	explosion.m_nRadius = radius;
	explosion.m_nMagnitude = magnitude;
	// A missing normal means straight up, unlike a missing position, which becomes the world
	// origin.
	explosion.m_vecNormal = normal ? *normal : Vector(0.0f, 0.0f, 1.0f);
	explosion.m_chMaterialType = materialType;
	explosion.PostDataUpdate(UPDATE_KIND_CREATED);
}

// --- the shattering surface ------------------------------------------------------------------------

ShatterSummary ShatterSurfaceShards(const C_TEShatterSurface& s)
{
	// Lays a grid of square cells over the surface and tries to make one shard per cell. The
	// summary counts the shards that were really created, while its speed range covers the cells
	// that got no particle too.
	ShatterSummary summary;
	CSmartPtr<CSimple3DEmitter> emitter = CSimple3DEmitter::Create("C_TEShatterSurface 1");
	emitter->SetSortOrigin(s.m_vecOrigin);

	// Full white stands in when there is no engine to ask, leaving the colours unchanged.
	float light[3] = {1.0f, 1.0f, 1.0f};
	if (engine)
		engine->GetLightForPoint(s.m_vecOrigin, true, light);
	// Moves each channel 30% of the way to full brightness, so shards in the dark stay visible: 0
	// becomes 0.3, 0.5 becomes 0.65 and 1 stays 1.
	for (float& c : light)
		c += (1.0f - c) * 0.3f;
	const PMaterialHandle looks[2] = {
		emitter->GetPMaterial(s.m_nSurfaceType == 0 ? "effects/fleck_glass1" : "effects/fleck_tile1"),
		emitter->GetPMaterial(s.m_nSurfaceType == 0 ? "effects/fleck_glass2" : "effects/fleck_tile2")};

	// A shard size from the network divides the surface: none (or no number) makes no shards, and
	// a tiny one is held to a walk that ends. Past the pool every cell still draws and counts, so
	// the bound lies far beyond any pane of a map.
	constexpr int kMaxShatterCells = 1 << 18;
	int columns = 0, rows = 0;
	const float shard = s.m_flShardSize;
	if (shard > 0.0f)
	{
		// Whole cells are counted and the remainder is left bare: a width of 100 with shards of 30
		// gives 3 columns. The quotient is capped before the cast because converting a double too
		// large for int is undefined. A quotient that is not a number fails the test against 1 and
		// gives 0.
		const double across = static_cast<double>(s.m_flWidth) / shard;
		const double down = static_cast<double>(s.m_flHeight) / shard;
		columns = across >= 1.0 ? static_cast<int>(std::min(across, static_cast<double>(kMaxShatterCells))) : 0;
		rows = down >= 1.0 ? static_cast<int>(std::min(down, static_cast<double>(kMaxShatterCells))) : 0;
		// Caps the product as well as each side: 1024 columns leave room for 256 rows. Dividing
		// the limit avoids multiplying two large ints, which could overflow.
		if (columns > 0 && rows > kMaxShatterCells / columns)
			rows = kMaxShatterCells / columns;
	}
	Vector right, up;
	AnglesToVectors(s.m_vecAngles, nullptr, &right, &up);
	// From here on right and up are whole steps from one cell to the next, no longer unit vectors.
	right *= shard;
	up *= shard;
	Vector point = s.m_vecOrigin + Vector(shard * 0.5f, 0.0f, shard * 0.5f);

	for (int column = 0; column < columns; ++column)
	{
		for (int row = 0; row < rows; ++row)
		{
			const PMaterialHandle look = looks[Helper_RandomInt(0, 1) ? 0 : 1];
			Particle3D* p = emitter->AddParticle3D(look, point);
			Vector velocity(0.0f, 0.0f, 0.0f);
			// One cell in four ignores the force and gets the random jitter alone, which breaks up
			// the pattern of the burst.
			if (Helper_RandomInt(0, 3))
			{
				velocity = s.m_vecForce;
				const float d2 = (point - s.m_vecForcePos).LengthSqr();
				// The force weakens with the square of the distance from where it struck. At 20
				// units d2 is 400, so a force of 500 gives a speed of 500 * 40 / 400 = 50. A cell
				// exactly on that point keeps the full force, as there is nothing to divide by.
				if (d2 > 0.0f)
					velocity *= 40.0f / d2;
			}
			if (p)
			{
				++summary.shards;
				p->m_flLifeRemaining = Helper_RandomFloat(2.0f, 5.0f);
				// The standard generator read as 15 bits, as the -25..25 spread is made from: the
				// platform's rand() goes up to 2^31 - 1, which taken whole would fling a shard at
				// millions of units a second.
				Vector jitter;
				for (int axis = 0; axis < 3; ++axis)
					jitter[axis] = static_cast<float>(rand() % 32768) / 32767.0f * 50.0f - 25.0f;
				p->m_vecVelocity = velocity + jitter;
				p->m_vAngles = Vector(s.m_vecAngles.x, s.m_vecAngles.y, s.m_vecAngles.z);
				p->m_flAngSpeed = Helper_RandomFloat(-400.0f, 400.0f);
				// Sizes spread from half to one and a half times the shard size, so 10 gives 5 to
				// 15. The size is stored in a byte, and without the clamp a large shard would wrap
				// round to a small one.
				const int size = static_cast<int>(shard + Helper_RandomFloat(-shard / 2, shard / 2));
				p->m_uchSize = static_cast<unsigned char>(std::min(std::max(size, 0), 255));
				for (int i = 0; i < 3; ++i)
				{
					p->m_uchFrontColor[i] = static_cast<unsigned char>(static_cast<int>(s.m_uchFrontColor[i] * light[i]));
					p->m_uchBackColor[i] = static_cast<unsigned char>(static_cast<int>(s.m_uchBackColor[i] * light[i]));
				}
			}
			// Measured before the jitter is added, so the range covers the speeds the force gives
			// and not the final particle velocities.
			const float speed = velocity.Length();
			summary.maxSpeed = std::max(summary.maxSpeed, speed);
			summary.minSpeed = std::min(summary.minSpeed, speed);
			point += up;
		}
		// Undoes the rows just climbed before stepping sideways, so each column starts level with
		// the one before it.
		point -= up * static_cast<float>(rows);
		point += right;
	}
	Vector direction = s.m_vecForce;
	NormalizeVector(direction);
	// Comes after the loop because the lowest and highest speeds are not known until the whole
	// grid has been walked.
	emitter->m_ParticleCollision.Setup(s.m_vecOrigin, &direction, 0.3f, summary.minSpeed, summary.maxSpeed, 500.0f,
									   0.3f);
	return summary;
}

void C_TEShatterSurface::PostDataUpdate(DataUpdateKind) { ShatterSurfaceShards(*this); }

void TempEntShatterSurface(IRecipientFilter&, float, const Vector* origin, const QAngle* angles, const Vector* force,
						   const Vector* forcePos, float width, float height, float shardSize, int surfaceType,
						   unsigned char frontR, unsigned char frontG, unsigned char frontB, unsigned char backR,
						   unsigned char backG, unsigned char backB)
{
	C_TEShatterSurface& s = g_TEShatterSurface;
	s.m_vecOrigin = TeParticleKindsOr0(origin);
	s.m_vecAngles = angles ? *angles : QAngle(0.0f, 0.0f, 0.0f);
	s.m_vecForce = TeParticleKindsOr0(force);
	s.m_vecForcePos = TeParticleKindsOr0(forcePos);
	s.m_flWidth = width;
	s.m_flHeight = height;
	s.m_flShardSize = shardSize;
	s.m_nSurfaceType = surfaceType;
	// The six separate colour bytes are gathered into arrays so that front and back can be copied
	// channel by channel.
	const unsigned char front[3] = {frontR, frontG, frontB}, back[3] = {backR, backG, backB};
	for (int i = 0; i < 3; ++i)
	{
		s.m_uchFrontColor[i] = front[i];
		s.m_uchBackColor[i] = back[i];
	}
	s.PostDataUpdate(UPDATE_KIND_CREATED);
}

// --- the blood stream --------------------------------------------------------------------------------

void C_TEBloodStream::PostDataUpdate(DataUpdateKind)
{
	// The filter is there to satisfy the signature; TempEntBloodStream does not read it. This kind
	// runs the other way from the explosion: the networked object calls the free function, so a
	// local call leaves the shared object untouched.
	CBroadcastRecipientFilter filter;
	TempEntBloodStream(filter, 0.0f, &m_vecOrigin, &m_vecDirection, r, g, b, a, m_nAmount);
}

// A jet of 100 drops slowing as it arcs down, then amount / 5 groups of three flung harder.
void TempEntBloodStream(IRecipientFilter&, float, const Vector* originIn, const Vector* direction, int r, int g, int b,
						int a, int amount)
{
	const Vector origin = TeParticleKindsOr0(originIn);
	CSmartPtr<CTEParticleRenderer> renderer = CTEParticleRenderer::Create("TEBloodStream", origin);
	if (!renderer.IsValid())
		return;
	// The amount is both the starting speed of the jet and, divided by 5, the number of groups
	// that follow it.
	int speed = amount;
	float arc = 0.05f;
	Vector dir = TeParticleKindsOr0(direction);
	NormalizeVector(dir);
	for (int i = 0; i < 100; ++i)
	{
		ClassicParticle* p = renderer->AddParticle();
		if (!p)
			continue;
		RandomBloodColour(p, r, g, b, a);
		p->m_Pos = origin;
		p->m_flLife = 2.0f;
		p->m_nType = pt_vox_grav;
		// The arc shrinks by 0.005 a drop: 0.05 for the first, about 0 for the eleventh and about
		// -0.445 for the hundredth. Later drops therefore leave at a higher angle but a lower
		// speed.
		p->m_vecVelocity = Vector(dir.x, dir.y, dir.z - arc) * static_cast<float>(speed);
		arc -= 0.005f;
		// Subtracting a sliver and cutting to int takes off a whole unit while the speed is
		// positive: 100 becomes 99.99999 and then 99. At 0 the result is cut back to 0, so the
		// speed does not turn negative; with an amount of 50, drops after the fiftieth start at
		// rest.
		speed = static_cast<int>(speed - 0.00001);
	}
	// An amount below 5, or a negative one, makes no groups.
	const int count = amount / 5;
	arc = 0.075f;
	for (int i = 0; i < count; ++i)
	{
		// Nothing frees a particle while the stream is made: once one is refused, so is every
		// later one, and a huge amount from the network would only spin.
		ClassicParticle* first = renderer->AddParticle();
		if (!first)
			break;
		first->m_flLife = 3.0f;
		RandomBloodColour(first, r, g, b, a);
		first->m_Pos = origin;
		first->m_nType = pt_vox_slowgrav;
		const Vector spread(dir.x, dir.y, dir.z - arc);
		arc -= 0.005f;
		float num = Helper_RandomFloat(0.0f, 1.0f);
		// The random share is used twice, so the speed grows with its square and most groups are
		// slow. With an amount of 100 and a share of 0.5, localSpeed is 50 and the factor 0.85,
		// giving 42.5; the most is about 170.
		const int localSpeed = static_cast<int>(amount * num);
		num *= 1.7f;
		first->m_vecVelocity = spread * num * static_cast<float>(localSpeed);
		for (int j = 0; j < 2; ++j)
		{
			ClassicParticle* p = renderer->AddParticle();
			if (!p)
				continue;
			p->m_flLife = 3.0f;
			p->m_Color[0] = static_cast<uint8_t>(static_cast<int>(255 * Helper_RandomFloat(0.7f, 1.0f)));
			p->m_Color[1] = first->m_Color[1];
			p->m_Color[2] = first->m_Color[2];
			p->m_Color[3] = first->m_Color[3];
			p->m_Pos = origin + Vector{Helper_RandomFloat(-1.0f, 1.0f), Helper_RandomFloat(-1.0f, 1.0f),
									   Helper_RandomFloat(-1.0f, 1.0f)};
			p->m_nType = pt_vox_slowgrav;
			// The arc was already lowered after the first drop, so its two companions leave
			// slightly higher, at the same speed factor.
			p->m_vecVelocity = Vector(dir.x, dir.y, dir.z - arc) * num * static_cast<float>(localSpeed);
		}
	}
}

// --- the large funnel --------------------------------------------------------------------------------

void C_TELargeFunnel::PostDataUpdate(DataUpdateKind)
{
	CSmartPtr<CSimpleEmitter> emitter = CSimpleEmitter::Create("TELargeFunnel");
	emitter->SetSortOrigin(m_vecOrigin);
	const PMaterialHandle flare = emitter->GetPMaterial("sprites/flare6");
	// Each axis runs from -256 to 248 in steps of 24, which is 22 values, so at most 484 particles
	// are made.
	for (int i = -256; i <= 256; i += 24)
	{
		for (int j = -256; j <= 256; j += 24)
		{
			SimpleParticle* p = emitter->AddSimpleParticle(flare, m_vecOrigin);
			if (!p)
				continue;
			Vector direction;
			// Reversed particles burst out of the origin and fade away; the others start out on
			// the grid, fade in and are drawn to the origin.
			if (m_nReversed)
			{
				p->m_Pos = m_vecOrigin;
				direction = Vector(static_cast<float>(i), static_cast<float>(j), Helper_RandomFloat(100.0f, 800.0f));
				p->m_uchStartAlpha = 255;
				p->m_uchEndAlpha = 0;
			}
			else
			{
				p->m_Pos = m_vecOrigin +
						   Vector(static_cast<float>(i), static_cast<float>(j), Helper_RandomFloat(100.0f, 800.0f));
				direction = m_vecOrigin - p->m_Pos;
				p->m_uchStartAlpha = 0;
				p->m_uchEndAlpha = 255;
			}
			// A quarter of the offset per second over a life of 4 seconds covers the whole offset,
			// so inward particles reach the origin just as they die. Change the two numbers
			// together.
			p->m_vecVelocity = direction * 0.25f;
			p->m_flDieTime = 4.0f;
			p->m_flLifetime = 0.0f;
			p->m_flRoll = static_cast<float>(i);
			p->m_flRollDelta = 0.0f;
			p->m_iFlags = 0;
			// Six of the eleven possible draws give a large white flare, the other five a small
			// green one.
			if (Helper_RandomInt(0, 10) >= 5)
			{
				p->m_uchColor[0] = p->m_uchColor[1] = p->m_uchColor[2] = 255;
				p->m_uchStartSize = p->m_uchEndSize = 15;
			}
			else
			{
				p->m_uchColor[0] = 0;
				p->m_uchColor[1] = 255;
				p->m_uchColor[2] = 0;
				p->m_uchStartSize = p->m_uchEndSize = 4;
			}
		}
	}
}

void TempEntLargeFunnel(IRecipientFilter&, float, const Vector* position, int modelIndex, int reversed)
{
	g_TELargeFunnel.m_vecOrigin = TeParticleKindsOr0(position);
	g_TELargeFunnel.m_nModelIndex = modelIndex;
	g_TELargeFunnel.m_nReversed = reversed;
	g_TELargeFunnel.PostDataUpdate(UPDATE_KIND_CREATED);
}

// --- the energy weapon's impact ------------------------------------------------------------------

void FX_GaussExplosion(const Vector& position, const Vector& direction, int)
{
	QV_PROFILE_BUDGET("FX_GaussExplosion", "Particle/Effect Rendering");
	// The engine's stream, as the file's other effects draw.
	Vector d = direction + Vector{Helper_RandomFloat(-1.0f, 1.0f), Helper_RandomFloat(-1.0f, 1.0f), Helper_RandomFloat(-1.0f, 1.0f)};
	// This heavily scattered direction goes to Setup alone; each spark below draws its own,
	// narrower spread around the original direction.
	NormalizeVector(d);
	CSmartPtr<CTrailParticles> emitter = CTrailParticles::Create("FX_ElectricSpark");
	if (!emitter.IsValid())
		return;
	const PMaterialHandle spark = emitter->GetPMaterial("effects/spark");
	emitter->SetSortOrigin(position);
	emitter->SetFlag(TRAILFLAG_DAMPEN_VELOCITY | TRAILFLAG_KEEP_PLANES);
	emitter->SetGravity(800.0f);
	// The 128 to 512 given here is the same speed range the sparks draw from below, so the two
	// should be changed together.
	emitter->Setup(position, &d, 0.8f, 128.0f, 512.0f, 800.0f, 0.3f, TRAILFLAG_DAMPEN_VELOCITY | TRAILFLAG_KEEP_PLANES);
	Vector last = direction;
	const int count = Helper_RandomInt(16, 32);
	for (int i = 0; i < count; ++i)
	{
		TrailParticle* p = emitter->AddTrailParticle(spark, position);
		// Being refused a spark ends the whole effect, including the electric spark after the
		// loop.
		if (!p)
			return;
		p->m_flLifetime = 0.0f;
		Vector s = FX_RandomVector(-0.6f, 0.6f) + direction;
		NormalizeVector(s);
		last = s;
		p->m_flMaxWidth = Helper_RandomFloat(1.0f, 4.0f);
		p->m_flStreakTime = Helper_RandomFloat(0.01f, 0.1f);
		p->m_flDieTime = Helper_RandomFloat(0.25f, 1.0f);
		p->m_vecVelocity = s * Helper_RandomFloat(128.0f, 512.0f);
		p->m_Color[0] = p->m_Color[1] = p->m_Color[2] = p->m_Color[3] = 255;
	}
	// The closing spark follows the direction of the last one thrown, so it lines up with a
	// visible streak.
	FX_ElectricSpark(position, 1, 1, &last);
}

void C_TEGaussExplosion::PostDataUpdate(DataUpdateKind) { FX_GaussExplosion(m_vecOrigin, m_vecDirection, m_nType); }

void TempEntGaussExplosion(IRecipientFilter&, float, const Vector& position, const Vector& direction, int type)
{
	// Goes straight to the effect without filling the shared object. Position and direction are
	// references here, so there is no null case to replace.
	FX_GaussExplosion(position, direction, type);
}
