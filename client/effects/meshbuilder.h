#pragma once
// Fills the material system's locked dynamic mesh one vertex at a time: every
// beam, rope, sprite and particle of the client is drawn through it. Colours
// are written as bytes in memory order blue, green, red, alpha.
#include <cstdint>

#include "platform/engine/material_system.h"

class CMeshBuilder
{
public:
	// Locks the mesh for primitiveCount primitives of the type (line strips and
	// loops are drawn as lines, polygons and quads as triangles).
	void Begin(IMesh* mesh, MaterialPrimitiveType_t type, int primitiveCount);
	// Works out the indices the type needs, unlocks and, when asked, draws.
	void End(bool spewData = false, bool draw = false);

	void Position3f(float x, float y, float z);
	void Position3fv(const float* v) { Position3f(v[0], v[1], v[2]); }
	void Normal3fv(const float* v);
	// Channels 0..1, each to the nearest byte of c × 255.
	void Color3f(float r, float g, float b) { Color4f(r, g, b, 1.0f); }
	void Color3fv(const float* c) { Color4f(c[0], c[1], c[2], 1.0f); }
	void Color4f(float r, float g, float b, float a);
	void Color4fv(const float* c) { Color4f(c[0], c[1], c[2], c[3]); }
	void Color4ub(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
	// Alpha, red, green, blue from the high byte to the low.
	void Color4Packed(uint32_t argb);
	void TexCoord2f(int stage, float s, float t);
	void TangentS3fv(const float* v);
	void TangentT3fv(const float* v);
	void AdvanceVertex();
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
	MaterialPrimitiveType_t m_Type = MATERIAL_TRIANGLES;
	MeshDesc_t m_Desc;
	int m_nMaxVertices = 0;
	int m_nMaxIndices = 0;
	int m_nVertexCount = 0;
	int m_nIndexCount = 0;
	// The vertex being written: the count, held at the last one once the lock is full.
	int m_nCurrent = 0;
};
