#pragma once
// Models for the animation tests, written in the host's model description
// format and laid out by the host's model builder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brodel1/math/mathlib.h"
#include "platform/host/host_studiomodel.h"

struct StudioHdr;
class CQvHost;

class CTestModel
{
public:
	// Parses the description (a refusal fails the test) and builds the model.
	explicit CTestModel(const std::string& description);
	// Builds again after the test changed the description's records.
	const StudioHdr* Rebuild();
	const StudioHdr* Header() const { return reinterpret_cast<const StudioHdr*>(m_image.data()); }
	operator const StudioHdr*() const { return Header(); }
	const std::vector<unsigned char>& Image() const { return m_image; }

	CHostStudioModelBuilder builder{"models/test.mdl"};

private:
	std::vector<unsigned char> m_image;
};

// The entity tests' host (started once) with this folder's testdata/game first.
CQvHost& AnimationTestHost();

// Empties the activity and event registries and registers the shared names again, as a level start does.
void ResetAnimationRegistries();

// Within a small tolerance, component by component.
::testing::AssertionResult Near(const Vector& a, const Vector& b, float tolerance = 0.01f);
::testing::AssertionResult SameRotation(const Quaternion& a, const Quaternion& b, float tolerance = 0.001f);
