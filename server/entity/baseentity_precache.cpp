// Model precache, the precache-allowed switch, and the base entity's models.
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/modelinfo.h"
#include "server/entity/baseentity.h"
#include "server/entity/modelsoundscache.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"
#include "shared/animation/studio_queries.h"

namespace
{
bool g_bPrecacheAllowed = false;
const int kModelTypeBrush = 1;
const int kModelTypeStudio = 3;
} // namespace

bool CBaseEntity::IsPrecacheAllowed() { return g_bPrecacheAllowed; }
void CBaseEntity::SetAllowPrecache(bool allow) { g_bPrecacheAllowed = allow; }

// Gives back the engine's index for the model, or -1 for a null or empty name, without an engine,
// or when the engine finds no index for it.
int CBaseEntity::PrecacheModel(const char* name)
{
	if (!name || !name[0])
	{
		Msg("Attempting to precache model, but model name is NULL\n");
		return -1;
	}
	// Being late only draws a warning, and only for a name the engine does not hold yet; the model
	// is still precached below.
	if (!g_bPrecacheAllowed && engine && !engine->IsModelPrecached(name))
		Warning("Late precache of %s\n", name);
	if (!engine)
		return -1;
	int index = engine->PrecacheModel(name, true);
	if (index == -1)
		return -1;
	const model_t* model = modelinfo ? modelinfo->GetModel(index) : nullptr;
	// Only a studio model goes on to the activity check, and its sounds are precached with it when
	// the cache has an entry under the same name.
	if (model && modelinfo->GetModelType(model) == kModelTypeStudio)
	{
		StudioHdr_VerifyActivityIndex(modelinfo->GetStudiomodel(model));
		if (const CModelSoundCache* entry = g_ModelSoundsCache.Get(name))
			entry->PrecacheSoundList();
	}
	return index;
}

void CBaseEntity::Precache() {}

const model_t* CBaseEntity::GetModel() { return modelinfo ? modelinfo->GetModel(GetModelIndex()) : nullptr; }

void CBaseEntity::SetModel(const char* modelName)
{
	if (modelinfo && modelName)
	{
		const model_t* model = modelinfo->GetModel(modelinfo->GetModelIndex(modelName));
		// This is a message and not a refusal: the non-brush model is still set below.
		if (model && modelinfo->GetModelType(model) != kModelTypeBrush)
			Msg("Setting CBaseEntity to non-brush model %s\n", modelName);
	}
	UTIL_SetModel(this, modelName);
	NetworkStateChanged();
}

// SHAPE_BSP settles the answer without looking at the model. SHAPE_VPHYSICS does not, so there the
// model's own type decides, and no model means false.
bool CBaseEntity::IsBSPModel() const
{
	if (GetSolid() == SHAPE_BSP)
		return true;
	if (GetSolid() == SHAPE_VPHYSICS && modelinfo)
	{
		const model_t* model = modelinfo->GetModel(GetModelIndex());
		return model && modelinfo->GetModelType(model) == kModelTypeBrush;
	}
	return false;
}
