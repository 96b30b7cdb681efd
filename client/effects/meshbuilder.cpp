/*
 * Reserves room in a mesh for a number of primitives, takes vertices one by one, and supplies the
 * indices that turn them into lines or triangles. Begin sizes and locks the mesh, the writers fill
 * the current vertex, and End builds indices, unlocks with the counts really written and may draw.
 * Begin's sizes, MeshType and GenerateIndices must agree for each primitive type.
 */
#include "client/effects/meshbuilder.h"

#include <cmath>

namespace
{
// c × 255 rounded half away from zero, as lround does, without its library call: a fraction taken
// off its whole part is exact. Every beam vertex writes four of these.
unsigned char ToByte(float c)
{
	// There is no clamping, so c belongs in 0..1: 0.5 gives 127.5 and rounds to 128, while 2.0
	// gives 510, whose low byte is 254.
	const float x = c * 255.0f;
	int whole = static_cast<int>(x);
	const float fraction = x - static_cast<float>(whole);
	if (fraction >= 0.5f)
		++whole;
	else if (fraction <= -0.5f)
		--whole;
	return static_cast<unsigned char>(whole);
}

PrimitiveKind MeshType(PrimitiveKind type)
{
	switch (type)
	{
	case MATERIAL_LINE_STRIP:
	case MATERIAL_LINE_LOOP:
		return MATERIAL_LINES;
	case MATERIAL_POLYGON:
	case MATERIAL_QUADS:
		return MATERIAL_TRIANGLES;
	default:
		return type;
	}
}
} // namespace

void CMeshBuilder::Begin(IMesh* mesh, PrimitiveKind type, int count)
{
	m_pMesh = mesh;
	m_Type = type;
	count = count < 0 ? 0 : count;
	int vertices = count, indices = count;
	// What count means depends on the type: two quads reserve 8 vertices and 12 indices, a line
	// strip of 3 segments 4 and 6, but a polygon counts its corners, so 5 of them need 9 indices.
	switch (type)
	{
	case MATERIAL_LINES:
		vertices = indices = 2 * count;
		break;
	case MATERIAL_TRIANGLES:
		vertices = indices = 3 * count;
		break;
	case MATERIAL_TRIANGLE_STRIP:
		vertices = indices = count + 2;
		break;
	case MATERIAL_LINE_STRIP:
		vertices = count + 1;
		indices = 2 * count;
		break;
	case MATERIAL_LINE_LOOP:
		indices = 2 * count;
		break;
	case MATERIAL_POLYGON:
		indices = count >= 3 ? 3 * count - 6 : 0;
		break;
	case MATERIAL_QUADS:
		vertices = 4 * count;
		indices = 6 * count;
		break;
	default:
		break;
	}
	mesh->SetPrimitiveType(MeshType(type));
	mesh->LockMesh(vertices, indices, m_Desc);
	m_nMaxVertices = m_Desc.maxVertices;
	m_nMaxIndices = m_Desc.maxIndices;
	m_nVertexCount = m_nIndexCount = m_nCurrent = 0;
}

void CMeshBuilder::End(bool, bool draw)
{
	// An End without an open Begin does nothing; clearing the pointer below makes a second End
	// such a case.
	if (!m_pMesh)
		return;
	GenerateIndices();
	m_pMesh->UnlockMesh(m_nVertexCount, m_nIndexCount, m_Desc);
	if (draw)
		m_pMesh->Draw();
	m_pMesh = nullptr;
}

// Line strips, loops, polygons and quads get their indices here; the other
// types are drawn in vertex order unless the caller wrote indices of its own.
void CMeshBuilder::GenerateIndices()
{
	const int v = m_nVertexCount;
	// The lock may start partway into the mesh, so indices are shifted by its first vertex.
	const uint16_t base = static_cast<uint16_t>(m_Desc.firstVertex);
	auto put = [this, base](int index)
	{
		if (m_nIndexCount < m_nMaxIndices)
			m_Desc.indices[m_nIndexCount++] = static_cast<uint16_t>(base + index);
	};
	switch (m_Type)
	{
	case MATERIAL_LINE_STRIP:
		m_nIndexCount = 0;
		for (int i = 0; i + 1 < v; ++i)
		{
			put(i);
			put(i + 1);
		}
		break;
	case MATERIAL_LINE_LOOP:
		m_nIndexCount = 0;
		// The remainder joins the last vertex to the first: three give 0-1, 1-2, 2-0. A lone
		// vertex makes no line to itself.
		for (int i = 0; i < v && v > 1; ++i)
		{
			put(i);
			put((i + 1) % v);
		}
		break;
	case MATERIAL_POLYGON:
		m_nIndexCount = 0;
		// A fan around vertex 0, which suits convex outlines: four corners give 0-1-2 and 0-2-3.
		for (int i = 1; i + 1 < v; ++i)
		{
			put(0);
			put(i);
			put(i + 1);
		}
		break;
	case MATERIAL_QUADS:
		m_nIndexCount = 0;
		// An unfinished quad is left out: 7 vertices draw one.
		for (int q = 0; q + 4 <= v; q += 4)
		{
			put(q);
			put(q + 1);
			put(q + 2);
			put(q);
			put(q + 2);
			put(q + 3);
		}
		break;
	default:
		if (m_nIndexCount == 0)
			for (int i = 0; i < v; ++i)
				put(i);
		break;
	}
}

void CMeshBuilder::Normal3fv(const float* v)
{
	// A null pointer means the locked layout has no such attribute, so the write is dropped.
	if (!m_Desc.normal)
		return;
	float* p = At(m_Desc.normal, m_Desc.normalStride);
	p[0] = v[0];
	p[1] = v[1];
	p[2] = v[2];
}

void CMeshBuilder::Color4f(float r, float g, float b, float a) { Color4ub(ToByte(r), ToByte(g), ToByte(b), ToByte(a)); }

void CMeshBuilder::TangentS3fv(const float* v)
{
	if (!m_Desc.tangentS)
		return;
	float* p = At(m_Desc.tangentS, m_Desc.tangentSStride);
	p[0] = v[0];
	p[1] = v[1];
	p[2] = v[2];
}

void CMeshBuilder::TangentT3fv(const float* v)
{
	if (!m_Desc.tangentT)
		return;
	float* p = At(m_Desc.tangentT, m_Desc.tangentTStride);
	p[0] = v[0];
	p[1] = v[1];
	p[2] = v[2];
}

void CMeshBuilder::FastIndex(uint16_t index)
{
	if (m_nIndexCount < m_nMaxIndices)
		m_Desc.indices[m_nIndexCount++] = static_cast<uint16_t>(index + m_Desc.firstVertex);
}
