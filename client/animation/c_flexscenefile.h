#pragma once
// The faces' shared vocabulary on the client: one registry of flex controller
// names with a weight slot each, and the expression files speech is looked up
// in, loaded on first request and kept for the library's life. A file's
// controller names are mapped to registry positions once, when it is loaded.
#include <memory>
#include <vector>

#include "shared/animation/flexsettings.h"
#include "shared/entry/gamesystem.h"

constexpr int kMaxGlobalFlexControllers = 256;
constexpr int kGlobalFlexWeights = 128; // registry positions from here on have no weight

// The registry position of the name (any case), added while there is room; -1 when full.
int FindOrAddGlobalFlexController(const char* name);
const char* GlobalFlexControllerName(int index);
// The weight of a registry position; positions without a weight read 0.
float GlobalFlexWeight(int index);
// Writes nothing for a position without a weight.
void SetGlobalFlexWeight(int index, float weight);
void AddGlobalFlexWeight(int index, float weight);
void ClearGlobalFlexWeights();

class CFlexSceneFileManager : public CAutoGameSystem
{
public:
	// Loads the three phoneme classes.
	bool Init() override;
	void Shutdown() override;

	// The expression file of that name, loaded on first request; null when it
	// cannot be opened (asked again next time) or was refused.
	CFlexSettingsImage* FindExpressionFile(const char* name);
	int LoadedCount() const { return static_cast<int>(m_files.size()); }

private:
	struct File
	{
		char name[128];
		std::unique_ptr<CFlexSettingsImage> image;
	};
	std::vector<std::unique_ptr<File>> m_files;
};

CFlexSceneFileManager& ClientFlexSceneFileManager();
