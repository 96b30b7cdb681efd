#pragma once
// The client's shadow manager as far as entities use it: each shadow caster
// holds one id from it, and the blend it fades with is handed on. Nothing is
// projected; the records are for whoever asks what was made.
// Flashlights' projected textures are kept as records the same way.
// Stand-in: waits for CClientShadowMgr::CreateShadow, CClientShadowMgr::SetShadowFalloffBias,
// CClientShadowMgr::CreateFlashlight, CClientShadowMgr::AddShadowToReceiver.
#include <cstdint>
#include <string>
#include <vector>

#include "brodel1/math/vector.h"
#include "platform/engine/handle_base.h"

class IClientRenderable;

typedef uint16_t ShadowId;
constexpr ShadowId SHADOW_HANDLE_INVALID = 0xFFFF;
typedef uint16_t ClientShadowHandle_t;
constexpr ClientShadowHandle_t CLIENTSHADOW_INVALID_HANDLE = 0xFFFF;

// What a flashlight projects: from origin along direction within the frustum.
struct FlashlightState
{
	Vector direction;
	Vector origin;
	float nearZ = 0.0f;
	float farZ = 0.0f;
	float horizontalFOV = 0.0f; // degrees
	float verticalFOV = 0.0f;
	float quadratic = 0.0f, linear = 0.0f, constant = 0.0f;
	float colour[3] = {0.0f, 0.0f, 0.0f};
	// A light that carries its own frame (a vehicle's headlight): its other two
	// directions and how far it reaches.
	Vector right;
	Vector up;
	float distance = 0.0f;
};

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
	void Clear()
	{
		m_shadows.clear();
		m_flashlights.clear();
	}

	// Flashlights: a handle made with its state, updated, projected (counted) and destroyed.
	ClientShadowHandle_t CreateFlashlight(const FlashlightState& state);
	void UpdateFlashlightState(ClientShadowHandle_t handle, const FlashlightState& state);
	void DestroyFlashlight(ClientShadowHandle_t handle);
	void UpdateProjectedTexture(ClientShadowHandle_t handle, bool force);
	struct Flashlight
	{
		FlashlightState state;
		int projections = 0;
		bool live = false;
	};
	const Flashlight* FindFlashlight(ClientShadowHandle_t handle) const;
	int LiveFlashlights() const;

	// The leaf system's receivers of each shadow: kept as "add SHADOW TYPE" and "remove TYPE"
	// (type 0 brush model, 1 static prop, 2 studio model).
	void AddShadowToReceiver(ClientShadowHandle_t shadow, IClientRenderable*, int type)
	{
		m_receiverLog.push_back("add " + std::to_string(shadow) + " " + std::to_string(type));
	}
	void RemoveReceiverShadows(IClientRenderable*, int type)
	{
		m_receiverLog.push_back("remove " + std::to_string(type));
	}
	std::vector<std::string> m_receiverLog;

private:
	std::vector<Shadow> m_shadows;
	std::vector<Flashlight> m_flashlights;
};

CClientShadowMgrStandIn& ClientShadowMgrStandIn();
