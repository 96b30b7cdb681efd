// A model description ("models/NAME.mdesc") as the host reads it when the game
// precaches the model: refused whole (nothing kept), or built, and then the
// model is walked the way animated entities use it, so a model the host gives
// the game never leads the game outside the model.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/host/host_modeldesc.h"
#include "platform/host/host_studiomodel.h"
#include "server/animation/modelwalk_test_util.h"
#include "shared/animation/activitylist.h"
#include "shared/animation/eventlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	static const bool registries = []
	{
		ActivityList_RegisterSharedActivities();
		EventList_AddSharedEvents();
		return true;
	}();
	(void)registries;
	const std::string text = qvfuzz::Text(data, size);
	CHostStudioModelBuilder builder("models/fuzz.mdl");
	if (!HostModelDesc_Parse("fuzz.mdesc", text.c_str(), builder))
	{
		QV_FUZZ_CHECK(builder.m_bones.empty());
		return 0;
	}
	std::vector<unsigned char> image = builder.Build();
	WalkModel(reinterpret_cast<const StudioHdr*>(image.data()));
	return 0;
}
