#pragma once
#define QV_VERSION_MODEL_INFO_SERVER "VModelInfoServer001"

#include <cstdint>

struct model_t;
struct Vector;
struct QAngle;
struct StudioHdr;
struct PhysModelCollide_t;
struct combinedmodel_t;
class IMaterial;
class CClientSpriteModel;

class IModelInfo
{
public:
	virtual const model_t* GetModel(int modelIndex) = 0;
	virtual int GetModelIndex(const char* name) const = 0;
	virtual const char* GetModelName(const model_t* model) const = 0;
	// 1 brush model, 2 sprite, 3 studio model; 0 for none.
	virtual int GetModelType(const model_t* model) const = 0;
	// The studio model's header as the engine holds it in memory (layout in
	// platform/engine/studio.h); null for other model types or missing data.
	virtual const StudioHdr* GetStudiomodel(const model_t* model) = 0;
	// The model's bounds in its own space; zero for none.
	virtual void GetModelBounds(const model_t* model, Vector& mins, Vector& maxs) const = 0;
	// The model's collision (pieces and collision key text); null when it has none.
	virtual PhysModelCollide_t* GetVCollide(int modelIndex) = 0;
	// The model's own key text ("" for none).
	virtual const char* GetModelKeyValueText(const model_t* model) = 0;
	// A brush model's contents; 0 for other models.
	virtual int GetModelContents(int modelIndex) = 0;
	// The number of frames of a sprite model; 1 for other models, 0 for none.
	virtual int GetModelFrameCount(const model_t* model) const = 0;
	// A sprite model's record, which the engine allocates at the client's size and has the
	// client fill when first asked for; null for other models or without a client.
	virtual CClientSpriteModel* GetSpriteRecord(const model_t*) { return nullptr; }
	// A sprite model's width and height; 0 for other models.
	virtual int GetModelSpriteWidth(const model_t*) const { return 0; }
	virtual int GetModelSpriteHeight(const model_t*) const { return 0; }
	// What drawing asks of a model. A model without materials of its own is opaque, has no
	// material proxies, fills its bounds and has no radius.
	virtual bool IsTranslucent(const model_t*) const { return false; }
	virtual bool IsTranslucentTwoPass(const model_t*) const { return false; }
	virtual bool ModelHasMaterialProxy(const model_t*) const { return false; }
	virtual void RecomputeTranslucency(const model_t*) {}
	virtual void GetModelRenderBounds(const model_t* model, Vector& mins, Vector& maxs) const
	{
		GetModelBounds(model, mins, maxs);
	}
	virtual float GetModelRadius(const model_t*) const { return 0.0f; }
	// Whether its materials are lit per vertex (a detail prop must not be).
	virtual bool IsModelVertexLit(const model_t*) const { return false; }
	// The materials a brush model's surfaces are drawn with, each once; none for other models.
	virtual int GetModelMaterialCount(const model_t*) const { return 0; }
	virtual void GetModelMaterials(const model_t*, int /*count*/, IMaterial** /*materials*/) {}
	// The lighting and the base colour (three channels each, 0..1) of the model placed so where a
	// shot hit it.
	virtual void GetModelMaterialColorAndLighting(const model_t*, const Vector&, const QAngle&, const Vector&,
												  float* lighting, float* baseColour)
	{
		for (int i = 0; i < 3; ++i)
			lighting[i] = baseColour[i] = 1.0f;
	}
	// Models that include other models. The engine keeps one combined model per
	// including header (null for a header that includes nothing); a cache handle
	// names a loaded model; an included model is found by its file name (null
	// and handle 0 when it is missing).
	virtual combinedmodel_t* GetCombinedModel(const StudioHdr*) { return nullptr; }
	virtual const StudioHdr* GetStudioHeaderByHandle(int) { return nullptr; }
	virtual const StudioHdr* FindIncludedModel(const StudioHdr*, const char*, int* handle)
	{
		if (handle)
			*handle = 0;
		return nullptr;
	}
	// Animation data a model keeps outside itself, by block number (1 on); null
	// when the block cannot be loaded.
	virtual const unsigned char* GetAnimBlock(const StudioHdr*, int) { return nullptr; }
	// The header's autoplay sequences (for a combined model, the whole
	// combination's): the count, with *list pointing at the numbers; -1 from an
	// engine that keeps no lists, whose callers count them from the model.
	virtual int GetAutoplayList(const StudioHdr*, const uint16_t** list)
	{
		*list = nullptr;
		return -1;
	}

protected:
	~IModelInfo() = default;
};
