#pragma once
// For the client animation tests: models the host's model builder lays out,
// handed to entities through a model-info service that knows only them, and a
// clock the test moves.
#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/engine_client.h"
#include "platform/host/host_studiomodel.h"

struct StudioHdr;
struct model_t;
class IModelInfo;
class C_BaseAnimating;

// Within a small distance of each other.
::testing::AssertionResult Near(const Vector& a, const Vector& b, float tolerance = 0.01f);

class ClientModelTest : public ::testing::Test
{
protected:
	void SetUp() override;
	void TearDown() override;
	// Parses the description (a refusal fails the test) and builds the model.
	void UseModel(const char* description);
	// Builds again after the test changed the builder's records.
	void Rebuild();
	const StudioHdr* Header();
	// Gives the entity the test's model, placed at the origin.
	void PlaceModel(C_BaseAnimating* entity, const Vector& origin);
	// One rendered frame later: bone caches stale, the clock at the time.
	void NextFrame(float time);

	CHostStudioModelBuilder builder{"models/tests/anim.mdl"};
	ClientGlobals m_globals;

private:
	std::vector<unsigned char> m_image;
	IModelInfo* m_savedModelInfo = nullptr;
	ClientGlobals* m_savedGlobals = nullptr;
};
