#pragma once
// What each rendering feature costs: with the game almost frozen, each feature
// is switched off in turn through its console variable, the frame rate measured
// for two seconds, and the feature restored; the results are printed from the
// fastest to the slowest. "perfvisualbenchmark" starts it,
// "perfvisualbenchmark_abort" stops it early.
#include <string>
#include <vector>

#include "shared/entry/gamesystem.h"

class CPerfVisualBenchmark final : public CBaseGameSystem
{
public:
	struct BenchmarkTest
	{
		std::string variable;
		std::string testValue;
		std::string restoreValue;
		std::string description;
		float fps = 0.0f;
	};

	bool Init() override;
	void PreRender() override;

	void Start();
	// Finishes whatever the state: the mouse back, the results printed, time running again.
	void Abort();
	bool IsRunning() const { return m_bIsOn; }
	// The test being measured or settled for, and whether it is settling.
	int CurrentTest() const { return m_nCurrentTest; }
	bool IsSettling() const { return m_bWaiting; }
	const std::vector<BenchmarkTest>& Tests() const { return m_Tests; }

private:
	void Finish();
	void Print();
	static void Send(const std::string& command);

	std::vector<BenchmarkTest> m_Tests;
	bool m_bIsOn = false;
	bool m_bWaiting = false;
	int m_nCurrentTest = 0;
	float m_flNextStep = 0.0f;
	float m_flStartTime = 0.0f;
	int m_nStartFrame = 0;
	bool m_bSavedMouseEnable = false;
};
