#pragma once
// Shared by the AI tests.
#include "platform/brodel0/dbg.h"

// Raises the developer level for one scope, so developer messages reach a log capture.
class DeveloperLevel
{
public:
	explicit DeveloperLevel(int level) : m_previous(GetDeveloperLevel()) { SetDeveloperLevel(level); }
	~DeveloperLevel() { SetDeveloperLevel(m_previous); }
	DeveloperLevel(const DeveloperLevel&) = delete;
	DeveloperLevel& operator=(const DeveloperLevel&) = delete;

private:
	int m_previous;
};
