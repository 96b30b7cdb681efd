#pragma once
// For the client benchmarks: a model-info service that knows one studio model,
// model 1, laid out by the host's model builder.
#include <string>
#include <utility>
#include <vector>

#include "brodel1/math/vector.h"
#include "platform/engine/modelinfo.h"
#include "platform/host/host_studiomodel.h"

class CBenchModelInfo final : public IModelInfo
{
public:
	CBenchModelInfo(std::string name, std::vector<unsigned char> image) : m_name(std::move(name)), m_image(std::move(image))
	{
	}
	const model_t* GetModel(int index) override { return index == 1 ? Model() : nullptr; }
	int GetModelIndex(const char*) const override { return 1; }
	const char* GetModelName(const model_t*) const override { return m_name.c_str(); }
	int GetModelType(const model_t*) const override { return 3; }
	const StudioHdr* GetStudiomodel(const model_t* model) override
	{
		return model == Model() ? reinterpret_cast<const StudioHdr*>(m_image.data()) : nullptr;
	}
	void GetModelBounds(const model_t*, Vector& mins, Vector& maxs) const override { mins = maxs = Vector(); }
	PhysModelCollide_t* GetVCollide(int) override { return nullptr; }
	const char* GetModelKeyValueText(const model_t*) override { return ""; }
	int GetModelContents(int) override { return 0; }
	int GetModelFrameCount(const model_t*) const override { return 1; }
	static const model_t* Model()
	{
		static char token;
		return reinterpret_cast<const model_t*>(&token);
	}

private:
	std::string m_name;
	std::vector<unsigned char> m_image;
};

// A studio model of one bone, "root", for benchmarks that need a model to exist, not to move.
inline std::vector<unsigned char> BenchOneBoneModel(const char* name)
{
	CHostStudioModelBuilder model(name);
	CHostStudioModelBuilder::Bone root;
	root.name = "root";
	model.m_bones.push_back(root);
	return model.Build();
}
