/*
 * Draws two client entities: an energy ball and a moving node that sheds burning embers. The
 * ball's look is rebuilt at each draw from how far it moved since the last one, so DrawModel both
 * reads and updates the stored position. The node thinks about every 0.05 seconds, looks ahead
 * along its path and adds embers to an emitter it holds. That emitter then moves and draws the
 * embers by itself, reaching back to the node through a handle to learn whether they may live on.
 * Two effect callbacks add the ball's bounce and explosion.
 */
#include "client/gameplay/c_prop_combine_ball.h"

#include <cmath>

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "client/effects/beamdraw.h"
#include "client/effects/clienteffectdispatch.h"
#include "client/effects/fx_line.h"
#include "client/effects/fx_sparks.h"
#include "client/effects/meshbuilder.h"
#include "client/entry/c_tracefilters.h"
#include "client/entry/client_clock.h"
#include "client/entry/dt_recv.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/clienteffectprecachesystem.h"
#include "client/view/cliententitylist.h"
#include "client/view/clientthinklist.h"
#include "client/view/viewrender_state.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/material_system.h"
#include "shared/effects/effect_data.h"

CLIENTEFFECT_GROUP(PrecacheEffectPlasmaBeam, "sprites/plasmaember")
CLIENTEFFECT_GROUP(PrecacheEffectCombineBall, "effects/ar2_altfire1", "effects/ar2_altfire1b",
				   "effects/combinemuzzle1_nocull", "effects/combinemuzzle2_nocull", "effects/combinemuzzle1",
				   "effects/ar2_altfire1", "effects/ar2_altfire1b")

EXTERN_RECV_TABLE(DT_BaseEntity);
EXTERN_RECV_TABLE(DT_BaseAnimating);

QV_CLIENT_CLASS_IMPL(C_PropCombineBall, DT_PropCombineBall, CPropCombineBall);
RECV_TABLE_BEGIN(C_PropCombineBall, DT_PropCombineBall)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseAnimating)), RecvPropInt(RECV_MEMBER(m_bEmit)),
	RecvPropFloat(RECV_MEMBER(m_flRadius)), RecvPropInt(RECV_MEMBER(m_bHeld)), RecvPropInt(RECV_MEMBER(m_bLaunched)),
RECV_TABLE_END()

QV_CLIENT_CLASS_IMPL(C_PlasmaBeamNode, DT_PlasmaBeamNode, CPlasmaBeamNode);
RECV_TABLE_BEGIN(C_PlasmaBeamNode, DT_PlasmaBeamNode)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)),
	RecvPropVector("m_vecVelocity", 0, sizeof(Vector), 0, RecvProxy_LocalVelocity), RecvPropInt(RECV_MEMBER(m_bSprayOn)),
RECV_TABLE_END()

namespace
{

IMaterial* FindEffectMaterial(const char* name)
{
	IMaterial* material = materials ? materials->LookupMaterial(name, TEXTURE_GROUP_CLIENT_EFFECTS, false) : nullptr;
	return material && !material->IsMissingMaterial() ? material : nullptr;
}

// --- the ball's two impact effects --------------------------------------------------------

void CombineBallBounceCallback(const CEffectData& data)
{
	const float r = data.m_flRadius;
	// Shrinks from ten radii to nothing in a quarter of a second, while the quad below grows from
	// two radii to four in half a second. A radius of 3 gives 30 to 0 and 6 to 12.
	FX_AddQuad(data.m_vOrigin, data.m_vNormal, r * 10.0f, 0.0f, 0.75f, 1.0f, 0.0f, 0.4f,
			   static_cast<float>(Helper_RandomInt(0, 360)), 0.0f, Vector(1, 1, 1), 0.25f,
			   "effects/combinemuzzle1_nocull", FXQUAD_BIAS_SCALE | FXQUAD_BIAS_ALPHA);
	FX_AddQuad(data.m_vOrigin, data.m_vNormal, r * 2.0f, r * 4.0f, 0.75f, 1.0f, 0.0f, 0.4f,
			   static_cast<float>(Helper_RandomInt(0, 360)), 0.0f, Vector(1, 1, 1), 0.5f,
			   "effects/combinemuzzle2_nocull", FXQUAD_BIAS_SCALE | FXQUAD_BIAS_ALPHA);
	FX_ElectricSpark(data.m_vOrigin, 2, 1, &data.m_vNormal);
}

void CombineBallExplosionCallback(const CEffectData& data)
{
	// Sparks go straight up here; unlike the bounce, the surface normal in the data is not used.
	const Vector up(0.0f, 0.0f, 1.0f);
	FX_ElectricSpark(data.m_vOrigin, 4, 1, &up);
}
} // namespace

QV_CLIENT_EFFECT("cball_bounce", CombineBallBounceCallback);
QV_CLIENT_EFFECT("cball_explode", CombineBallExplosionCallback);

void DrawViewAlignedQuad(const Vector& centre, float h, const Vector& colour, float angle)
{
	if (!materials)
		return;
	const float c = std::cos(angle);
	const float s = std::sin(angle);
	const Vector& right = CurrentViewRight();
	const Vector& up = CurrentViewUp();
	// h is half a side, so the quad is 2h wide. At angle 0 these are plain up and right; at a
	// quarter turn up becomes left, so a growing angle turns the quad anticlockwise on screen.
	const Vector vertical = (up * c - right * s) * h;
	const Vector horizontal = (up * s + right * c) * h;
	const Vector corners[4] = {centre - vertical - horizontal, centre + vertical - horizontal,
							   centre + vertical + horizontal, centre - vertical + horizontal};
	const float texCoords[4][2] = {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
	CMeshBuilder mesh;
	// No material is named here, so the caller must bind one first.
	mesh.Begin(materials->DynamicMeshFor(false, nullptr, nullptr, nullptr), MATERIAL_QUADS, 1);
	for (int i = 0; i < 4; ++i)
	{
		mesh.Color4ub(static_cast<unsigned char>(colour.x * 255.0f), static_cast<unsigned char>(colour.y * 255.0f),
					  static_cast<unsigned char>(colour.z * 255.0f), 255);
		mesh.TexCoord2f(0, texCoords[i][0], texCoords[i][1]);
		mesh.Position3fv(&corners[i].x);
		mesh.AdvanceVertex();
	}
	mesh.End(false, true);
}

// --- the ball ------------------------------------------------------------------------------

bool C_PropCombineBall::FindMaterials()
{
	// Only pointers still null are looked up, so a material that failed to load is tried again at
	// the next draw, and one failure does not stop the other two lookups.
	if (!m_pFlickerMaterial)
		m_pFlickerMaterial = FindEffectMaterial("effects/combinemuzzle1");
	if (!m_pBodyMaterial)
		m_pBodyMaterial = FindEffectMaterial("effects/ar2_altfire1");
	if (!m_pBlurMaterial)
		m_pBlurMaterial = FindEffectMaterial("effects/ar2_altfire1b");
	return m_pFlickerMaterial && m_pBodyMaterial && m_pBlurMaterial;
}

void C_PropCombineBall::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseAnimating::OnDataChanged(updateType);
	if (updateType != UPDATE_KIND_CREATED)
		return;
	// Without this the first draw would measure a move from the world's origin and show a full
	// trail.
	m_vecLastOrigin = GetAbsOrigin();
	FindMaterials();
}

int C_PropCombineBall::DrawModel(int flags)
{
	// Leaving here keeps the stored position as it was, so the next real draw measures from where
	// the ball was last drawn.
	if (!m_bEmit || !FindMaterials() || !materials)
		return 0;
	const Vector origin = GetAbsOrigin();

	materials->Bind(m_pFlickerMaterial, nullptr);
	const float flickerSize = Helper_RandomFloat(1.5f, 2.5f) * m_flRadius;
	const float grey = Helper_RandomFloat(0.2f, 0.3f);
	const float flicker[3] = {grey, grey, grey};
	// A sprite's size is the halo quad's half size.
	DrawHaloQuad(m_pFlickerMaterial, origin, flickerSize, flicker);

	if (m_bHeld || m_bLaunched)
	{
		Vector moved = origin - m_vecLastOrigin;
		float length = moved.Length();
		// A ball that has not moved has no direction: its trail sits on it, unlit.
		const Vector direction = length > 0.0f ? moved * (1.0f / length) : Vector(0.0f, 0.0f, 0.0f);
		// The direction above needs the true length, so the clamp comes after it. Eight steps of
		// at most 4 units keep the trail within 32 units. Moves of 4 units or less stay black and
		// 32 or more reach full brightness: a move of 18 gives steps of 4 and brightness 14 / 28 =
		// 0.5.
		length = length < 0.0f ? 0.0f : (length > 32.0f ? 32.0f : length);
		const float step = std::fmin(length * 0.5f, 4.0f);
		float brightness = (length - 4.0f) / 28.0f;
		brightness = brightness < 0.0f ? 0.0f : (brightness > 1.0f ? 1.0f : brightness);
		materials->Bind(m_pBlurMaterial, nullptr);
		for (int i = 0; i < 8; ++i)
		{
			// The fade runs from 1 down to 5/12, so with brightness 0.5 the nearest sprite is 0.5
			// and the farthest about 0.21.
			const float g = (1.0f - static_cast<float>(i) / 12.0f) * brightness;
			const float blur[3] = {g, g, g};
			DrawHaloQuad(m_pBlurMaterial, origin - direction * ((i + 1) * step), m_flRadius, blur);
		}
	}

	if (m_bHeld)
	{
		QAngle facing;
		// Turns the model against the view direction so that its front faces the viewer. This sets
		// the entity's own angles, which stay changed after the draw.
		VectorToAngles(CurrentViewForward() * -1.0f, facing);
		SetAbsAngles(facing);
		C_BaseAnimating::DrawModel(flags);
	}
	else
	{
		// The quad is drawn with whatever is bound, and the halo quads used other materials, so
		// the body must be bound here. The sine adds or takes at most one unit, whatever the
		// radius.
		materials->Bind(m_pBodyMaterial, this);
		// Turned by its last think's time: the ball never thinks here, so it stays upright.
		DrawViewAlignedQuad(origin, std::sin(25.0f * ClientCurTime()) + m_flRadius, Vector(1.0f, 1.0f, 1.0f), GetLastThink());
	}
	// Stored only after the trail has used the old value. The distance is therefore per draw, not
	// per second.
	m_vecLastOrigin = origin;
	return 1;
}

// --- the plasma node and its embers --------------------------------------------------------

CSmartPtr<CPlasmaSpray> CPlasmaSpray::Create(const char* debugName)
{
	CPlasmaSpray* spray = new CPlasmaSpray(debugName);
	spray->SetDynamicallyAllocated(true);
	return spray;
}

void CPlasmaSpray::SetupMotion(const Vector& origin, const Vector& direction, float spread, float minSpeed,
							   float maxSpeed, float gravity, float damping)
{
	SetSortOrigin(origin);
	m_ParticleCollision.Setup(origin, &direction, spread, minSpeed, maxSpeed, gravity, damping);
}

void CPlasmaSpray::SimulateParticles(CParticleSimulateIterator* iterator)
{
	const float dt = iterator->GetTimeDelta();
	// Looked up once per pass. If the node is gone or its spray is off, the loop removes every
	// ember, whatever its age.
	auto* node = dynamic_cast<C_PlasmaBeamNode*>(ClientEntityList().GetBaseEntityFromHandle(m_pOwner));
	for (Particle* particle = iterator->GetFirst(); particle; particle = iterator->GetNext())
	{
		auto* p = static_cast<SimpleParticle*>(particle);
		p->m_flLifetime += dt;
		if (p->m_flLifetime >= p->m_flDieTime || !node || !node->m_bSprayOn)
		{
			iterator->RemoveParticle(p);
			// A removed ember must not be moved below.
			continue;
		}
		TraceResult trace;
		m_ParticleCollision.MoveParticle(p->m_Pos, p->m_vecVelocity, nullptr, dt, &trace);
	}
}

void CPlasmaSpray::RenderParticles(CParticleRenderIterator* iterator)
{
	const VMatrix& modelView = g_ParticleMgr.m_mModelView;
	CMeshBuilder* builder = iterator->GetParticleDraw()->m_pMeshBuilder;
	for (const Particle* particle = iterator->GetFirst(); particle;)
	{
		const auto* p = static_cast<const SimpleParticle*>(particle);
		// A streak covers 0.02 to 0.08 seconds of travel, picked anew for each ember at each draw,
		// so it flickers in length: at 500 units a second, 10 to 40 units.
		const float k = Helper_RandomFloat(0.02f, 0.08f);
		Vector view, tip;
		TransformParticle(modelView, p->m_Pos, view);
		TransformParticle(modelView, p->m_Pos + p->m_vecVelocity * k, tip);
		const float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
		const float width = static_cast<float>(Helper_RandomInt(2, 8));
		if (builder)
			FX_DrawTrailSegment(*builder, view, tip - view, width, colour, 0.0f, 1.0f);
		// The step sits here and not in the loop's head because it hands over this ember's view
		// depth as the sort key. It runs even when there is no mesh builder.
		particle = iterator->GetNext(ParticleSortKey(view.z));
	}
}

C_PlasmaBeamNode::C_PlasmaBeamNode() { m_hSprayEmitter = CPlasmaSpray::Create("C_PlasmaBeamNode"); }

// Drops the node's reference; embers still alive are removed once their owner handle no longer
// finds the node.
C_PlasmaBeamNode::~C_PlasmaBeamNode() { m_hSprayEmitter = nullptr; }

void C_PlasmaBeamNode::OnDataChanged(DataUpdateKind updateType)
{
	if (updateType == UPDATE_KIND_CREATED)
	{
		Vector velocity = GetAbsVelocity();
		// Returns the length and leaves velocity as a unit direction, which SetupMotion takes. A
		// speed of 400 gives a range of 350 to 450.
		const float speed = NormalizeVector(velocity);
		if (m_hSprayEmitter.IsValid())
			m_hSprayEmitter->SetupMotion(GetAbsOrigin(), velocity, 0.3f, speed - 50.0f, speed + 50.0f, 800.0f, 0.5f);
		// Starts the chain of thinks; ClientThink renews it itself.
		SetNextClientThink(ClientCurTime() + 0.01f);
	}
	C_BaseEntity::OnDataChanged(updateType);
}

bool C_PlasmaBeamNode::Simulate()
{
	// The node moves, so the emitter's sorting point has to follow it.
	if (m_hSprayEmitter.IsValid())
		m_hSprayEmitter->SetSortOrigin(GetAbsOrigin());
	return C_BaseEntity::Simulate();
}

void C_PlasmaBeamNode::ClientThink()
{
	if (!m_bSprayOn)
		return;
	const Vector origin = GetAbsOrigin();
	const Vector velocity = GetAbsVelocity();
	if (enginetrace)
	{
		TraceResult trace;
		Ray ray;
		// Looks 0.3 seconds ahead: at 400 units a second, 120 units. The startsolid test below
		// also catches a node that is already inside something.
		ray.Init(origin, origin + velocity * 0.3f);
		CTraceFilterSimple filter(nullptr, 0);
		enginetrace->TraceRay(ray, 0x46004003, &filter, &trace);
		// Blocked: the spray goes off for good; only the server turns it on again.
		if (trace.fraction != 1.0f || trace.startsolid)
		{
			// Clearing the flag also makes SimulateParticles drop the embers already in the air.
			m_bSprayOn = false;
			return;
		}
	}
	// Embers fall back along the node's line of travel.
	Vector travel = velocity;
	// A node at rest has no direction, so all its embers start at its origin.
	if (NormalizeVector(travel) == 0.0f)
		travel = Vector(0.0f, 0.0f, 0.0f);
	if (m_hSprayEmitter.IsValid())
	{
		PMaterialHandle material = m_hSprayEmitter->GetPMaterial("sprites/plasmaember");
		for (int i = 0; i < 12; ++i)
		{
			// About one try in three makes an ember, some four per think.
			if (Helper_RandomInt(0, 2) != 0)
				continue;
			const Vector jitter{Helper_RandomFloat(-28.0f, 28.0f), Helper_RandomFloat(-28.0f, 28.0f),
								Helper_RandomFloat(-28.0f, 28.0f)};
			// Travel has unit length, so embers start anywhere from 60 units behind the node to
			// 120 ahead.
			const float d = Helper_RandomFloat(-60.0f, 120.0f);
			auto* p = static_cast<SimpleParticle*>(
				m_hSprayEmitter->AddParticle(sizeof(SimpleParticle), material, origin + travel * d));
			// A failed add costs just this ember; the other tries go on.
			if (!p)
				continue;
			p->m_flLifetime = 0.0f;
			// Half a second is about ten thinks, so roughly 40 embers are alive at once.
			p->m_flDieTime = 0.5f;
			p->m_vecVelocity = velocity + jitter;
			p->m_flRoll = 0.0f;
			p->m_flRollDelta = 0.0f;
			// RenderParticles draws in white with a random width and reads only position and
			// velocity, so the colour, alpha and size set here do not alter the streaks.
			p->m_uchColor[0] = p->m_uchColor[1] = p->m_uchColor[2] = 255;
			p->m_uchStartAlpha = p->m_uchEndAlpha = 255;
			p->m_uchStartSize = p->m_uchEndSize = 4;
			p->m_iFlags = 0;
			// SimulateParticles removes embers whose owner it cannot find, so this must be set
			// before they are next simulated.
			m_hSprayEmitter->m_pOwner = GetRefEHandle();
		}
	}
	SetNextClientThink(ClientCurTime() + 0.05f);
}
