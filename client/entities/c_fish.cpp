/*
 * Glides a fish toward the coarse goal the server sends, and runs the hair-covered balls made by a
 * console command. For the fish, the receive table turns pool-relative numbers into a world goal,
 * OnDataChanged snaps to it once, and ClientThink then springs m_pos after it every frame and
 * writes the result to the entity. The ball's ClientThink spins and moves it, carries the hair
 * roots along, and only then steps the strand physics, whose delegate pins each strand to its
 * root. DrawModel reads nothing but the nodes that step leaves behind.
 */
#include "client/entities/c_fish.h"

#include <cmath>
#include <cstdlib>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/math_pi.h"
#include "brodel1/math/mathlib.h"
#include "client/effects/beamdraw.h"
#include "client/effects/particles_simple.h"
#include "client/entry/c_tracefilters.h"
#include "client/entry/client_clock.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/c_baseplayer.h"
#include "client/view/cliententitylist.h"
#include "client/view/clientthinklist.h"
#include "platform/engine/debug_overlay.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/material_system.h"

ConVar fish_debug("fish_debug", "0", 0x4000, "Show debug info for fish");

namespace
{
// The goal's x and y come relative to the pool, which arrives first.
void RecvProxy_FishOriginX(const RecvProxyInput* data, void* object, void* out)
{
	*static_cast<float*>(out) = data->m_Value.m_Float + static_cast<C_Fish*>(object)->m_poolOrigin.x;
}
// With the pool at y 500, a sent -20 is stored as 480.
void RecvProxy_FishOriginY(const RecvProxyInput* data, void* object, void* out)
{
	*static_cast<float*>(out) = data->m_Value.m_Float + static_cast<C_Fish*>(object)->m_poolOrigin.y;
}
} // namespace

QV_CLIENT_CLASS_IMPL(C_Fish, DT_CFish, CFish);
// The proxies add m_poolOrigin as it stands at that moment, so it has to stay ahead of m_x and
// m_y. m_z has no proxy and is used as a world height.
RECV_TABLE_BEGIN(C_Fish, DT_CFish)
RecvPropVector(RECV_MEMBER(m_poolOrigin)), RecvPropFloat(RECV_MEMBER(m_angle)),
	RecvPropFloat(RECV_MEMBER(m_x), 0, RecvProxy_FishOriginX),
	RecvPropFloat(RECV_MEMBER(m_y), 0, RecvProxy_FishOriginY), RecvPropFloat(RECV_MEMBER(m_z)),
	RecvPropInt(RECV_MEMBER(m_nModelIndex)), RecvPropInt(RECV_MEMBER(m_lifeState)),
	RecvPropFloat(RECV_MEMBER(m_waterLevel)),
RECV_TABLE_END()

C_Fish::C_Fish() = default;

void C_Fish::Spawn()
{
	C_BaseAnimating::Spawn();
	m_pos = m_vel = Vector(0, 0, 0);
	m_angles = QAngle(0, 0, 0);
	m_angle = 0.0f;
	m_deathState = 0;
	m_buoyancy = Helper_RandomFloat(0.4f, 1.0f);
	// The old distances may stay in the array: the average sums only the first m_errorHistoryCount
	// entries.
	m_errorHistoryIndex = m_errorHistoryCount = 0;
	m_averageError = 0.0f;
	SetNextClientThink(CLIENT_THINK_ALWAYS);
}

void C_Fish::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseAnimating::OnDataChanged(updateType);
	// Later updates only move the goal in m_x, m_y and m_z. Snapping on each of them would undo
	// the smoothing.
	if (updateType != UPDATE_KIND_CREATED)
		return;
	m_pos = Vector(m_x, m_y, m_z);
	m_vel = Vector(0, 0, 0);
}

void C_Fish::ClientThink()
{
	const float dt = ClientFrameTime();
	const float now = ClientCurTime();
	if (fish_debug.GetInt() && debugoverlay)
	{
		const Vector goal(m_x, m_y, m_z);
		debugoverlay->OverlayLine(&m_pos.x, &goal.x, 255, 0, 0, true, 0.1f);
		if (m_deathState)
			debugoverlay->AddTextOverlay(&m_pos.x, 0.1f, m_deathState == 1 ? "DYING" : "DEAD");
	}

	// Runs once per death, since the state leaves 0 here: the depth and the roll angle must stay
	// fixed while the fish rises.
	if (m_deathState == 0 && m_lifeState != 0)
	{
		m_deathState = 1;
		m_deathDepth = m_pos.z;
		m_deathAngle = Helper_RandomFloat(87.0f, 93.0f);
		if (Helper_RandomInt(0, 100) >= 50)
			m_deathAngle = -m_deathAngle;
	}

	// How far up from where it died the fish has come; level with the surface counts as there.
	const float rise = m_waterLevel - m_deathDepth;
	// A fish that died at height 0 under water at 100 has t = 0.5 at height 50, and so a quarter
	// of its roll, because the roll goes with t squared.
	const float t = rise != 0.0f ? (m_pos.z - m_deathDepth) / rise : 1.0f;
	if (m_deathState == 1)
	{
		m_angles.z = t * t * m_deathAngle;
		// The upward push fades as t nears 1. Two units below the surface the floating state takes
		// over.
		if (m_pos.z < m_waterLevel - 2.0f)
			m_vel.z += dt * (1.0f - t * t) * m_buoyancy;
		else
			m_deathState = 2;
	}
	else if (m_deathState == 2)
	{
		m_angles.z = t * t * m_deathAngle;
		// A spring toward half a unit under the surface; the damping at the end of this branch
		// keeps it from swinging ever wider.
		m_vel.z += dt * (m_waterLevel - m_pos.z - 0.5f) * 10.0f;
		// The entity index shifts the phase, so that dead fish side by side don't bob in step.
		const float k = static_cast<float>(entindex()) * 10.0f + now;
		m_angles.z += dt * sinf(2.33f * k) * 5.0f;
		m_angles.x += dt * sinf(4.0f * k) * 7.0f;
		m_vel.z += dt * sinf(4.0f * k) * 0.75f;
		m_vel.z += dt * sinf(3.333f * k) * 0.75f;
		m_vel.z -= dt * m_vel.z;
	}
	else
	{
		// While alive the height is taken straight from the server and only x and y are smoothed.
		// Once dead, m_z is ignored and m_vel.z carries the fish.
		m_pos.z = m_z;
		m_angles = QAngle(0, m_angle, 0);
		if (m_turnEnd >= 0.0f && now <= m_turnEnd)
		{
			const float phase = m_frequency;
			m_frequency += dt * m_wiggleRate;
			m_wiggleRate -= dt * 5.0f;
			const float elapsed = now - (m_turnEnd - m_turnDuration);
			// The swing starts at 6 degrees and shrinks evenly to nothing: 2.5 seconds into a 5
			// second wiggle it is 3 degrees at most.
			m_angles.y += (1.0f - elapsed / m_turnDuration) * 6.0f * sinf(phase);
		}
	}

	const float dx = m_x - m_pos.x, dy = m_y - m_pos.y;
	const float distance = sqrtf(dx * dx + dy * dy);
	if (m_deathState == 0)
	{
		// Compared with the average of earlier frames, so a steady lag starts no wiggle but a
		// sudden jump of the goal does. Distance 10 against an average of 3 starts one at rate 20.
		if (distance - m_averageError > 2.0f)
		{
			m_turnDuration = 5.0f;
			m_turnEnd = now + 5.0f;
			m_wiggleRate = fminf(2.0f * distance, 30.0f);
		}
		// A ring of the last kErrorHistory distances; the index wraps and overwrites the oldest.
		m_errorHistory[m_errorHistoryIndex] = distance;
		m_errorHistoryIndex = (m_errorHistoryIndex + 1) % kErrorHistory;
		if (m_errorHistoryCount < kErrorHistory)
			++m_errorHistoryCount;
		float sum = 0.0f;
		for (int i = 0; i < m_errorHistoryCount; ++i)
			sum += m_errorHistory[i];
		m_averageError = sum / static_cast<float>(m_errorHistoryCount);
	}

	// Squaring makes the pull weak near the goal: 0.25 at 10 units, 1 from 20 units on. The drag
	// below grows with it, from 2 to 8.
	float pull = fminf(0.05f * distance, 1.0f);
	pull *= pull;
	m_vel.x += dt * dx * pull * 115.0f;
	m_vel.y += dt * dy * pull * 115.0f;
	m_vel.x -= dt * (6.0f * pull + 2.0f) * m_vel.x;
	m_vel.y -= dt * (6.0f * pull + 2.0f) * m_vel.y;

	m_pos += m_vel * dt;
	SetLocalOrigin(m_pos);
	SetLocalAngles(m_angles);
	SetAbsOrigin(m_pos);
	SetAbsAngles(m_angles);
}

// --- the hairball --------------------------------------------------------------------------

C_Hairball::C_Hairball()
{
	m_Delegate.m_pParent = this;
	for (Vector& root : m_HairPositions)
	{
		// A random heading and elevation give a point on the sphere; both at 0 give (20, 0, 0)
		// with the default radius.
		const float a = Helper_RandomFloat(-MATH_PI, MATH_PI);
		const float e = Helper_RandomFloat(-MATH_PI * 0.5f, MATH_PI * 0.5f);
		root = Vector(cosf(e) * cosf(a), cosf(e) * sinf(a), sinf(e)) * m_flSphereRadius;
	}
}

void C_Hairball::CHairballDelegate::ComputeNodeAcceleration(SimpleNode_t*, int, Vector* acceleration)
{
	*acceleration = Vector(0, 0, -1500.0f);
}

// Strands may go slack but not stretch: only links longer than m_flSpringDist are shortened.
void C_Hairball::CHairballDelegate::EnforceNodeConstraints(SimpleNode_t* nodes, int)
{
	C_Hairball* ball = m_pParent;
	for (int hair = 0; hair < ball->m_nHairs; ++hair)
	{
		SimpleNode_t* strand = &nodes[hair * ball->m_nNodesPerHair];
		for (int i = 0; i + 1 < ball->m_nNodesPerHair; ++i)
		{
			Vector delta = strand[i + 1].position - strand[i].position;
			const float length = delta.Length();
			if (length <= ball->m_flSpringDist)
				continue;
			// Each end takes half the excess: a link of 14 with a limit of 10 moves both nodes by
			// 2.
			const Vector step = delta * ((length - ball->m_flSpringDist) * 0.5f / length);
			strand[i].position += step;
			strand[i + 1].position -= step;
		}
		// Done after the links, which may have dragged the root off the ball.
		strand[0].position = ball->m_TransformedHairPositions[hair];
	}
}

void C_Hairball::ClientThink()
{
	const float dt = ClientFrameTime();

	m_flCurSpinTime += dt;
	if (m_flCurSpinTime < m_flSpinDuration)
	{
		// s rises from 0 to 1 along half a cosine, 0.5 at half time, so a spin builds up gently.
		const float s = (1.0f - cosf(MATH_PI * m_flCurSpinTime / m_flSpinDuration)) * 0.5f;
		QAngle angles = GetLocalAngles();
		angles.x += s * m_flSpinRateX;
		angles.y += s * m_flSpinRateY;
		SetLocalAngles(angles);
	}
	else
	{
		// Spins and pauses alternate: a spin that has ended sets both rates to zero for a second
		// or two, and a pause that has ended draws new rates.
		if (fabsf(m_flSpinRateX) > 0.01f)
		{
			m_flSpinRateX = m_flSpinRateY = 0.0f;
			m_flSpinDuration = Helper_RandomFloat(1.0f, 2.0f);
		}
		else
		{
			m_flSpinRateX = Helper_RandomFloat(-3.0f * MATH_PI, 3.0f * MATH_PI);
			m_flSpinRateY = Helper_RandomFloat(-0.3f * MATH_PI, 0.3f * MATH_PI);
			m_flSpinDuration = Helper_RandomFloat(1.0f, 4.0f);
		}
		m_flCurSpinTime = 0.0f;
	}

	if (m_flSitStillTime > 0.0f)
	{
		m_flSitStillTime -= dt;
		if (m_flSitStillTime <= 0.0f)
		{
			Vector direction(1, 0, 0);
			float best = 0.0f;
			// Of 15 random directions the one with the farthest hit wins. Directions that hit
			// nothing are passed over, so in open space the default along x remains.
			for (int i = 0; i < 15; ++i)
			{
				Vector candidate{Helper_RandomFloat(-1, 1), Helper_RandomFloat(-1, 1), Helper_RandomFloat(-1, 1)};
				NormalizeVector(candidate);
				TraceResult trace;
				const Vector& origin = GetAbsOrigin();
				UTIL_TraceHull(origin, origin + candidate * 10000.0f, Vector(0, 0, 0), Vector(0, 0, 0), 0x200400B,
							   nullptr, 0, &trace);
				if (trace.fraction >= 1.0f)
					continue;
				if (trace.fraction > best)
				{
					best = trace.fraction;
					direction = candidate;
				}
			}
			m_vVelocity = direction * 650.0f;
			// A value not above zero selects the flying branch from the next think on.
			m_flSitStillTime = -1.0f;
		}
	}
	else
	{
		TraceResult trace;
		const Vector& origin = GetAbsOrigin();
		UTIL_TraceHull(origin, origin + m_vVelocity * dt, Vector(0, 0, 0), Vector(0, 0, 0), 0x200400B, nullptr, 0,
					   &trace);
		// A step that would hit something is not taken: the ball stays where it is and rests
		// before the next hop.
		if (trace.fraction < 1.0f)
			m_flSitStillTime = Helper_RandomFloat(1.0f, 3.0f);
		else
			SetLocalOrigin(GetLocalOrigin() + m_vVelocity * dt);
	}

	Matrix3x4 transform;
	AnglesToMatrixWithPosition(GetLocalAngles(), GetLocalOrigin(), transform);
	for (int i = 0; i < m_nHairs; ++i)
		MatrixTransformPoint(m_HairPositions[i], transform, m_TransformedHairPositions[i]);

	if (m_bFirstThink)
	{
		// Waits for the first think because CreateHairballs places the ball only after
		// constructing it. Equal current and previous positions start the nodes without speed.
		m_bFirstThink = false;
		for (int hair = 0; hair < m_nHairs; ++hair)
			for (int i = 0; i < m_nNodesPerHair; ++i)
			{
				SimpleNode_t& node = m_Nodes[hair * m_nNodesPerHair + i];
				node.position = node.previousPosition = node.drawPosition = m_TransformedHairPositions[hair];
			}
	}
	// Has to follow the transform of the roots, which EnforceNodeConstraints reads.
	m_Physics.Simulate(m_Nodes, m_nHairs * m_nNodesPerHair, &m_Delegate, dt, 0.98f);
}

int C_Hairball::DrawModel(int)
{
	if (!m_pMaterial)
		return 0;
	for (int hair = 0; hair < m_nHairs; ++hair)
	{
		CBeamSegDraw beam;
		beam.Start(m_nNodesPerHair, m_pMaterial);
		for (int i = 0; i < m_nNodesPerHair; ++i)
		{
			BeamSegment_t segment;
			segment.m_vPos = m_Nodes[hair * m_nNodesPerHair + i].drawPosition;
			segment.m_vColor = Vector(0, 0, 0);
			segment.m_flTexCoord = 0.0f;
			segment.m_flWidth = 1.0f;
			segment.m_flAlpha = 0.0f;
			beam.NextSegment(segment);
		}
		beam.End();
	}
	return 1;
}

C_Hairball* CreateHairballs()
{
	C_Hairball* first = nullptr;
	for (int i = 0; i < 20; ++i)
	{
		auto* ball = new C_Hairball;
		ball->InitializeAsClientEntity(nullptr, ball->ChooseRenderGroup());
		ball->SetNextClientThink(CLIENT_THINK_ALWAYS);
		ball->m_pMaterial = materials ? materials->LookupMaterial("cable/cable", TEXTURE_GROUP_OTHER) : nullptr;
		ball->m_flSitStillTime = 5.0f;
		// Only the first ball is handed back; the others are reached through the entity list.
		first = first ? first : ball;
		C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
		if (!player)
			break;
		Vector forward;
		AnglesToForward(player->GetAbsAngles(), forward);
		// Within 0..100 whatever the C library's largest random number: it may be far above 32767.
		auto share = [] { return static_cast<float>(rand() % 32768) * (100.0f / 32767.0f); };
		// Separate statements fix the order of the draws, which constructor arguments would leave
		// open.
		const float x = share();
		const float y = share();
		const float z = share();
		const Vector offset(x, y, z);
		ball->SetLocalOrigin(player->GetAbsOrigin() + forward * 300.0f + offset);
	}
	return first;
}

namespace
{
void CC_CreateHairball() { CreateHairballs(); }
ConCommand CreateHairball("CreateHairball", CC_CreateHairball, nullptr, 0x4000);
} // namespace
