/*
 * Builds short-lived spark, streak and glow effects and draws the streaks. An FX_ function makes
 * its emitters, sets their gravity, damping and collision, then gives new particles a random
 * direction, speed, width and lifetime. From there the two emitter classes take over:
 * SimulateParticles moves and ages the particles, RenderParticles draws them, and both work from
 * the fields set at birth. Streaks end up in FX_DrawTrailSegment as view-space quads, while the
 * glow emitter holds its particles back until a visibility test is settled. A refused particle
 * usually ends the effect on the spot, later layers included.
 */
#include "client/effects/fx_sparks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "client/effects/clienteffectdispatch.h"
#include "client/effects/fx_line.h"
#include "client/effects/meshbuilder.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/clienteffectprecachesystem.h"
#include "client/entry/c_tracefilters.h"
#include "platform/engine/enginetrace.h"
#include "platform/brodel0/profile.h"
#include "platform/quenlib/random.h"

// The integer draw has 32768 steps with both ends reachable: 0 gives -1 and 32767 gives 1. As
// 32767 is odd, no draw lands on exactly 0, so a direction made of three of these has some length
// to normalise.
float FX_LibraryRandomUnit() { return static_cast<float>(RandomInt(0, 32767)) / 32767.0f * 2.0f - 1.0f; }
float FX_LibraryRandomHalf() { return static_cast<float>(RandomInt(0, 32767)) / 32767.0f - 0.5f; }
float FX_StandardRandomUnit() { return static_cast<float>(std::rand() % 32768) / 32767.0f; }
Vector FX_RandomVector(float low, float high)
{
	Vector v;
	// One draw per component, x first. Adding or reordering draws shifts what later callers get
	// from the same random stream.
	for (int i = 0; i < 3; ++i)
		v[i] = low + (high - low) * static_cast<float>(RandomInt(0, 32767)) / 32767.0f;
	return v;
}

CLIENTEFFECT_GROUP(PrecacheEffectSparks, "effects/spark", "effects/energysplash", "effects/energyball", "sprites/rico1",
				   "sprites/rico1_noz", "sprites/blueflare1", "effects/yellowflare", "effects/combinemuzzle1_nocull",
				   "effects/combinemuzzle2_nocull", "effects/yellowflare_noz")

namespace
{
Vector Noise(float r)
{
	// A braced list is evaluated left to right, so x, y and z draw in that order. The result fills
	// a cube, not a sphere: its corners lie about 1.73 * r out.
	return Vector{Helper_RandomFloat(-r, r), Helper_RandomFloat(-r, r), Helper_RandomFloat(-r, r)};
}

Vector Normalised(Vector v)
{
	// v is a copy, so normalising it in place leaves the caller's vector alone.
	NormalizeVector(v);
	return v;
}

void White(TrailParticle* p)
{
	p->m_Color[0] = p->m_Color[1] = p->m_Color[2] = p->m_Color[3] = 255;
}

// The rotation part of the view matrix, for velocities.
Vector RotateIntoView(const VMatrix& m, const Vector& v)
{
	Vector origin;
	Vector moved;
	// The transformed zero vector is the matrix's translation by itself. Subtracting it keeps the
	// camera's position out of the result, which a velocity must not depend on.
	TransformParticle(m, Vector(0, 0, 0), origin);
	TransformParticle(m, v, moved);
	return moved - origin;
}
} // namespace

// --- the streak emitter --------------------------------------------------------------------------

CSmartPtr<CTrailParticles> CTrailParticles::Create(const char* debugName)
{
	CTrailParticles* emitter = new CTrailParticles(debugName);
	// Records that the emitter came from new. The effects drop their smart pointer while particles
	// are still in flight, so the emitter's lifetime can't hang on the function that made it.
	emitter->SetDynamicallyAllocated(true);
	return emitter;
}

void CTrailParticles::Setup(const Vector& origin, const Vector* normal, float angularSpread, float minSpeed,
							float maxSpeed, float gravity, float dampen, int flags, bool collisionsOff)
{
	// Flags are added to those already set and are not cleared here. Note that dampen goes to the
	// collision helper; the damping that SimulateParticles applies over time is
	// m_flVelocityDamping, which SetVelocityDampen sets.
	m_nTrailFlags |= flags;
	if (!collisionsOff)
		m_nTrailFlags |= TRAILFLAG_KEEP_PLANES;
	m_ParticleCollision.Setup(origin, normal, angularSpread, minSpeed, maxSpeed, gravity, dampen);
}

TrailParticle* CTrailParticles::AddTrailParticle(PMaterialHandle material, const Vector& origin)
{
	// The size passed must be that of TrailParticle: the cast relies on the block having room for
	// the streak fields behind the Particle part.
	TrailParticle* p = static_cast<TrailParticle*>(AddParticle(sizeof(TrailParticle), material, origin));
	if (!p)
		return nullptr;
	// Defaults for callers that set just some fields: at rest, opaque white, one second to live. A
	// streak time of 0 still draws, because RenderParticles raises it to 0.01 s.
	p->m_vecVelocity = Vector(0, 0, 0);
	White(p);
	p->m_flDieTime = 1.0f;
	p->m_flLifetime = 0.0f;
	p->m_flStreakTime = 0.0f;
	p->m_flMaxWidth = 1.0f;
	return p;
}

void CTrailParticles::SimulateParticles(CParticleSimulateIterator* iterator)
{
	const float dt = iterator->GetTimeDelta();
	// Emitters that went through Setup with collisions on keep their planes from step to step. The
	// ones that skip Setup, as in FineSparks and FX_MetalSpark, start each step with none.
	if (!(m_nTrailFlags & TRAILFLAG_KEEP_PLANES))
		m_ParticleCollision.ClearActivePlanes();
	for (Particle* particle = iterator->GetFirst(); particle; particle = iterator->GetNext())
	{
		TrailParticle* p = static_cast<TrailParticle*>(particle);
		TraceResult trace;
		m_ParticleCollision.MoveParticle(p->m_Pos, p->m_vecVelocity, nullptr, dt, &trace);
		// The floor at 0 lets a long step stop a streak but not reverse it. With a damping of 8, a
		// 0.05 s step keeps 0.6 of the speed and one of 0.125 s or more stops it; with the default
		// of 0 the factor is 1.
		if (m_nTrailFlags & TRAILFLAG_DAMPEN_VELOCITY)
			p->m_vecVelocity *= std::max(0.0f, 1.0f - dt * m_flVelocityDamping);
		// Ageing comes after the move, so a particle gets its last move in the same step that
		// removes it.
		p->m_flLifetime += dt;
		if (p->m_flLifetime >= p->m_flDieTime)
			iterator->RemoveParticle(p);
	}
}

void CTrailParticles::RenderParticles(CParticleRenderIterator* iterator)
{
	const VMatrix& modelView = g_ParticleMgr.m_mModelView;
	CMeshBuilder* builder = iterator->GetParticleDraw()->m_pMeshBuilder;
	for (const Particle* particle = iterator->GetFirst(); particle;)
	{
		const TrailParticle* p = static_cast<const TrailParticle*>(particle);
		// A die time of 0 counts as fully aged, which avoids dividing by zero.
		const float age = p->m_flDieTime > 0.0f ? p->m_flLifetime / p->m_flDieTime : 1.0f;
		// The streak covers the distance flown in t seconds, and t shrinks with age. A streak time
		// of 0.04 at half life gives 0.02 s, so at speed 200 the streak is 4 units long. The floor
		// of 0.01 s keeps an old one from vanishing before it dies.
		const float t = std::max((1.0f - age) * p->m_flStreakTime, 0.01f);
		Vector view;
		TransformParticle(modelView, p->m_Pos, view);
		const Vector viewVelocity = RotateIntoView(modelView, p->m_vecVelocity);
		float scale = 1.0f;
		if ((m_nTrailFlags & TRAILFLAG_FADE_IN) && p->m_flLifetime <= 0.3f)
			scale = p->m_flLifetime;
		else if (m_nTrailFlags & TRAILFLAG_FADE_OUT)
			scale = 1.0f - age;
		const float colour[4] = {p->m_Color[0] * scale / 255.0f, p->m_Color[1] * scale / 255.0f,
								 p->m_Color[2] * scale / 255.0f, p->m_Color[3] * scale / 255.0f};
		// Width is capped by the streak's own length, so a slow spark shrinks to a small dot
		// instead of turning wider than it is long.
		const float width = std::min((p->m_vecVelocity * t).Length(), p->m_flMaxWidth);
		// Without a builder nothing is drawn, but the loop still runs so that the iterator gets a
		// sort key for each particle.
		if (builder)
			FX_DrawTrailSegment(*builder, view, viewVelocity * t, width, colour, 0.0f, 1.0f);
		particle = iterator->GetNext(ParticleSortKey(view.z));
	}
}

void FX_DrawTrailSegment(CMeshBuilder& builder, const Vector& startIn, const Vector& deltaIn, float width,
						 const float colour[4], float startV, float endV)
{
	// Working copies, since the cut at the camera plane moves the start and shortens the delta.
	Vector start = startIn;
	Vector delta = deltaIn;
	// In view space what can be seen lies at negative z.
	const float d0 = -start.z;
	const float d1 = -(start.z + delta.z);
	if (d0 <= 0.0f && d1 <= 0.0f)
		return;
	if (d0 <= 0.0f || d1 <= 0.0f)
	{
		// Both ends lie almost on the plane: the division below would blow up, and there is
		// nothing worth drawing.
		if (std::fabs(d1 - d0) < 0.001f)
			return;
		// k is the fraction of the streak at which the depth reaches 0. From d0 = -2 to d1 = 6 it
		// is 2 / 8 = 0.25: the start moves a quarter along and three quarters of the delta remain.
		// From 6 to -2 it is 0.75, and the delta keeps that much.
		const float k = -d0 / (d1 - d0);
		if (d0 <= 0.0f)
		{
			// The start must move before delta is scaled, as k refers to the full length.
			start += delta * k;
			delta *= 1.0f - k;
		}
		else
			delta *= k;
	}
	// The eye is at the origin in view space, so start is also the line of sight. The cross
	// product is perpendicular to both it and the streak, which turns the quad's flat side to the
	// camera.
	Vector side = CrossProduct(delta, start);
	const float lengthSquared = side.LengthSqr();
	// Close to zero when the streak has no length or points straight at the eye. Either way there
	// is no sideways direction to normalise.
	if (lengthSquared < 0.001f)
		return;
	// Scaled to half the width, because the corners lie one side vector to the left and right of
	// the streak's axis.
	side *= width * 0.5f / std::sqrt(lengthSquared);
	// Clamps before converting, since a float outside the range of unsigned char has no defined
	// conversion. The fraction is cut off: 0.5 becomes 127.
	auto byte = [](float v) { return static_cast<unsigned char>(std::min(std::max(v, 0.0f), 1.0f) * 255.0f); };
	const unsigned char r = byte(colour[0]), g = byte(colour[1]), b = byte(colour[2]), a = byte(colour[3]);
	// Corner by corner, not from tables: a table's pairs are read back wider than they were
	// written, which stalls every vertex.
	builder.PositionColorTexCoord(start - side, r, g, b, a, 0.0f, startV);
	// The corners run round the outline, start to end and back; swapping two of them would fold
	// the quad over itself. The third texture pair value, startV or endV, runs along the streak.
	builder.PositionColorTexCoord(start + side, r, g, b, a, 1.0f, startV);
	builder.PositionColorTexCoord(start + side + delta, r, g, b, a, 1.0f, endV);
	builder.PositionColorTexCoord(start - side + delta, r, g, b, a, 0.0f, endV);
}

// --- the glow emitter --------------------------------------------------------------------------------

namespace
{
PixelVisQueryParams GlowQuery(const Vector& point)
{
	// Shared by the glow emitter and FX_IsPointOccluded, so both judge a point by the same query
	// settings.
	PixelVisQueryParams params;
	params.Init(point, 2.0f, true, 0.0625f);
	return params;
}
} // namespace

CSimpleGlowEmitter::CSimpleGlowEmitter(const char* debugName, const Vector& origin)
	: CSimpleEmitter(debugName), m_flStartTime(Helper_GetTime())
{
	// The construction time starts the 0.1 s window that RenderParticles checks.
	SetSortOrigin(origin);
	m_vGlowOrigin = origin;
}

CSmartPtr<CSimpleGlowEmitter> CSimpleGlowEmitter::Create(const char* debugName, const Vector& origin)
{
	CSimpleGlowEmitter* emitter = new CSimpleGlowEmitter(debugName, origin);
	emitter->SetDynamicallyAllocated(true);
	return emitter;
}

void CSimpleGlowEmitter::SimulateParticles(CParticleSimulateIterator* iterator)
{
	// While undecided the particles neither move nor age, so a flare that lives 0.2 s loses none
	// of it to the wait.
	if (!m_bDecided)
		return;
	if (m_bVisible)
	{
		CSimpleEmitter::SimulateParticles(iterator);
		return;
	}
	// Decided and unseen: the particles go now, without waiting for their die times.
	for (Particle* p = iterator->GetFirst(); p; p = iterator->GetNext())
		iterator->RemoveParticle(p);
}

void CSimpleGlowEmitter::RenderParticles(CParticleRenderIterator* iterator)
{
	if (!m_bDecided)
	{
		// The query comes before the time limit, so a first draw at 0.12 s can still show the glow
		// if the spot is visible. Any visible fraction is enough. The handle is a member because
		// the query belongs to one spot over several frames. Once decided, the answer is not asked
		// for again.
		if (PixelVis_FractionVisible(GlowQuery(m_vGlowOrigin), &m_hVisibility) > 0.0f)
			m_bVisible = m_bDecided = true;
		else if (Helper_GetTime() - m_flStartTime >= 0.1f)
			m_bDecided = true;
	}
	if (m_bVisible)
		CSimpleEmitter::RenderParticles(iterator);
}

bool FX_IsPointOccluded(const Vector& point, PixelVisHandle* visibility)
{
	if (visibility)
		return !(PixelVis_FractionVisible(GlowQuery(point), visibility) > 0.0f);
	// With no trace interface the point counts as visible.
	if (!enginetrace)
		return false;
	TraceResult trace;
	Ray ray;
	// The ray runs from the point to the eye and the filter ignores no entity, so a fraction below
	// 1 means that something lies between the two.
	ray.Init(point, MainViewOrigin());
	CTraceFilterSimple filter(nullptr, 0);
	enginetrace->TraceRay(ray, 0x4081, &filter, &trace);
	return trace.fraction < 1.0f;
}

// --- sparks ------------------------------------------------------------------------------------------

namespace
{
// How the fine sparks of one effect are drawn: width = random (low, high) + add, die time =
// random (low, high) x scale, speed random (low, high).
struct FineRecipe
{
	float widthLow, widthHigh, widthAdd;
	float dieLow, dieHigh, dieScale;
	float speedLow, speedHigh;
};

// The short-lived fine sparks both spark effects scatter: any way at all, bent towards the direction.
// False when a particle was refused: the caller makes no more.
bool FineSparks(const Vector& position, PMaterialHandle material, int count, const Vector* direction, float trail,
				const FineRecipe& recipe)
{
	CSmartPtr<CTrailParticles> fine = CTrailParticles::Create("FX_ElectricSpark 2");
	if (!fine)
		return false;
	// Set by hand rather than through Setup, so this emitter has no planes to keep. The gravity is
	// half the 800 given to the main sparks.
	fine->SetGravity(400.0f);
	fine->SetFlag(TRAILFLAG_DAMPEN_VELOCITY);
	for (int i = 0; i < count; ++i)
	{
		TrailParticle* p = fine->AddTrailParticle(material, position);
		if (!p)
			return false;
		// Constructor arguments in parentheses have no fixed order of evaluation; separate locals
		// keep the draws in x, y, z order.
		const float x = FX_LibraryRandomUnit();
		const float y = FX_LibraryRandomUnit();
		const float z = FX_LibraryRandomUnit();
		Vector dir(x, y, z);
		// With a direction the sum is brought back to unit length, so the speed drawn below is the
		// real one. Without one, dir keeps its random length of up to about 1.73, and a speed of
		// 256 can become about 443.
		if (direction)
			dir = Normalised(dir + *direction);
		p->m_flMaxWidth = Helper_RandomFloat(recipe.widthLow, recipe.widthHigh) + recipe.widthAdd;
		// The trail length multiplies time, not distance, so faster sparks also draw longer
		// streaks.
		p->m_flStreakTime = Helper_RandomFloat(0.02f, 0.03f) * trail;
		p->m_flDieTime = Helper_RandomFloat(recipe.dieLow, recipe.dieHigh) * recipe.dieScale;
		p->m_vecVelocity = dir * Helper_RandomFloat(recipe.speedLow, recipe.speedHigh);
	}
	return true;
}
} // namespace

void FX_ElectricSpark(const Vector& position, int magnitude, int trailLength, const Vector* direction)
{
	QV_PROFILE_BUDGET("FX_ElectricSpark", "Particle/Effect Rendering");
	// Three layers follow: heavy streaks, fine streaks, then a glow with haze. Each starts after
	// the one before it has succeeded.
	const float m = static_cast<float>(magnitude);
	const float trail = static_cast<float>(trailLength);
	CSmartPtr<CTrailParticles> main = CTrailParticles::Create("FX_ElectricSpark 1");
	if (!main)
		return;
	main->Setup(position, nullptr, 0.0f, 64.0f, 300.0f, 800.0f, 0.3f, TRAILFLAG_DAMPEN_VELOCITY);
	PMaterialHandle spark = main->GetPMaterial("effects/spark");
	// The count grows with the square of the magnitude: 2 to 4 at magnitude 1, 18 to 36 at
	// magnitude 3, with the fraction cut off.
	const int count = static_cast<int>(Helper_RandomFloat(2.0f, 4.0f) * m * m);
	for (int i = 0; i < count; ++i)
	{
		TrailParticle* p = main->AddTrailParticle(spark, position);
		if (!p)
			return;
		p->m_flDieTime = Helper_RandomFloat(1.0f, 2.0f) * m;
		Vector dir = FX_RandomVector(-1.0f, 1.0f);
		// Replaces the z just drawn so that the sparks start upwards. A direction given by the
		// caller is added at double weight, so it can still turn them downwards.
		dir.z = Helper_RandomFloat(0.5f, 1.0f);
		if (direction)
			dir = Normalised(dir + *direction * 2.0f);
		p->m_flMaxWidth = Helper_RandomFloat(2.0f, 5.0f);
		p->m_flStreakTime = Helper_RandomFloat(0.02f, 0.05f) * trail;
		p->m_vecVelocity = dir * Helper_RandomFloat(64.0f, 300.0f);
	}

	// Grows linearly with the magnitude, unlike the main sparks: magnitude 2 gives 32 to 64. False
	// means a particle or the emitter was refused, and the glow is skipped too.
	if (!FineSparks(position, spark, Helper_RandomInt(16, 32) * magnitude, direction, trail,
					FineRecipe{2.0f, 4.0f, 0.0f, 0.1f, 0.2f, m, 128.0f, 256.0f}))
		return;

	CSmartPtr<CSimpleGlowEmitter> glow = CSimpleGlowEmitter::Create("FX_ElectricSpark 3", position);
	if (!glow)
		return;
	PMaterialHandle flare = glow->GetPMaterial("effects/yellowflare_noz");
	if (SimpleParticle* core = glow->AddSimpleParticle(flare, position, 0.2f))
	{
		core->m_uchColor[0] = core->m_uchColor[1] = core->m_uchColor[2] = 255;
		core->m_uchStartAlpha = core->m_uchEndAlpha = 255;
		// Sizes that grow with the magnitude go through ParticleByte, as the field is a single
		// byte: the halo below can ask for 64 * 4 = 256.
		core->m_uchStartSize = ParticleByte(static_cast<float>(Helper_RandomInt(4, 8) * magnitude));
		core->m_uchEndSize = 0;
		core->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
	}
	if (SimpleParticle* halo = glow->AddSimpleParticle(flare, position, 0.2f))
	{
		// One draw serves colour and starting alpha, so a darker halo is also a fainter one.
		const unsigned char grey = static_cast<unsigned char>(Helper_RandomInt(32, 64));
		halo->m_uchColor[0] = halo->m_uchColor[1] = halo->m_uchColor[2] = halo->m_uchStartAlpha = grey;
		halo->m_uchEndAlpha = 0;
		halo->m_uchStartSize = ParticleByte(static_cast<float>(Helper_RandomInt(32, 64) * magnitude));
		halo->m_uchEndSize = 0;
		halo->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
		halo->m_flRollDelta = Helper_RandomFloat(-1.0f, 1.0f);
	}
	const Vector hazeAt = position + Vector{Helper_RandomFloat(-4.0f, 4.0f), Helper_RandomFloat(-4.0f, 4.0f), 0.0f};
	// The haze lives 1 s against 0.2 s for the two flares, so it drifts upwards after they have
	// gone.
	if (SimpleParticle* haze = glow->AddSimpleParticle(glow->GetPMaterial("particle/particle_noisesphere"), hazeAt, 1.0f))
	{
		haze->m_vecVelocity = Vector{Helper_RandomFloat(-16.0f, 16.0f), Helper_RandomFloat(-16.0f, 16.0f), 16.0f};
		haze->m_uchColor[0] = haze->m_uchColor[1] = 255;
		haze->m_uchColor[2] = 200;
		haze->m_uchStartAlpha = static_cast<unsigned char>(Helper_RandomInt(16, 32));
		haze->m_uchEndAlpha = 0;
		// Drawn once, so the end size is exactly four times the start. The largest, 8 * 4 = 32,
		// fits the byte without ParticleByte.
		const int size = Helper_RandomInt(4, 8);
		haze->m_uchStartSize = static_cast<unsigned char>(size);
		haze->m_uchEndSize = static_cast<unsigned char>(size * 4);
		haze->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
		haze->m_flRollDelta = Helper_RandomFloat(-2.0f, 2.0f);
	}
}

void FX_Sparks(const Vector& position, int magnitude, int trailLength, const Vector& direction, float width,
			   float minSpeed, float maxSpeed, const char* material)
{
	QV_PROFILE_BUDGET("FX_Sparks", "Particle/Effect Rendering");
	const float m = static_cast<float>(magnitude);
	const float trail = static_cast<float>(trailLength);
	CSmartPtr<CTrailParticles> main = CTrailParticles::Create("FX_Sparks 1");
	if (!main)
		return;
	main->Setup(position, nullptr, 3.0f, minSpeed, maxSpeed, 800.0f, 0.3f, TRAILFLAG_DAMPEN_VELOCITY);
	PMaterialHandle look = main->GetPMaterial(material ? material : "effects/spark");
	const int count = static_cast<int>(Helper_RandomFloat(2.0f, 4.0f) * m * m);
	for (int i = 0; i < count; ++i)
	{
		TrailParticle* p = main->AddTrailParticle(look, position);
		if (!p)
			return;
		p->m_flDieTime = Helper_RandomFloat(1.0f, 2.0f) * m;
		// s ties spread to speed: the further a spark strays, the slower it is. At s = 0 it
		// follows the direction at twice the speed range; at s = 1 the noise is up to 3 per axis
		// at the plain range; at s = 2 it is up to 6 and the speed is 0.
		const float s = Helper_RandomFloat(0.0f, 2.0f);
		const Vector dir = direction + Noise(3.0f * s);
		p->m_vecVelocity = dir * Helper_RandomFloat((2.0f - s) * minSpeed, (2.0f - s) * maxSpeed);
		p->m_flMaxWidth = Helper_RandomFloat(0.0f, 0.5f) + width;
		p->m_flStreakTime = Helper_RandomFloat(0.02f, 0.05f) * trail;
	}

	// The fine sparks are the plain spark whatever the caller's material.
	PMaterialHandle spark = main->GetPMaterial("effects/spark");
	// The added width is a quarter of the caller's, so a width of 8 gives fine sparks 2 to 2.5
	// wide. The result is not needed, as no layer follows.
	FineSparks(position, spark, Helper_RandomInt(4, 8) * magnitude, &direction, trail,
			   FineRecipe{0.0f, 0.5f, width / 4.0f, 0.3f, 0.5f, m, minSpeed, maxSpeed});
}

namespace
{
void Scrape(const Vector& position, const Vector& normal, int count)
{
	CSmartPtr<CTrailParticles> emitter = CTrailParticles::Create("FX_MetalScrape 1");
	if (!emitter)
		return;
	// Lifted off the surface along the normal, so the sparks don't start in the plane they have
	// just been struck from.
	const Vector offset = position + normal;
	emitter->SetSortOrigin(offset);
	emitter->Setup(offset, &normal, 0.3f, 128.0f, 512.0f, 800.0f, 0.4f, TRAILFLAG_DAMPEN_VELOCITY);
	PMaterialHandle spark = emitter->GetPMaterial("effects/spark");
	for (int i = 0; i < count; ++i)
	{
		TrailParticle* p = emitter->AddTrailParticle(spark, offset);
		if (!p)
			return;
		// The same trade of spread against speed as in FX_Sparks, but tighter: s = 1 gives noise
		// of up to 0.3 per axis and speeds of 128 to 512.
		const float s = Helper_RandomFloat(0.0f, 2.0f);
		const Vector dir = normal + Noise(0.3f * s);
		p->m_flMaxWidth = Helper_RandomFloat(2.0f, 5.0f);
		p->m_flStreakTime = Helper_RandomFloat(0.015f, 0.06f);
		p->m_flDieTime = 2.0f;
		p->m_vecVelocity = dir * Helper_RandomFloat((2.0f - s) * 128.0f, (2.0f - s) * 512.0f);
	}
}

void ManhackSparksCallback(const CEffectData& data) { FX_ManhackScrape(data.m_vOrigin, data.m_vNormal); }
// Ties the effect name to the callback, which passes on the origin and normal from the effect
// data.
QV_CLIENT_EFFECT("ManhackSparks", ManhackSparksCallback);
} // namespace

void FX_MetalScrape(const Vector& position, const Vector& normal)
{
	QV_PROFILE_BUDGET("FX_MetalScrape", "Particle/Effect Rendering");
	Scrape(position, normal, Helper_RandomInt(4, 8));
}

// Same scrape with a fixed 35 sparks, where FX_MetalScrape draws 4 to 8.
void FX_ManhackScrape(const Vector& position, const Vector& normal) { Scrape(position, normal, 35); }

void FX_MetalSpark(const Vector& position, const Vector& direction, const Vector& surfaceNormal, int scale)
{
	QV_PROFILE_BUDGET("FX_MetalSpark", "Particle/Effect Rendering");
	const Vector at = position + surfaceNormal;
	CSmartPtr<CTrailParticles> sparks = CTrailParticles::Create("FX_MetalSpark 1");
	if (!sparks)
		return;
	sparks->SetSortOrigin(at);
	sparks->SetFlag(TRAILFLAG_DAMPEN_VELOCITY);
	// Strong enough to slow the sparks visibly within their short lives: in small steps, about 37%
	// of the speed is left after 0.125 s.
	sparks->SetVelocityDampen(8.0f);
	sparks->SetGravity(400.0f);
	sparks->m_ParticleCollision.SetCollisionDampen(0.25f);
	PMaterialHandle spark = sparks->GetPMaterial("effects/spark");
	// A scale of 3 gives 24 to 48 sparks; a scale of 0 gives none, though the flare is still
	// added.
	const int count = Helper_RandomInt(4, 8) * scale * 2;
	for (int i = 0; i < count; ++i)
	{
		TrailParticle* p = sparks->AddTrailParticle(spark, at);
		if (!p)
			return;
		// Above scale 1 each third spark, starting with the first, lives longer, so larger hits
		// leave a few stragglers.
		p->m_flDieTime = scale > 1 && i % 3 == 0 ? Helper_RandomFloat(0.15f, 0.25f) : Helper_RandomFloat(0.05f, 0.1f);
		const float s = Helper_RandomFloat(0.0f, 2.0f);
		// The noise stays within 1 per axis, and normalising makes the speed depend on the draw
		// below alone.
		const Vector dir = Normalised(direction + Noise(s / 2.0f));
		p->m_flMaxWidth = Helper_RandomFloat(1.0f, 4.0f);
		p->m_flStreakTime = Helper_RandomFloat(0.025f, 0.1f);
		p->m_vecVelocity = dir * Helper_RandomFloat((2.0f - s) * 128.0f, (2.0f - s) * 512.0f);
	}
	// Drawn into locals because function arguments have no fixed order of evaluation, and two
	// draws inside the call could swap.
	const float flareScale = static_cast<float>(Helper_RandomInt(24, 28));
	const float flareYaw = static_cast<float>(Helper_RandomInt(0, 360));
	FX_AddQuad(at, surfaceNormal, flareScale, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, flareYaw, 0.0f, Vector(1.0f, 1.0f, 1.0f),
			   0.1f, "effects/yellowflare", 0);
}

void FX_EnergySplash(const Vector& position, const Vector& normal, bool)
{
	QV_PROFILE_BUDGET("FX_EnergySplash", "Particle/Effect Rendering");
	const unsigned int flags = FXQUAD_BIAS_SCALE | FXQUAD_BIAS_ALPHA;
	FX_AddQuad(position, normal, 64.0f, 0.0f, 0.75f, 1.0f, 0.0f, 0.4f, static_cast<float>(Helper_RandomInt(0, 360)), 0.0f,
			   Vector(1.0f, 1.0f, 1.0f), 0.25f, "effects/combinemuzzle1_nocull", flags);
	FX_AddQuad(position, normal, 16.0f, 32.0f, 0.75f, 1.0f, 0.0f, 0.4f, static_cast<float>(Helper_RandomInt(0, 360)),
			   0.0f, Vector(1.0f, 1.0f, 1.0f), 0.5f, "effects/combinemuzzle2_nocull", flags);

	CSmartPtr<CSimpleEmitter> emitter = CSimpleEmitter::Create("C_EntityDissolve");
	if (!emitter)
		return;
	emitter->SetSortOrigin(position);
	PMaterialHandle spark = emitter->GetPMaterial("effects/spark");
	for (int i = 0; i < 8; ++i)
	{
		const Vector at = position + Vector{Helper_RandomFloat(-8.0f, 8.0f), Helper_RandomFloat(-8.0f, 8.0f),
											Helper_RandomFloat(0.0f, 4.0f)};
		// The lifetime of 0 is a placeholder; the die time is drawn further down.
		SimpleParticle* p = emitter->AddSimpleParticle(spark, at, 0.0f);
		if (!p)
			return;
		p->m_vecVelocity =
			Vector{Helper_RandomFloat(-4.0f, 4.0f), Helper_RandomFloat(-4.0f, 4.0f), Helper_RandomFloat(16.0f, 64.0f)};
		p->m_uchStartSize = static_cast<unsigned char>(static_cast<int>(Helper_RandomFloat(2.0f, 4.0f)));
		p->m_uchEndSize = 0;
		p->m_flDieTime = Helper_RandomFloat(0.4f, 0.6f);
		p->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
		p->m_flRollDelta = Helper_RandomFloat(-4.0f, 4.0f);
		p->m_uchColor[0] = p->m_uchColor[1] = p->m_uchColor[2] = 255;
		p->m_uchStartAlpha = 255;
		p->m_uchEndAlpha = 0;
	}
}

void FX_MicroExplosion(const Vector& position, const Vector& normal)
{
	QV_PROFILE_BUDGET("FX_MicroExplosion", "Particle/Effect Rendering");
	const Vector at = position + normal * 2.0f;
	CSmartPtr<CTrailParticles> sparks = CTrailParticles::Create("FX_MicroExplosion 1");
	if (!sparks)
		return;
	sparks->SetSortOrigin(at);
	sparks->Setup(at, &normal, 1.0f, 100.0f, 150.0f, 0.0f, 0.4f, TRAILFLAG_DAMPEN_VELOCITY);
	PMaterialHandle spark = sparks->GetPMaterial("effects/spark");
	const int count = Helper_RandomInt(8, 16);
	for (int i = 0; i < count; ++i)
	{
		TrailParticle* p = sparks->AddTrailParticle(spark, at);
		// Carries on instead of returning, so the flash below is made even when sparks are
		// refused.
		if (!p)
			continue;
		// f runs from 0 to just under 1, so the first sparks are straight, long and fast, the
		// later ones wide, short and slow. With 8 sparks, number 4 has f = 0.5: noise of up to 0.5
		// per axis, a streak time of 0.25 * 0.5 * 0.2 = 0.025 s and a speed of 100 to 150.
		const float f = static_cast<float>(i) / static_cast<float>(count);
		const Vector dir = normal + Noise(f);
		p->m_flMaxWidth = Helper_RandomFloat(5.0f, 10.0f);
		p->m_flDieTime = 0.2f;
		p->m_flStreakTime = (1.0f - f) * (1.0f - f) * 0.5f * 0.2f;
		p->m_vecVelocity = dir * Helper_RandomFloat((1.5f - f) * 100.0f, (1.5f - f) * 150.0f);
	}

	CSmartPtr<CSimpleEmitter> flash = CSimpleEmitter::Create("FX_MicroExplosion 2");
	if (!flash)
		return;
	flash->SetSortOrigin(at);
	if (SimpleParticle* p = flash->AddSimpleParticle(flash->GetPMaterial("sprites/rico1"), at, 0.3f))
	{
		p->m_uchColor[0] = p->m_uchColor[1] = p->m_uchColor[2] = 255;
		p->m_uchStartAlpha = static_cast<unsigned char>(Helper_RandomInt(128, 255));
		p->m_uchEndAlpha = 0;
		// One draw for both sizes: the flash keeps its size and goes out by alpha alone.
		p->m_uchStartSize = p->m_uchEndSize = static_cast<unsigned char>(Helper_RandomInt(12, 16));
		p->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
	}
}
