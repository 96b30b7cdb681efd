// Mutated model descriptions through the host's reader; every model it
// accepts is then walked by the animation code the way entities use it, so a
// model the host gives the game never leads the game outside the model.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "brodel1/studio/studio.h"
#include "platform/host/host_modeldesc.h"
#include "platform/host/host_studiomodel.h"
#include "platform/testing/qv_mutation_fuzz.h"
#include "platform/testing/qv_testing.h"
#include "server/animation/animation_test_util.h"
#include "server/animation/modelwalk_test_util.h"

namespace
{
std::string ReadFixture(const std::string& name)
{
	// A fixture that cannot be opened yields an empty string rather than an error, so a wrong name
	// shows up as an empty seed.
	std::ifstream in(qv::SourceDir() + "/server/animation/testdata/game/models/" + name);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

TEST(ModelDescriptionFuzz, AcceptedModelsAreSafeToAnimate)
{
	ResetAnimationRegistries();
	std::vector<std::string> seeds = {
		ReadFixture("walker.mdesc"),
		"bone root -1 0 0 0 0 0 0\nbone arm root 10 0 0 0 0 0\nbone hand arm 5 0 0 0 0 0\n"
		"procquat hand arm\ntrigger 2 0 90 0 1 0 0 0 45 0\n"
		"controller arm zr -90 90 0\nposeparam aim -90 90\nbodygroup head 3\nnode a\nnode b\ntransition a b b\n"
		"ikchain reach root arm hand\nikautolock reach 1 0\n"
		"animation a frames 3\nkey arm 0 10 0 0 0 0 0\nkey arm 2 10 0 4 0 90 0\n"
		"movement 2 1 2 0 1 0 0 3 0 0\nikrule 1 reach 0 0 0.5 0.6 1.2 compressed\nikerror 0 0 0 0 0 0 0\n"
		"animation b delta frames 2\nkey hand 1 1 0 0 0 0 0\n"
		"sequence s loop autoplay\nblend 2 1 a b\nblendparam 0 aim -90 90\nposekeys 0 -90 90\n"
		"event 0.5 AE_NPC_LEFTFOOT\nautolayer t 0 0 0 0\nnodes a b\niklock reach 1 0.5\nkeyvalues { \"k\" \"v\" }\n"
		"sequence t delta post realtime\nanim b\n",
	};
	// The words given to the mutator are fragments of the description language and extreme
	// numbers, so that mutated text can get past simple syntax checks and reach counts, names and
	// references.
	qvfuzz::Campaign campaign(seeds, qvfuzz::Mutator({"-1", "0", "1e30", "128", "4096", "loop", "delta", "\n",
													  "blend 3 3", "frames 4096", "root", "arm", "foot_l", "\"", "//",
													  "autolayer s 0 0 0 0\n", "ikrule 3 leftleg 20 0 0 1 1\n"}));
	int accepted = 0;
	int inputs = campaign.Run(qvfuzz::Iterations(1500),
							  [&accepted](const std::string& input, qvfuzz::Rng&)
							  {
								  qv::LogCapture quiet;
								  CHostStudioModelBuilder builder("models/fuzz.mdl");
								  if (!HostModelDesc_Parse("fuzz.mdesc", input.c_str(), builder))
								  {
									  // A refused description must leave no bones in the builder,
									  // so nothing half read could be built into a model. The
									  // assertion and the return leave just this callback; the
									  // campaign goes on to its next input.
									  ASSERT_TRUE(builder.m_bones.empty());
									  return;
								  }
								  ++accepted;
								  std::vector<unsigned char> image = builder.Build();
								  // The header pointer looks into the image's own bytes, so the
								  // walk has to finish before the vector goes out of scope.
								  WalkModel(reinterpret_cast<const StudioHdr*>(image.data()));
							  });
	EXPECT_GT(inputs, qvfuzz::Iterations(1500));
	// Guards against a run that passes because nearly everything was refused and nothing was
	// walked. With 1600 inputs, for example, at least 401 must be accepted.
	EXPECT_GT(accepted, inputs / 4) << "most mutations still make a model to walk";
}
} // namespace
