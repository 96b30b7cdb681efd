#pragma once
// Fills the material system's locked dynamic mesh one vertex at a time: every
// beam, rope, sprite and particle of the client is drawn through it. Colours
// are written as bytes in memory order blue, green, red, alpha.
#include <cstdint>

#include "brodel1/math/vector.h"
#include "platform/engine/material_system.h"

class CMeshBuilder
{
public:
	// Locks the mesh for primitiveCount primitives of the type (line strips and
	// loops are drawn as lines, polygons and quads as triangles).
	void Begin(IMesh* mesh, PrimitiveKind type, int primitiveCount);
	// Works out the indices the type needs, unlocks and, when asked, draws.
	void End(bool spewData = false, bool draw = false);

	// The per-vertex writers are inline: a batch of streaks calls them tens of thousands of times a frame.
	void Position3f(float x, float y, float z)
	{
		if (!m_Desc.position)
			return;
		float* p = At(m_Desc.position, m_Desc.positionStride);
		p[0] = x;
		p[1] = y;
		p[2] = z;
	}
	void Position3fv(const float* v) { Position3f(v[0], v[1], v[2]); }
	void Normal3fv(const float* v);
	// Channels 0..1, each to the nearest byte of c × 255.
	void Color3f(float r, float g, float b) { Color4f(r, g, b, 1.0f); }
	void Color3fv(const float* c) { Color4f(c[0], c[1], c[2], 1.0f); }
	void Color4f(float r, float g, float b, float a);
	void Color4fv(const float* c) { Color4f(c[0], c[1], c[2], c[3]); }
	void Color4ub(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
	{
		if (!m_Desc.color)
			return;
		unsigned char* p = m_Desc.color + m_nCurrent * m_Desc.colorStride;
		p[0] = b;
		p[1] = g;
		p[2] = r;
		p[3] = a;
	}
	void TexCoord2f(int stage, float s, float t)
	{
		if (stage < 0 || stage > 3 || !m_Desc.texCoord[stage])
			return;
		float* p = At(m_Desc.texCoord[stage], m_Desc.texCoordStride[stage]);
		p[0] = s;
		p[1] = t;
	}
	void TangentS3fv(const float* v);
	void TangentT3fv(const float* v);
	// Position3f, Color4ub and TexCoord2f(0, ...) of one vertex, then AdvanceVertex: the lock's
	// layout is read once for all three, where each byte of a colour written on its own could be
	// any of it and has it read again.
	void PositionColorTexCoord(const Vector& position, unsigned char r, unsigned char g, unsigned char b,
							   unsigned char a, float s, float t)
	{
		float* const positions = m_Desc.position;
		unsigned char* const colours = m_Desc.color;
		float* const texCoords = m_Desc.texCoord[0];
		float* const p = positions ? At(positions, m_Desc.positionStride) : nullptr;
		unsigned char* const c = colours ? colours + m_nCurrent * m_Desc.colorStride : nullptr;
		float* const uv = texCoords ? At(texCoords, m_Desc.texCoordStride[0]) : nullptr;
		if (p)
		{
			p[0] = position.x;
			p[1] = position.y;
			p[2] = position.z;
		}
		if (uv)
		{
			uv[0] = s;
			uv[1] = t;
		}
		if (c)
		{
			c[0] = b;
			c[1] = g;
			c[2] = r;
			c[3] = a;
		}
		AdvanceVertex();
	}
	// A full lock keeps overwriting its last vertex rather than writing past it.
	void AdvanceVertex()
	{
		if (m_nVertexCount < m_nMaxVertices)
			++m_nVertexCount;
		m_nCurrent = m_nVertexCount < m_nMaxVertices ? m_nVertexCount : (m_nMaxVertices > 0 ? m_nMaxVertices - 1 : 0);
	}
	// An index into this lock's vertices (the mesh's first vertex is added).
	void FastIndex(uint16_t index);

	int VertexCount() const { return m_nVertexCount; }
	int IndexCount() const { return m_nIndexCount; }
	int FirstVertex() const { return m_Desc.firstVertex; }
	bool IsBuilding() const { return m_pMesh != nullptr; }

private:
	float* At(float* base, int stride) const
	{
		return reinterpret_cast<float*>(reinterpret_cast<unsigned char*>(base) + m_nCurrent * stride);
	}
	void GenerateIndices();

	IMesh* m_pMesh = nullptr;
	PrimitiveKind m_Type = MATERIAL_TRIANGLES;
	MeshWriteDesc m_Desc;
	int m_nMaxVertices = 0;
	int m_nMaxIndices = 0;
	int m_nVertexCount = 0;
	int m_nIndexCount = 0;
	// The vertex being written: the count, held at the last one once the lock is full.
	int m_nCurrent = 0;
};
