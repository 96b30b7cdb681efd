#pragma once
// The stub material system the host offers as "VMaterialSystemStub001": while the client
// measures a frame with "mat_stub", it takes the draws and drops them; questions about
// materials, textures, the viewport and the matrices go to the real material system.
#include "platform/engine/material_system.h"

class CHostMaterialSystemStub final : public IMaterialSystemStub
{
public:
	void SetRealMaterialSystem(IMaterialSystem* real) override { m_pReal = real; }
	IMaterialSystem* RealMaterialSystem() const { return m_pReal; }
	// Draws taken and dropped since the host started.
	int DroppedDraws() const { return m_droppedDraws; }

	ITexture* LookupTexture(const char* name, const char* textureGroup, bool complain = true) override;
	void Viewport(int, int, int, int) override {}
	void GetViewport(int& x, int& y, int& width, int& height) override;
	ITexture* GetRenderTarget() override;
	void SetRenderTarget(ITexture*) override {}
	void CopyRenderTargetToTexture(ITexture*) override {}
	void SetFrameBufferCopyTexture(ITexture*, int) override {}
	void ClearBuffers(bool, bool) override {}
	void ReadPixels(int x, int y, int width, int height, uint8_t* rgb) override;
	void SetHeightClipMode(int) override {}
	void SetHeightClipZ(float) override {}
	void FogMode(int) override {}
	void FogColor3f(float, float, float) override {}
	void GetFogColor(uint8_t* rgb) override;
	void FogStart(float) override {}
	void FogEnd(float) override {}
	void SetFogZ(float) override {}
	void Flush() override {}
	void DrawScreenSpaceQuad(IMaterial*) override { ++m_droppedDraws; }
	void* QueryInterface(const char* version) override;
	IMaterial* LookupMaterial(const char* name, const char* textureGroup, bool complain = true) override;
	void CacheUsedMaterials() override {}
	void Bind(IMaterial*, void* = nullptr) override {}
	IMesh* DynamicMeshFor(bool, IMesh* = nullptr, IMesh* = nullptr, IMaterial* = nullptr) override;
	void ReleaseProxyData(void*) override {}
	void MatrixMode(MatrixStackMode) override {}
	void PushMatrix() override {}
	void PopMatrix() override {}
	void LoadIdentity() override {}
	void LoadMatrix(const float*) override {}
	void GetMatrix(MatrixStackMode mode, float* matrix) override;
	void Ortho(double, double, double, double, double, double) override {}
	void EnableViewOverride(bool) override {}
	void SetViewOverrideMatrix(const float*) override {}
	void SetDepthRange(float, float) override {}
	float SphereScreenWidth(const float* centre, float radius) override;
	// No pixels are drawn, so none are counted.
	uint16_t NewOcclusionQuery() override { return 0xFFFF; }
	void FreeOcclusionQuery(uint16_t) override {}
	void StartCountingPixels(uint16_t) override {}
	void StopCountingPixels(uint16_t) override {}
	int CountedPixels(uint16_t) override { return 0; }
	void SetInStubMode(bool) override {}
	void Refresh(bool, bool, bool) override {}

private:
	// Every lock gives room in one buffer; every draw of it is dropped.
	class CDroppingMesh final : public IMesh
	{
	public:
		explicit CDroppingMesh(int& dropped) : m_dropped(dropped) {}
		void SetPrimitiveType(PrimitiveKind) override {}
		void LockMesh(int vertexCount, int indexCount, MeshWriteDesc& desc) override;
		void UnlockMesh(int, int, MeshWriteDesc&) override {}
		void Draw() override { ++m_dropped; }

	private:
		int& m_dropped;
	};

	IMaterialSystem* m_pReal = nullptr;
	int m_droppedDraws = 0;
	CDroppingMesh m_mesh{m_droppedDraws};
};
