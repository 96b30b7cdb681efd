#pragma once
// Logic tests on the physics tests' own models and prop data (testdata/game),
// which are searched ahead of the sample game's.
#include "server/world/logic_test_util.h"

class PropLogicTest : public LogicTest
{
protected:
	void SetUp() override;
};
