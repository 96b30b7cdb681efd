#pragma once
// Logic tests on the physics tests' own models and prop data (testdata/game),
// which are searched ahead of the sample game's while a test runs. The folder's
// prop data replaces the game's, so it goes again when the test ends: a later
// test's level reads the game's own.
#include "server/world/logic_test_util.h"

void AddPropTestData();
void RemovePropTestData();

class PropLogicTest : public LogicTest
{
protected:
	void SetUp() override;
	void TearDown() override;
};
