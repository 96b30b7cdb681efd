#pragma once
// The engine's projected shadows ("VEngineShadowMgr002") as the host keeps
// them: one record per shadow or flashlight, holding what the client last
// told it (materials, user data, projection, size, origin, falloff, clip
// planes, texture coordinates, receivers, enabled). Nothing is drawn; tests,
// the views lines and the top picture read the records.
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "brodel1/math/vmatrix.h"
#include "platform/engine/iclientrender.h"

class CHostShadowMgr final : public IEngineShadows
{
public:
	ShadowHandle_t CreateShadow(IMaterial* material, IMaterial* modelMaterial, void* userData, int kind) override;
	void DestroyShadow(ShadowHandle_t handle) override;
	void SetShadowMaterial(ShadowHandle_t handle, IMaterial* material, IMaterial* modelMaterial,
						   void* userData) override;
	void ProjectShadow(ShadowHandle_t handle, const Vector& origin, const Vector& direction, const float* worldToShadow,
					   const float* size, float maxHeight, float falloffOffset, float falloffAmount,
					   const Vector& casterOrigin) override;
	void ProjectFlashlight(ShadowHandle_t handle, const float* worldToShadow) override;
	const ShadowProjection& GetInfo(ShadowHandle_t handle) override;
	const Frustum& GetFlashlightFrustum(ShadowHandle_t handle) override;
	void AddShadowToBrushModel(ShadowHandle_t handle, const model_t* model, const Vector& origin,
							   const QAngle& angles) override;
	void RemoveAllShadowsFromBrushModel(const model_t* model) override;
	void AddShadowToModel(ShadowHandle_t handle, unsigned short instance) override;
	void RemoveAllShadowsFromModel(unsigned short instance) override;
	void ClearExtraClipPlanes(ShadowHandle_t handle) override;
	void AddExtraClipPlane(ShadowHandle_t handle, const Vector& normal, float dist) override;
	void EnableShadow(ShadowHandle_t handle, bool enable) override;
	void SetFalloffBias(ShadowHandle_t handle, uint8_t bias) override;
	void SetShadowTexCoord(ShadowHandle_t handle, float x, float y, float w, float h) override;
	void UpdateFlashlightState(ShadowHandle_t handle, const FlashlightState& state) override;

	struct Record
	{
		bool live = false;
		int kind = 1; // 1 shadow, 2 flashlight
		IMaterial* material = nullptr;
		IMaterial* modelMaterial = nullptr;
		void* userData = nullptr;
		ShadowProjection info;
		Vector origin, direction, casterOrigin;
		float size[2] = {0.0f, 0.0f};
		int projections = 0;
		bool enabled = true;
		std::vector<Vector4D> clipPlanes; // normal and distance
		FlashlightState flashlight;
		Frustum frustum;
		// "brush MODEL", "model INSTANCE", "prop" receivers of the last projection.
		std::vector<std::string> receivers;
	};
	// Null for a handle not live.
	const Record* Find(ShadowHandle_t handle) const
	{
		return handle < m_records.size() && m_records[handle].live ? &m_records[handle] : nullptr;
	}
	int LiveCount(int kind) const;
	const std::vector<Record>& Records() const { return m_records; }
	void Clear()
	{
		m_records.clear();
		m_receiverHandles.clear();
	}
	// "shadow: id I type T origin X Y Z size W H" for every enabled, projected shadow; type 1 blobby
	// (simple material), 2 drawn from the texture page.
	std::vector<std::string> ShadowLines() const;

private:
	Record* Get(ShadowHandle_t handle)
	{
		return handle < m_records.size() && m_records[handle].live ? &m_records[handle] : nullptr;
	}
	std::vector<Record> m_records;
	// A receiver named without its text: a brush model by its address, a model by its instance.
	// Each frame removes every moving receiver from all shadows, mostly given to none, so its
	// text is only written for one that was given.
	struct ReceiverKey
	{
		bool brush;
		uintptr_t value;
		bool operator==(const ReceiverKey& other) const { return brush == other.brush && value == other.value; }
	};
	struct ReceiverKeyHash
	{
		size_t operator()(const ReceiverKey& key) const
		{
			return std::hash<uintptr_t>()(key.value) ^ (key.brush ? 1u : 0u);
		}
	};
	// By receiver, the shadows that were given it since it was last removed from all (some may
	// have dropped it since): a model's removal looks at those alone.
	std::unordered_map<ReceiverKey, std::set<ShadowHandle_t>, ReceiverKeyHash> m_receiverHandles;
	void AddReceiver(ShadowHandle_t handle, ReceiverKey key);
	void RemoveReceiverFromAll(ReceiverKey key);
	ShadowProjection m_none;
	Frustum m_noFrustum;
};
