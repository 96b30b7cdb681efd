// Assembling the combined model of a model that includes others.
#include <map>
#include <string>
#include <vector>

#include "bench/bench_target.h"
#include "brodel1/studio/combinedmodel.h"
#include "brodel1/studio/studio.h"
#include "platform/engine/modelinfo.h"
#include "platform/testing/stub_modelinfo.h"
#include "platform/host/host_studiomodel.h"

namespace
{
// Models by cache handle (N names model N - 1) and by file name.
class CBenchModelInfo final : public CStubModelInfo
{
public:
	// Header returns pointers into these buffers, so they must outlive every use of a header.
	std::vector<std::vector<unsigned char>> images;
	std::map<std::string, int> files;

	combinedmodel_t* GetCombinedModel(const StudioHdr* header) override
	{
		// Only the root, handle 1, has a combined model; the included ones answer null. The test
		// compares addresses, so the caller must pass the pointer that Header gave out.
		return header == Header(1) ? current : nullptr;
	}
	const StudioHdr* GetStudioHeaderByHandle(int handle) override { return Header(handle); }
	const StudioHdr* FindIncludedModel(const StudioHdr*, const char* file, int* handle) override
	{
		// An unknown name yields handle 0, which Header turns into null.
		auto found = files.find(file);
		*handle = found == files.end() ? 0 : found->second;
		return Header(*handle);
	}
	const StudioHdr* Header(int handle) const
	{
		return handle >= 1 && handle <= static_cast<int>(images.size())
				   ? reinterpret_cast<const StudioHdr*>(images[handle - 1].data())
				   : nullptr;
	}
	// Points at a local of the timed loop, so it is cleared before that model is destroyed.
	combinedmodel_t* current = nullptr;
};

// A root of 500 sequences including three models of 500 sequences each; half
// of each included model's labels are new.
void BM_AddModelThreeIncludes(benchmark::State& state)
{
	CBenchModelInfo info;
	for (int m = 0; m < 4; ++m)
	{
		std::string name = "models/part" + std::to_string(m) + ".mdl";
		CHostStudioModelBuilder builder(name.c_str());
		builder.m_bones.push_back(CHostStudioModelBuilder::Bone{});
		builder.m_bones.back().name = "pelvis";
		// Model m uses 250 labels, each twice: in model 1 both s = 0 and s = 250 give seq250, the
		// first with flag 0x8, the second without (250 % 7 is 5).
		for (int s = 0; s < 500; ++s)
			builder.AddSequence(("seq" + std::to_string(s % 250 + m * 250)).c_str(), s % 7 == 0 ? 0x8 : 0);
		if (m == 0)
			for (int i = 1; i < 4; ++i)
				builder.m_includes.push_back({"part", "models/part" + std::to_string(i) + ".mdl"});
		info.images.push_back(builder.Build());
		// The image just pushed has index m, hence handle m + 1.
		info.files[name] = m + 1;
	}
	// Registers the address of a local, so it must be reset to null before the function returns.
	StudioHeader_SetModelInfo(&info);
	for (auto _ : state)
	{
		combinedmodel_t model;
		info.current = &model;
		// The root's group must exist with its handle before AddModel, whose first argument, 0, is
		// this group's index.
		model.groups[model.groups.AddToTail()].cacheHandle = 1;
		model.AddModel(0, info.Header(1));
		benchmark::DoNotOptimize(model.sequences.Count());
		info.current = nullptr;
	}
	StudioHeader_SetModelInfo(nullptr);
	BenchTarget(state, "time < 20 ms");
}
BENCHMARK(BM_AddModelThreeIncludes)->Unit(benchmark::kMillisecond);
} // namespace
