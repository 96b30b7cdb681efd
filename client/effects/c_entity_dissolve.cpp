/*
 * Shows a body dissolving: it darkens and fades the parent entity, sheds sparks and glows from its
 * hitboxes, shoots electric arcs for some dissolve types and lets a ragdoll float. ClientThink
 * drives the parent's colour and decides when the effect is over, while DrawModel emits the
 * particles and schedules arcs. Both read the same three fade curves, which are worked out from
 * the current time and the networked start time and lengths. The physics side calls back through
 * Simulate once SetupFloat has attached the parent's objects.
 */
#include "client/effects/c_entity_dissolve.h"

#include <algorithm>
#include <cmath>

#include "brodel1/math/collision.h"
#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "brodel1/studio/studio.h"
#include "client/animation/c_baseanimating.h"
#include "client/effects/effects.h"
#include "client/effects/fx_sparks.h"
#include "client/effects/viewrenderbeams.h"
#include "client/entry/c_tracefilters.h"
#include "client/entry/client_clock.h"
#include "client/entry/client_util.h"
#include "client/entry/dt_recv.h"
#include "client/entry/engine_interfaces.h"
#include "client/physics/physics.h"
#include "client/player/movement_client.h"
#include "client/view/centerprint.h"
#include "client/view/clienteffectprecachesystem.h"
#include "client/view/clientthinklist.h"
#include "client/view/viewrender_state.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/spatial_partition.h"
#include "shared/effects/ieffects.h"
#include "shared/movement/movement_vars.h"

// These are the materials that the emitters below ask for by name, so a name changed there has to
// change here too.
CLIENTEFFECT_GROUP(PrecacheEffectBuild, "effects/tesla_glow_noz", "effects/spark", "effects/combinemuzzle2")

namespace
{
constexpr unsigned int kArcMask = 0x46004003;
constexpr float kArcReach = 192.0f;
constexpr int kMaxFloatObjects = 32;
constexpr int kRenderTransColor = 1;

float TickInterval() { return g_engineGlobals ? g_engineGlobals->interval_per_tick : 0.015f; }

// Columns 0 to 2 of a bone matrix are its axes and column 3 is its position; both uses occur
// below.
Vector Column(const Matrix3x4& m, int column)
{
	Vector v;
	MatrixGetColumn(m, column, v);
	return v;
}
} // namespace

EXTERN_RECV_TABLE(DT_BaseEntity);

QV_CLIENT_CLASS_IMPL(C_EntityDissolve, DT_EntityDissolve, CEntityDissolve);
RECV_TABLE_BEGIN(C_EntityDissolve, DT_EntityDissolve)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)), RecvPropFloat(RECV_MEMBER(m_flStartTime)),
	RecvPropFloat(RECV_MEMBER(m_flFadeInStart)), RecvPropFloat(RECV_MEMBER(m_flFadeInLength)),
	RecvPropFloat(RECV_MEMBER(m_flFadeOutModelStart)), RecvPropFloat(RECV_MEMBER(m_flFadeOutModelLength)),
	RecvPropFloat(RECV_MEMBER(m_flFadeOutStart)), RecvPropFloat(RECV_MEMBER(m_flFadeOutLength)),
	RecvPropInt(RECV_MEMBER(m_nDissolveType)),
RECV_TABLE_END()

C_EntityDissolve::C_EntityDissolve() { m_bServerOwned = true; }

// The controller calls back into this object: it never outlives it.
C_EntityDissolve::~C_EntityDissolve()
{
	// The environment may already be gone, in which case there is nothing left to ask for the
	// destruction.
	if (m_pFloatController && g_PhysicsEnvironment)
		g_PhysicsEnvironment->DestroyMotionController(m_pFloatController);
	m_pFloatController = nullptr;
}

C_BaseEntity* C_EntityDissolve::Parent() const { return GetMoveParent(); }

// Rises from 0 to 1 and darkens the parent. With a start of 0.5 and a length of 2, it is 0.5 when
// 1.5 seconds have passed. A length of zero skips the ramp and avoids the division, and once the
// fade-out has begun the answer is 1 even if the ramp was not finished.
float C_EntityDissolve::FadeInFraction() const
{
	const float d = ClientCurTime() - m_flStartTime;
	if (d > m_flFadeOutStart)
		return 1.0f;
	if (d < m_flFadeInStart)
		return 0.0f;
	if (d < m_flFadeInStart + m_flFadeInLength && m_flFadeInLength > 0.0f)
		return (d - m_flFadeInStart) / m_flFadeInLength;
	return 1.0f;
}

// Falls from 1 to 0 and ends the effect at 0. With a start of 3 and a length of 2, it is 0.5 at 4
// seconds and stays at 0 from 5 onwards.
float C_EntityDissolve::FadeOutFraction() const
{
	const float d = ClientCurTime() - m_flStartTime;
	if (d < m_flFadeInStart || d <= m_flFadeOutStart)
		return 1.0f;
	// A fade-out of no length is over as soon as it starts.
	if (!(m_flFadeOutLength > 0.0f))
		return 0.0f;
	return std::max(1.0f - (d - m_flFadeOutStart) / m_flFadeOutLength, 0.0f);
}

// The same falling curve on its own pair of times, so the model can vanish before the sparks stop.
// It gives the parent's alpha and also thins out the glows.
float C_EntityDissolve::ModelFadeFraction() const
{
	const float d = ClientCurTime() - m_flStartTime;
	if (d <= m_flFadeOutModelStart)
		return 1.0f;
	if (!(m_flFadeOutModelLength > 0.0f))
		return 0.0f;
	return std::max(1.0f - (d - m_flFadeOutModelStart) / m_flFadeOutModelLength, 0.0f);
}

void C_EntityDissolve::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseEntity::OnDataChanged(updateType);
	if (updateType == UPDATE_KIND_CREATED)
	{
		// Arcs wait for the effect's own start time, which need not be the moment the entity
		// arrives.
		m_flNextArcTime = m_flStartTime;
		SetNextClientThink(CLIENT_THINK_ALWAYS);
	}
}

// The particles come from the parent's hitboxes, so the parent's bounds decide whether this is in
// view.
void C_EntityDissolve::GetRenderBounds(Vector& mins, Vector& maxs)
{
	if (C_BaseEntity* parent = Parent())
		parent->GetRenderBounds(mins, maxs);
	else
		C_BaseEntity::GetRenderBounds(mins, maxs);
}

void C_EntityDissolve::UpdateOnRemove()
{
	if (m_pFloatController && g_PhysicsEnvironment)
		g_PhysicsEnvironment->DestroyMotionController(m_pFloatController);
	// Cleared so that the destructor, which runs the same test, does not destroy the controller a
	// second time.
	m_pFloatController = nullptr;
	C_BaseEntity::UpdateOnRemove();
}

// Called by the physics engine for each attached object; the results are an acceleration in world
// axes, not a force, so mass does not matter.
simresult_e C_EntityDissolve::Simulate(IPhysicsMotionController*, IPhysicsObject* object, float deltaTime,
									   Vector& linear, Vector& angular)
{
	angular = Vector(0.0f, 0.0f, 0.0f);
	// Slightly more than gravity, so an object under normal gravity drifts upwards: at 600 the
	// lift is 612, a net 12.
	linear = Vector(0.0f, 0.0f, 1.02f * sv_gravity.GetFloat());
	Vector velocity;
	object->GetVelocity(&velocity, nullptr);
	velocity += linear * deltaTime;
	// NormalizeVector returns the length and leaves the unit direction in velocity. Above 50 units
	// a second the brake aims for exactly 50 but takes off at most 40 in a step: from 70 it
	// removes 20, from 200 it removes 40.
	const float speed = NormalizeVector(velocity);
	// A step of no time brakes nothing rather than by an infinite amount.
	if (speed > 50.0f && deltaTime > 0.0f)
		linear += velocity * std::max((50.0f - speed) / deltaTime, -40.0f / deltaTime);
	return SIM_GLOBAL_ACCELERATION;
}

void C_EntityDissolve::SetupFloat(C_BaseEntity* parent)
{
	if (!g_PhysicsEnvironment)
		return;
	IPhysicsObject* objects[kMaxFloatObjects];
	// The list is cut at the array's size, so objects past the first 32 would not float.
	const int count = parent->VPhysicsGetObjectList(objects, kMaxFloatObjects);
	if (count <= 0)
		return;
	m_pFloatController = g_PhysicsEnvironment->CreateMotionController(this);
	if (!m_pFloatController)
		return;
	for (int i = 0; i < count; ++i)
		m_pFloatController->AttachObject(objects[i], true);
}

void C_EntityDissolve::ClientThink()
{
	C_BaseEntity* parent = Parent();
	C_BaseAnimating* animating = parent ? parent->GetBaseAnimating() : nullptr;
	if (!animating)
		return;
	// The controller pointer doubles as the "already set up" mark; while it is null, a ragdoll of
	// type 0 is tried again on each think.
	if (!m_pFloatController && m_nDissolveType == 0 && (animating->IsRagdoll() || animating->IsClientRagdoll()))
		SetupFloat(animating);
	animating->m_nRenderMode = kRenderTransColor;
	// Goes from white to black as the fade-in completes: half way gives 127. The fractions lie
	// between 0 and 1, so the cast to a byte cannot wrap.
	const auto grey = static_cast<uint8_t>(static_cast<int>((1.0f - FadeInFraction()) * 255.0f));
	const auto alpha = static_cast<uint8_t>(static_cast<int>(ModelFadeFraction() * 255.0f));
	const color32& colour = animating->GetRenderColor();
	// Colour is set just when it differs, so a steady stretch of the fade does not touch the
	// parent.
	if (colour.r != grey || colour.g != grey || colour.b != grey || colour.a != alpha)
		animating->SetRenderColor(grey, grey, grey, alpha);
	if (FadeOutFraction() > 0.0f)
		return;
	m_bFinished = true;
	SetNextClientThink(CLIENT_THINK_REMOVE);
	if (partition && CollisionProp()->m_hPartitionHandle != SPATIAL_INVALID_HANDLE)
		partition->Remove(CollisionProp()->m_hPartitionHandle);
	// From here the entity is out of both the spatial partition and the leaf system, and its
	// thinking is cancelled. An object owned by the server stops at this point and is left for the
	// server to delete.
	RemoveFromLeafSystem();
	if (m_bServerOwned)
		return;
	// Asked before Release, since the code after that call must use locals and no members of this
	// object.
	const bool clientRagdoll = animating->IsClientRagdoll();
	Release();
	if (clientRagdoll)
		animating->SUB_Remove();
}

void C_EntityDissolve::EnsureEmitter()
{
	if (m_pSparkEmitter.IsValid())
		return;
	m_pSparkEmitter = CSimpleEmitter::Create("C_EntityDissolve");
	m_pSparkEmitter->SetSortOrigin(GetAbsOrigin());
}

// Finds how wide a hitbox looks from the viewer. It drops the box axis that points most nearly
// along the view, flattens the other two onto the view plane and returns each with the box's half
// extent as its length. Half sizes of 4, 2 and 1 seen straight along the first axis give lengths
// of 2 and 1.
void C_EntityDissolve::HitboxViewExtents(const StudioBBox* box, const Matrix3x4& bone, const Vector& viewOrigin,
										 Vector& centre, Vector& axisA, Vector& axisB)
{
	const Vector mins = StudioHitbox_Mins(box);
	const Vector maxs = StudioHitbox_Maxs(box);
	MatrixTransformPoint((mins + maxs) * 0.5f, bone, centre);
	const Vector half = (maxs - mins) * 0.5f;
	Vector axes[3] = {Column(bone, 0), Column(bone, 1), Column(bone, 2)};
	for (Vector& axis : axes)
		NormalizeVector(axis);
	Vector toView = viewOrigin - centre;
	NormalizeVector(toView);
	int dropped = 0;
	for (int i = 1; i < 3; ++i)
		if (std::fabs(axes[i].Dot(toView)) > std::fabs(axes[dropped].Dot(toView)))
			dropped = i;
	Vector* out[2] = {&axisA, &axisB};
	int n = 0;
	for (int i = 0; i < 3; ++i)
	{
		if (i == dropped)
			continue;
		// Taking away the part along the view leaves a direction across the screen.
		Vector across = axes[i] - toView * axes[i].Dot(toView);
		NormalizeVector(across);
		// The half extent of a box along a direction is the sum of its half sizes, each weighted
		// by how far its axis leans that way.
		float reach = 0.0f;
		for (int k = 0; k < 3; ++k)
			reach += std::fabs(across.Dot(axes[k])) * half[k];
		*out[n++] = across * reach;
	}
}

int C_EntityDissolve::DrawModel(int)
{
	// Particles are added on each draw, so a stopped clock would pile up sparks that do not age.
	if (ClientFrameTime() == 0.0f || !WasInterpolatedThisFrame())
		return 0;
	C_BaseEntity* parent = Parent();
	C_BaseAnimating* animating = parent ? parent->GetBaseAnimating() : nullptr;
	const StudioHdr* header = animating ? animating->GetModelPtr() : nullptr;
	const StudioHitboxSet* set = header ? animating->GetCurrentHitboxSet() : nullptr;
	// Starts as null pointers; a slot still null after the call means that bone has no transform,
	// and its hitboxes are skipped.
	Matrix3x4* bones[STUDIO_MAX_BONES] = {};
	if (!set || !animating->HitboxToWorldTransforms(bones))
		return 0;
	EnsureEmitter();
	// One value serves both ends: the fade-in until it is complete, then the fade-out. It is
	// therefore below 0.99 while either ramp is running, and that is when arcs are allowed.
	float f = FadeInFraction();
	if (f >= 1.0f)
		f = FadeOutFraction();
	if (f < 0.99f && (m_nDissolveType == 1 || m_nDissolveType == 2))
		ScheduleArcs();
	const float m = ModelFadeFraction();
	// Moves the particles along the view as the model fades: 8 units behind the body at full
	// opacity, none at three quarters, and 24 in front when it is gone.
	const Vector viewOffset = CurrentViewForward() * (8.0f - (1.0f - m) * 32.0f);
	// A size factor between 0.75 and 1. With a fade-out length of 2 it stays at 0.75 until 1.5
	// seconds have passed and reaches 1 at 2.
	const float t = m_flFadeOutLength != 0.0f
						? std::clamp((ClientCurTime() - m_flStartTime) / m_flFadeOutLength, 0.75f, 1.0f)
						: 1.0f;
	// Truncation makes this step down: 3 at full opacity, 1 at half, 0 below a third.
	const int glows = static_cast<int>(std::clamp(3.0f * m, 0.0f, 3.0f));
	PMaterialHandle spark = m_pSparkEmitter->GetPMaterial("effects/spark");
	PMaterialHandle glow = m_pSparkEmitter->GetPMaterial("effects/combinemuzzle2");
	const Vector& viewOrigin = CurrentViewOrigin();
	for (int i = 0; i < StudioHitboxSet_Count(set); ++i)
	{
		const StudioBBox* box = StudioHitboxSet_Hitbox(set, i);
		const int bone = StudioHitbox_Bone(box);
		if (bone < 0 || bone >= STUDIO_MAX_BONES || !bones[bone])
			continue;
		Vector centre, axisA, axisB;
		HitboxViewExtents(box, *bones[bone], viewOrigin, centre, axisA, axisB);
		const float a = axisA.Length() * 0.75f;
		const float b = axisB.Length() * 0.75f;
		NormalizeVector(axisA);
		NormalizeVector(axisB);
		// Rolls a new point on each call, within the middle of the flattened box: 0.75 of the half
		// extent, halved again, is 37.5 percent to either side.
		auto place = [&]()
		{
			const float alongB = Helper_RandomFloat(-b * 0.5f, b * 0.5f);
			const float alongA = Helper_RandomFloat(-a * 0.5f, a * 0.5f);
			return centre + axisB * alongB + axisA * alongA + viewOffset;
		};
		for (int k = 0; k < 2; ++k)
		{
			// Each of the two tries succeeds one time in three, so a hitbox sheds two sparks in
			// three draws on average.
			if (Helper_RandomInt(0, 2) != 0)
				continue;
			auto* p = static_cast<SimpleParticle*>(m_pSparkEmitter->AddParticle(sizeof(SimpleParticle), spark, place()));
			// A refused particle ends the whole draw, as the remaining hitboxes would ask the same
			// emitter.
			if (!p)
				return 1;
			p->m_vecVelocity = Vector{Helper_RandomFloat(-4.0f, 4.0f), Helper_RandomFloat(-4.0f, 4.0f),
									  Helper_RandomFloat(16.0f, 64.0f)};
			float size = Helper_RandomFloat(4.0f, 6.0f) * t;
			p->m_flDieTime = Helper_RandomFloat(0.4f, 0.5f);
			p->m_flRollDelta = Helper_RandomFloat(-8.0f, 8.0f);
			// Once the glows have stopped, sparks shrink but last twice as long, 0.8 to 1 second.
			// Sizes are cut to whole bytes, so 2 times 0.75 is stored as 1.
			if (glows == 0)
			{
				p->m_flDieTime *= 2.0f;
				size = 2.0f * t;
				p->m_flRollDelta = Helper_RandomFloat(-4.0f, 4.0f);
			}
			p->m_uchStartSize = static_cast<unsigned char>(size);
			p->m_flLifetime = 0.0f;
			p->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
			p->m_uchColor[0] = p->m_uchColor[1] = p->m_uchColor[2] = 255;
			p->m_uchStartAlpha = 255;
			p->m_uchEndAlpha = 0;
			p->m_uchEndSize = 0;
			p->m_iFlags = 0;
		}
		for (int k = 0; k < glows; ++k)
		{
			auto* p = static_cast<SimpleParticle*>(m_pSparkEmitter->AddParticle(sizeof(SimpleParticle), glow, place()));
			if (!p)
				return 1;
			p->m_vecVelocity = Vector{Helper_RandomFloat(-4.0f, 4.0f), Helper_RandomFloat(-4.0f, 4.0f),
									  Helper_RandomFloat(-64.0f, 128.0f)};
			p->m_uchStartSize = static_cast<unsigned char>(Helper_RandomFloat(8.0f, 12.0f) * t);
			p->m_flDieTime = 0.1f;
			p->m_flLifetime = 0.0f;
			p->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
			p->m_flRollDelta = Helper_RandomFloat(-2.0f, 2.0f);
			p->m_uchColor[0] = p->m_uchColor[1] = p->m_uchColor[2] = 255;
			p->m_uchStartAlpha = 255;
			p->m_uchEndAlpha = 0;
			p->m_uchEndSize = 0;
			p->m_iFlags = 0;
		}
	}
	return 1;
}

void C_EntityDissolve::ScheduleArcs()
{
	const float now = ClientCurTime();
	if (now < m_flNextArcTime)
		return;
	C_BaseEntity* parent = Parent();
	C_BaseAnimating* animating = parent ? parent->GetBaseAnimating() : nullptr;
	const StudioHitboxSet* set = animating ? animating->GetCurrentHitboxSet() : nullptr;
	const int count = set ? StudioHitboxSet_Count(set) : 0;
	// Eases from 1 at the effect's start to 0 at the start of the fade-out, with half the time
	// left giving 0.5. It stays 0 when the fade-out starts at once, which also avoids the
	// division.
	float s = 0.0f;
	if (m_flFadeOutStart > 0.0f)
	{
		const float r = std::clamp(m_flStartTime + m_flFadeOutStart - now, 0.0f, m_flFadeOutStart);
		const float g = r / m_flFadeOutStart;
		s = 3.0f * g * g - 2.0f * g * g * g;
	}
	const float tick = TickInterval();
	// Arcs come faster as the fade-out nears: type 1 goes from every 0.4 seconds to every two
	// ticks, type 2 from every second to every 0.3. The time is set before the checks below, so a
	// volley that fails still waits its turn.
	m_flNextArcTime = now + (m_nDissolveType == 1 ? 2.0f * tick + s * (0.4f - 2.0f * tick) : 0.3f + 0.7f * s);
	if (count <= 0)
		return;
	Matrix3x4* bones[STUDIO_MAX_BONES] = {};
	if (!animating->HitboxToWorldTransforms(bones))
		return;
	const float y0 = Helper_RandomFloat(0.0f, 360.0f);
	for (int k = 0; k < 3; ++k)
	{
		const StudioBBox* box = StudioHitboxSet_Hitbox(set, Helper_RandomInt(0, count - 1));
		const int bone = StudioHitbox_Bone(box);
		if (bone < 0 || bone >= STUDIO_MAX_BONES || !bones[bone])
			continue;
		// The first two arcs lie 120 degrees apart around their bones: a base of 300 gives 300 and
		// 60. The third picks a random direction and ignores its yaw.
		ShootArc(*bones[bone], k == 2, anglemod(y0 + 120.0f * static_cast<float>(k)));
	}
}

// Tries up to three directions for something to hit and keeps the last one if all miss, so a beam
// is requested either way; the splash needs a hit.
void C_EntityDissolve::ShootArc(const Matrix3x4& bone, bool randomDirection, float yaw)
{
	C_BaseEntity* parent = Parent();
	const Vector start = Column(bone, 3);
	TraceResult trace;
	trace.fraction = 1.0f;
	Vector end = start;
	for (int attempt = 0; attempt < 3; ++attempt)
	{
		Vector direction;
		if (randomDirection)
		{
			// The C library's generator, an axis at a time.
			for (int axis = 0; axis < 3; ++axis)
				direction[axis] = FX_StandardRandomUnit() * 2.0f - 1.0f;
		}
		else
		{
			QAngle angles;
			MatrixToAngles(bone, angles);
			angles.y += yaw;
			AnglesToVectors(angles, &direction, nullptr, nullptr);
			direction.z = Helper_RandomFloat(-1.0f, 1.0f);
		}
		// The direction is not of unit length, so the reach applies to each component: (1, 0, 1)
		// goes about 272 units.
		end = start + direction * kArcReach;
		if (!enginetrace)
			break;
		Ray ray;
		ray.Init(start, end);
		// The trace starts inside the dissolving body, so the parent is passed over or the arc
		// would end where it began.
		CTraceFilterSimple filter(parent, 0);
		enginetrace->TraceRay(ray, kArcMask, &filter, &trace);
		if (r_visualizetraces.GetInt() != 0)
			DebugDrawLine(trace.startpos, trace.endpos, 255, 0, 0, true, -1.0f);
		if (trace.fraction < 1.0f)
			break;
	}
	// With no tracer the arc runs to its unchecked end, and the fraction of 1 set above keeps the
	// splash from being made.
	const Vector reached = enginetrace ? trace.endpos : end;
	if (trace.fraction < 1.0f && !FX_IsPointOccluded(trace.endpos, nullptr))
	{
		Vector forward;
		AnglesToVectors(MainViewAngles(), &forward, nullptr, nullptr);
		// Pulled towards the camera so the splash and glow do not sink into the surface that was
		// hit.
		const Vector at = trace.endpos - forward * 8.0f;
		if (g_pEffects)
			g_pEffects->EnergySplash(at, forward * -1.0f, false);
		CSmartPtr<CSimpleEmitter> dust = CSimpleEmitter::Create("dust");
		dust->SetSortOrigin(at);
		PMaterialHandle material = dust->GetPMaterial("effects/tesla_glow_noz");
		if (auto* p = static_cast<SimpleParticle*>(dust->AddParticle(sizeof(SimpleParticle), material, at)))
		{
			p->m_flLifetime = 0.0f;
			p->m_flDieTime = Helper_RandomFloat(0.5f, 1.0f);
			p->m_vecVelocity = Vector(0.0f, 0.0f, 0.0f);
			// Capped before the cast, because 1.25 times 255 would not fit in a byte.
			const auto bright = static_cast<unsigned char>(std::min(Helper_RandomFloat(0.75f, 1.25f), 1.0f) * 255.0f);
			p->m_uchColor[0] = p->m_uchColor[1] = p->m_uchColor[2] = bright;
			const float size = Helper_RandomFloat(6.0f, 13.0f);
			p->m_uchStartSize = static_cast<unsigned char>(size);
			// The start size is at least 6, so taking 2 off cannot go below zero.
			p->m_uchEndSize = static_cast<unsigned char>(size - 2.0f);
			p->m_uchStartAlpha = 255;
			p->m_uchEndAlpha = 10;
			p->m_flRoll = Helper_RandomFloat(0.0f, 360.0f);
			p->m_flRollDelta = 0.0f;
			p->m_iFlags = 0;
		}
	}
	DrawArcBeam(start, reached, parent);
}

void C_EntityDissolve::DrawArcBeam(const Vector& start, const Vector& end, C_BaseEntity* parent)
{
	if (!beams)
		return;
	BeamInfo_t info;
	info.startEntity = parent;
	info.startAttachment = 0;
	info.endEntity = nullptr;
	info.start = start;
	info.end = end;
	info.modelName = "sprites/lgtning.vmt";
	info.modelIndex = -1;
	info.haloIndex = -1;
	info.haloScale = 0.0f;
	info.life = Helper_RandomFloat(0.25f, 1.0f);
	// The beam tapers from this width at the bone to 1 at the far end.
	info.width = Helper_RandomFloat(8.0f, 14.0f);
	info.endWidth = 1.0f;
	info.fadeLength = 0.5f;
	info.amplitude = 24.0f;
	info.brightness = 255.0f;
	info.speed = 150.0f;
	info.startFrame = 0;
	info.frameRate = 30.0f;
	info.red = info.green = info.blue = 255.0f;
	info.renderable = true;
	info.segments = 18;
	info.flags = 0;
	beams->CreateBeamEntPoint(info);
}
