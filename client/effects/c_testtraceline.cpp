/*
 * Draws a trace that is run afresh on each draw. The receive table fills a separate origin and
 * angles, OnDataChanged makes them the entity's local place, and DrawModel traces from the
 * resulting absolute place and puts the line and its cubes in one mesh.
 */
#include "client/effects/c_testtraceline.h"

#include <cstddef>

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "client/effects/meshbuilder.h"
#include "client/entry/c_tracefilters.h"
#include "client/entry/dt_recv.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/material_system.h"

QV_CLIENT_CLASS_IMPL(C_TestTraceline, DT_TestTraceline, CTestTraceline);

// Expands to two arguments, a name and a byte offset, for one angle of three floats in a row:
// index 2 gives "m_angRotation[2]" at 8 bytes past the first.
#define RECV_TRACE_ANGLE(i)                                                                                            \
"m_angRotation[" #i "]", static_cast<int>(offsetof(C_TestTraceline, m_angTraceRotation) + (i) * sizeof(float))

RECV_TABLE_BEGIN(C_TestTraceline, DT_TestTraceline)
RecvPropInt(RECV_MEMBER(m_clrRender)), RecvPropVector(RECV_MEMBER_NAMED(m_vecTraceOrigin, m_vecOrigin)),
	RecvPropFloat(RECV_TRACE_ANGLE(0)), RecvPropFloat(RECV_TRACE_ANGLE(1)), RecvPropFloat(RECV_TRACE_ANGLE(2)),
	RecvPropInt("moveparent", static_cast<int>(offsetof(C_TestTraceline, m_hNetworkMoveParent)), 4, 0,
				RecvProxy_IntToMoveParent),
RECV_TABLE_END()

namespace
{
constexpr float kTraceLength = 56755.84f;
constexpr int kMaskTrace = 0x400B;

// The twelve edges of a 10-unit cube, each face a closed loop of its four corners.
void DrawCube(CMeshBuilder& builder, const Vector& centre, unsigned char r, unsigned char g, unsigned char b)
{
	// Neighbours in a loop differ in one bit of their index, so each side follows a cube edge. Six
	// loops of four sides make 24 lines, each edge being drawn twice.
	static const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
	Vector corners[8];
	// Bit 4 of the index picks the x side, 2 the y side and 1 the z side: corner 5 lies at +5, -5,
	// +5 from the centre.
	for (int i = 0; i < 8; ++i)
		corners[i] = centre + Vector(i & 4 ? 5.0f : -5.0f, i & 2 ? 5.0f : -5.0f, i & 1 ? 5.0f : -5.0f);
	for (const auto& face : faces)
	{
		for (int edge = 0; edge < 4; ++edge)
		{
			builder.Position3fv(&corners[face[edge]].x);
			builder.Color4ub(r, g, b, 255);
			builder.AdvanceVertex();
			builder.Position3fv(&corners[face[(edge + 1) % 4]].x);
			builder.Color4ub(r, g, b, 255);
			builder.AdvanceVertex();
		}
	}
}
} // namespace

C_TestTraceline::C_TestTraceline()
{
	if (materials)
		m_pWireframe = materials->LookupMaterial("shadertest/wireframevertexcolor", TEXTURE_GROUP_OTHER);
}

void C_TestTraceline::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseEntity::OnDataChanged(updateType);
	// These are local values, so a parent still moves the entity.
	SetLocalOrigin(m_vecTraceOrigin);
	SetLocalAngles(m_angTraceRotation);
}

int C_TestTraceline::DrawModel(int)
{
	if (!materials || !m_pWireframe)
		return 1;
	const Vector origin = GetAbsOrigin();
	Vector forward;
	AnglesToForward(GetAbsAngles(), forward);
	TraceResult trace;
	trace.startpos = origin;
	// Set beforehand so that the line has its full length when there is no tracer.
	trace.endpos = origin + forward * kTraceLength;
	if (enginetrace)
	{
		Ray ray;
		ray.Init(origin, origin + forward * kTraceLength);
		CTraceFilterSimple filter(this, 0);
		enginetrace->TraceRay(ray, kMaskTrace, &filter, &trace);
	}
	const bool hit = trace.fraction < 1.0f;
	// The trace keeps no fraction at which it left solid: one that started in solid and got out did.
	const bool leftSolid = trace.startsolid && !trace.allsolid;
	materials->Bind(m_pWireframe);
	CMeshBuilder builder;
	// Counts lines, not vertices: 1 alone, 25 with one cube, 49 with both. It has to match what is
	// added below.
	builder.Begin(materials->DynamicMeshFor(false, nullptr, nullptr, m_pWireframe), MATERIAL_LINES,
				  1 + (hit ? 24 : 0) + (leftSolid ? 24 : 0));
	builder.Position3fv(&origin.x);
	builder.Color4ub(255, 255, 255, 255);
	builder.AdvanceVertex();
	builder.Position3fv(&trace.endpos.x);
	builder.Color4ub(255, 255, 255, 255);
	builder.AdvanceVertex();
	if (hit)
		DrawCube(builder, trace.endpos, 0, 255, 0);
	if (leftSolid)
		DrawCube(builder, trace.startpos, 255, 0, 0);
	builder.End(false, true);
	return 1;
}
