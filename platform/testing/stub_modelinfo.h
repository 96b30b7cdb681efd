#pragma once
// A model information service that knows no models, for tests and benchmarks
// that answer only the few questions they need.
#include "brodel1/math/vector.h"
#include "platform/engine/modelinfo.h"

class CStubModelInfo : public IModelInfo
{
public:
	const model_t* GetModel(int) override { return nullptr; }
	int GetModelIndex(const char*) const override { return -1; }
	const char* GetModelName(const model_t*) const override { return ""; }
	int GetModelType(const model_t*) const override { return 0; }
	const StudioHdr* GetStudiomodel(const model_t*) override { return nullptr; }
	void GetModelBounds(const model_t*, Vector& mins, Vector& maxs) const override { mins = maxs = Vector(); }
	PhysModelCollide_t* GetVCollide(int) override { return nullptr; }
	const char* GetModelKeyValueText(const model_t*) override { return ""; }
	int GetModelContents(int) override { return 0; }
	int GetModelFrameCount(const model_t*) const override { return 1; }

protected:
	~CStubModelInfo() = default;
};
