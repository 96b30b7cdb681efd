/*
 * Keeps shadow and flashlight state in a vector of records whose index is the handle, so a handle
 * stays cheap to check but is reused once its shadow is destroyed. Setters look the record up
 * through Get and quietly do nothing for a handle that is not live. Receivers are held twice: as
 * text in each record, and as a key to handle index that lets a removal visit few records. A new
 * projection clears the texts but leaves the index alone, so the index may name shadows that no
 * longer hold the receiver.
 */
#include "platform/host/host_shadowmgr.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/engine/material_system.h"

// Takes the lowest free slot, so destroying handle 1 of 0, 1, 2 makes the next shadow 1 again, and
// an old copy of that handle then names the new shadow. Growing the vector may move the records,
// so pointers and references from Find, GetInfo or GetFlashlightFrustum should not be held across
// this call.
ShadowHandle_t CHostShadowMgr::CreateShadow(IMaterial* material, IMaterial* modelMaterial, void* userData, int kind)
{
	size_t slot = 0;
	while (slot < m_records.size() && m_records[slot].live)
		++slot;
	// Keeps the cast below from ever yielding the value that means no shadow.
	if (slot >= SHADOW_HANDLE_NONE)
		return SHADOW_HANDLE_NONE;
	if (slot == m_records.size())
		m_records.emplace_back();
	Record& record = m_records[slot];
	record = Record();
	record.live = true;
	record.kind = kind;
	record.material = material;
	record.modelMaterial = modelMaterial;
	record.userData = userData;
	return static_cast<ShadowHandle_t>(slot);
}

void CHostShadowMgr::DestroyShadow(ShadowHandle_t handle)
{
	if (Record* record = Get(handle))
		*record = Record();
}

void CHostShadowMgr::SetShadowMaterial(ShadowHandle_t handle, IMaterial* material, IMaterial* modelMaterial,
									   void* userData)
{
	if (Record* record = Get(handle))
	{
		record->material = material;
		record->modelMaterial = modelMaterial;
		record->userData = userData;
	}
}

void CHostShadowMgr::ProjectShadow(ShadowHandle_t handle, const Vector& origin, const Vector& direction,
								   const float* worldToShadow, const float* size, float maxHeight, float falloffOffset,
								   float falloffAmount, const Vector& casterOrigin)
{
	Record* record = Get(handle);
	if (!record)
		return;
	// The size comes from the destination, so the caller's array must hold at least that many
	// bytes; null is not checked for.
	std::memcpy(record->info.worldToShadow, worldToShadow, sizeof(record->info.worldToShadow));
	record->info.maxDist = maxHeight;
	record->info.falloffOffset = falloffOffset;
	record->info.falloffAmount = falloffAmount;
	record->origin = origin;
	record->direction = direction;
	record->casterOrigin = casterOrigin;
	record->size[0] = size[0];
	record->size[1] = size[1];
	// Receivers belong to one projection and must be added again after it. Clip planes are not
	// touched here; they pile up until ClearExtraClipPlanes.
	record->receivers.clear();
	++record->projections;
}

void CHostShadowMgr::ProjectFlashlight(ShadowHandle_t handle, const float* worldToShadow)
{
	Record* record = Get(handle);
	if (!record)
		return;
	std::memcpy(record->info.worldToShadow, worldToShadow, sizeof(record->info.worldToShadow));
	VMatrix matrix, inverse;
	std::memcpy(matrix.Base(), worldToShadow, sizeof(float) * 16);
	// A matrix without an inverse leaves the frustum of the previous projection in place, while
	// the rest of the record is still updated.
	if (MatrixInvertGeneral(matrix, inverse))
	{
		FrustumFromInverseProjection(inverse, record->frustum);
		// Whichever way the projection turns, every plane keeps the light's middle on its front.
		Vector middle;
		MatrixTransformPointProjective(inverse, Vector(0.5f, 0.5f, 0.5f), middle);
		for (int i = 0; i < 6; ++i)
		{
			const Plane* plane = record->frustum.GetPlane(i);
			// In front means normal dot point is at least dist. With normal (1,0,0), dist 10 and a
			// middle at x 4, 4 < 10, so the plane becomes (-1,0,0), -10, and -4 >= -10 holds. Both
			// parts must be negated to keep the same plane.
			if (DotProduct(plane->normal, middle) < plane->dist)
				record->frustum.SetPlane(i, 5, -plane->normal, -plane->dist);
		}
	}
	// Read from the stored state, so UpdateFlashlightState has to come before this call for a
	// moved light to be seen.
	record->origin = record->flashlight.origin;
	record->direction = record->flashlight.direction;
	record->receivers.clear();
	++record->projections;
}

const ShadowProjection& CHostShadowMgr::GetInfo(ShadowHandle_t handle)
{
	const Record* record = Find(handle);
	return record ? record->info : m_none;
}

const Frustum& CHostShadowMgr::GetFlashlightFrustum(ShadowHandle_t handle)
{
	const Record* record = Find(handle);
	return record ? record->frustum : m_noFrustum;
}

namespace
{
// "brush " and the model's address as the C library prints a pointer ("0x" and lower-case hex
// digits, "(nil)" for none), or "model " and the instance: a receiver's text in a record.
std::string ReceiverText(bool brush, uintptr_t value)
{
	// The digits are taken from the lowest four bits up and then written backwards: 0x1a3 gives 3,
	// a, 1 and ends as "brush 0x1a3". Zero would give no digits at all, hence its own return.
	if (!brush)
		return "model " + std::to_string(value);
	if (!value)
		return "brush (nil)";
	char text[32] = "brush 0x";
	char digits[2 * sizeof(value)];
	int count = 0;
	for (; value; value >>= 4)
		digits[count++] = "0123456789abcdef"[value & 15];
	size_t length = 8;
	while (count > 0)
		text[length++] = digits[--count];
	return std::string(text, length);
}
} // namespace

void CHostShadowMgr::AddReceiver(ShadowHandle_t handle, ReceiverKey key)
{
	if (Record* record = Get(handle))
	{
		// The set holds a handle once, but the text list takes duplicates: a model added twice to
		// one shadow appears twice, and one removal drops both.
		m_receiverHandles[key].insert(handle);
		record->receivers.push_back(ReceiverText(key.brush, key.value));
	}
}

void CHostShadowMgr::RemoveReceiverFromAll(ReceiverKey key)
{
	auto found = m_receiverHandles.find(key);
	if (found == m_receiverHandles.end())
		return;
	const std::string text = ReceiverText(key.brush, key.value);
	// Handles destroyed since are skipped by Get. The inner loop runs from the back so that an
	// erase does not shift the entries still to be looked at, and the index entry goes last
	// because this loop is reading its set.
	for (ShadowHandle_t handle : found->second)
	{
		if (Record* record = Get(handle))
			for (size_t i = record->receivers.size(); i-- > 0;)
				if (record->receivers[i] == text)
					record->receivers.erase(record->receivers.begin() + static_cast<std::ptrdiff_t>(i));
	}
	m_receiverHandles.erase(found);
}

void CHostShadowMgr::AddShadowToBrushModel(ShadowHandle_t handle, const model_t* model, const Vector&, const QAngle&)
{
	AddReceiver(handle, {true, reinterpret_cast<uintptr_t>(model)});
}

void CHostShadowMgr::RemoveAllShadowsFromBrushModel(const model_t* model)
{
	RemoveReceiverFromAll({true, reinterpret_cast<uintptr_t>(model)});
}

void CHostShadowMgr::AddShadowToModel(ShadowHandle_t handle, unsigned short instance)
{
	AddReceiver(handle, {false, instance});
}

void CHostShadowMgr::RemoveAllShadowsFromModel(unsigned short instance) { RemoveReceiverFromAll({false, instance}); }

void CHostShadowMgr::ClearExtraClipPlanes(ShadowHandle_t handle)
{
	if (Record* record = Get(handle))
		record->clipPlanes.clear();
}

void CHostShadowMgr::AddExtraClipPlane(ShadowHandle_t handle, const Vector& normal, float dist)
{
	if (Record* record = Get(handle))
		record->clipPlanes.push_back(Vector4D(normal.x, normal.y, normal.z, dist));
}

void CHostShadowMgr::EnableShadow(ShadowHandle_t handle, bool enable)
{
	if (Record* record = Get(handle))
		record->enabled = enable;
}

void CHostShadowMgr::SetFalloffBias(ShadowHandle_t handle, uint8_t bias)
{
	if (Record* record = Get(handle))
		record->info.falloffBias = bias;
}

void CHostShadowMgr::SetShadowTexCoord(ShadowHandle_t handle, float x, float y, float w, float h)
{
	if (Record* record = Get(handle))
	{
		record->info.texOrigin[0] = x;
		record->info.texOrigin[1] = y;
		record->info.texSize[0] = w;
		record->info.texSize[1] = h;
	}
}

void CHostShadowMgr::UpdateFlashlightState(ShadowHandle_t handle, const FlashlightState& state)
{
	if (Record* record = Get(handle))
		record->flashlight = state;
}

int CHostShadowMgr::LiveCount(int kind) const
{
	int count = 0;
	for (const Record& record : m_records)
		count += record.live && record.kind == kind ? 1 : 0;
	return count;
}

std::vector<std::string> CHostShadowMgr::ShadowLines() const
{
	std::vector<std::string> lines;
	for (size_t i = 0; i < m_records.size(); ++i)
	{
		const Record& record = m_records[i];
		// A shadow that was created but not yet projected has no meaningful origin or size, so it
		// gets no line; flashlights, kind 2, are left out too.
		if (!record.live || record.kind != 1 || !record.enabled || record.projections == 0)
			continue;
		const bool simple = record.material && std::strcmp(record.material->GetName(), "decals/simpleshadow") == 0;
		char line[160];
		std::snprintf(line, sizeof(line), "shadow: id %zu type %d origin %.1f %.1f %.1f size %.1f %.1f", i,
					  simple ? 1 : 2, record.origin.x, record.origin.y, record.origin.z, record.size[0],
					  record.size[1]);
		lines.push_back(line);
	}
	return lines;
}
