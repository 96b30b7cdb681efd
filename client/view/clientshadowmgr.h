#pragma once
// The client's shadow manager as far as entities use it: each shadow caster
// holds one id from it, and the blend it fades with is handed on. Nothing is
// projected; the records are for whoever asks what was made.
// Stand-in: waits for CClientShadowMgr::CreateShadow, CClientShadowMgr::SetShadowFalloffBias.
#include <cstdint>
#include <vector>

#include "platform/engine/handle_base.h"

typedef uint16_t ShadowId;
constexpr ShadowId SHADOW_HANDLE_INVALID = 0xFFFF;

class CClientShadowMgrStandIn
{
public:
	// flags: 0x2 a shadow, 0x4 drawn from a texture, 0x8 redrawn every time.
	ShadowId CreateShadow(CHandleBase entity, int flags);
	void DestroyShadow(ShadowId id);
	// How far the shadow fades out with its caster's blend (0 none, 255 gone).
	void SetShadowFalloffBias(ShadowId id, uint8_t bias);

	struct Shadow
	{
		CHandleBase entity;
		int flags = 0;
		uint8_t falloffBias = 0;
		bool live = false;
	};
	// Indexed by id; a destroyed shadow's id is handed out again.
	const Shadow* Find(ShadowId id) const;
	int LiveCount() const;
	void Clear() { m_shadows.clear(); }

private:
	std::vector<Shadow> m_shadows;
};

CClientShadowMgrStandIn& ClientShadowMgrStandIn();
