#pragma once
// A material with nothing behind it for tests and benchmarks: a name, a 32 x 32 mapping, no
// page, no variables; what a test needs of it, it overrides.
#include "platform/engine/material_system.h"

class CFakeMaterial : public IMaterial
{
public:
	explicit CFakeMaterial(const char* name) : m_pName(name) {}
	const char* GetName() const override { return m_pName; }
	bool IsMissingMaterial() const override { return false; }
	void AddReference() override {}
	void ReleaseReference() override {}
	int GetMappingWidth() const override { return 32; }
	int GetMappingHeight() const override { return 32; }
	int GetNumAnimationFrames() const override { return 1; }
	bool InMaterialPage() const override { return false; }
	IMaterial* GetMaterialPage() override { return nullptr; }
	void GetMaterialOffset(float*) const override {}
	void GetMaterialScale(float*) const override {}
	bool NeedsFrameBufferTexture() const override { return false; }
	bool IsTranslucent() const override { return false; }
	IMaterialVar* FindMaterialVariable(const char*, bool* found, bool) override
	{
		if (found)
			*found = false;
		return nullptr;
	}

private:
	const char* m_pName;
};
