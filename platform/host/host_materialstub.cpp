/*
 * Stands in for the material system while draws are dropped. Questions go on to the real system
 * set with SetRealMaterialSystem; without one they get neutral answers: null, zero or the identity
 * matrix. Drawing needs no real system, as callers get the stub's own mesh, whose locks all point
 * at the shared scratch variables.
 */
#include "platform/host/host_materialstub.h"

#include <cstring>

namespace
{
// What a locked dropping mesh lets the caller write: every vertex lands on the same few floats.
float g_scratch[16];
unsigned char g_scratchColour[4];
uint16_t g_scratchIndex;
} // namespace

ITexture* CHostMaterialSystemStub::LookupTexture(const char* name, const char* textureGroup, bool complain)
{
	return m_pReal ? m_pReal->LookupTexture(name, textureGroup, complain) : nullptr;
}

void CHostMaterialSystemStub::GetViewport(int& x, int& y, int& width, int& height)
{
	if (m_pReal)
		m_pReal->GetViewport(x, y, width, height);
	else
		x = y = width = height = 0;
}

ITexture* CHostMaterialSystemStub::GetRenderTarget() { return m_pReal ? m_pReal->GetRenderTarget() : nullptr; }

// Three bytes are cleared per pixel. The sizes are widened before they are multiplied, so a large
// picture does not overflow an int.
void CHostMaterialSystemStub::ReadPixels(int, int, int width, int height, uint8_t* rgb)
{
	// Nothing was drawn: the pixels are black.
	if (rgb && width > 0 && height > 0)
		std::memset(rgb, 0, static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
}

void CHostMaterialSystemStub::GetFogColor(uint8_t* rgb)
{
	if (m_pReal)
		m_pReal->GetFogColor(rgb);
	else if (rgb)
		rgb[0] = rgb[1] = rgb[2] = 0;
}

void* CHostMaterialSystemStub::QueryInterface(const char* version)
{
	return m_pReal ? m_pReal->QueryInterface(version) : nullptr;
}

IMaterial* CHostMaterialSystemStub::LookupMaterial(const char* name, const char* textureGroup, bool complain)
{
	return m_pReal ? m_pReal->LookupMaterial(name, textureGroup, complain) : nullptr;
}

IMesh* CHostMaterialSystemStub::DynamicMeshFor(bool, IMesh*, IMesh*, IMaterial*) { return &m_mesh; }

void CHostMaterialSystemStub::GetMatrix(MatrixStackMode mode, float* matrix)
{
	// Without a real system the answer is the identity: the diagonal of the 16 floats lies at 0,
	// 5, 10 and 15, the multiples of 5.
	if (m_pReal)
		m_pReal->GetMatrix(mode, matrix);
	else if (matrix)
		for (int i = 0; i < 16; ++i)
			matrix[i] = i % 5 == 0 ? 1.0f : 0.0f;
}

float CHostMaterialSystemStub::SphereScreenWidth(const float* centre, float radius)
{
	return m_pReal ? m_pReal->SphereScreenWidth(centre, radius) : 0.0f;
}

void CHostMaterialSystemStub::CDroppingMesh::LockMesh(int vertexCount, int, MeshWriteDesc& desc)
{
	desc = MeshWriteDesc();
	desc.position = desc.normal = desc.tangentS = desc.tangentT = g_scratch;
	for (float*& stage : desc.texCoord)
		stage = g_scratch;
	desc.color = g_scratchColour;
	desc.indices = &g_scratchIndex;
	// Every vertex asked for is granted, since they all share one place; a negative count becomes
	// zero.
	desc.maxVertices = vertexCount < 0 ? 0 : vertexCount;
	desc.maxIndices = 0;
}
