#pragma once
// The renderable base of things the leaf system draws that are no entities
// (particle effects, view beams): they answer the entity queries with none.
#include "platform/engine/handle_base.h"
#include "brodel1/math/vector.h"
#include "platform/engine/iclientnetworkable.h"

class CDefaultClientRenderable : public IClientUnknown, public IClientRenderable
{
public:
	CDefaultClientRenderable() = default;
	virtual ~CDefaultClientRenderable() = default;
	CDefaultClientRenderable(const CDefaultClientRenderable&) = delete;
	CDefaultClientRenderable& operator=(const CDefaultClientRenderable&) = delete;

	void SetRefHandle(const CHandleBase&) override {}
	const CHandleBase& GetRefHandle() const override
	{
		static const CHandleBase none;
		return none;
	}
	ICollideable* GetCollideable() override { return nullptr; }
	IClientNetworkable* GetClientNetworkable() override { return nullptr; }
	IClientRenderable* GetClientRenderable() override { return this; }
	IClientEntity* GetIClientEntity() override { return nullptr; }
	C_BaseEntity* GetBaseEntity() override { return nullptr; }
	IClientThinkable* GetClientThinkable() override { return nullptr; }

	IClientUnknown* GetIClientUnknown() override { return this; }
	IPVSNotifier* GetVisibilityNotifier() override { return nullptr; }
	unsigned short& RenderHandle() override { return m_hRenderHandle; }
	bool SetupBones(Matrix3x4*, int, int, float) override { return true; }
	// Effects are drawn blended, at their own strength.
	bool IsTransparent() override { return true; }
	void ComputeFxBlend() override {}
	int GetFxBlend() override { return 255; }
	void GetRenderBounds(Vector& mins, Vector& maxs) override { mins = maxs = Vector(); }

protected:
	// 0xFFFF while the renderable is not in the leaf system.
	unsigned short m_hRenderHandle = 0xFFFF;
};
