#pragma once
// The cache of flex-settings files for the whole game, and an actor's
// translation of a file's controller names to its model's controllers.
#include <memory>
#include <vector>

#include "shared/animation/flexsettings.h"
#include "shared/entry/gamesystem.h"

class CBaseFlex;

// One actor's translation of a file's controller names to its model's controllers.
struct FlexSettingsMapping_t
{
	std::vector<int> controllers; // -1 where the model lacks the name
};
bool FlexSettingsMapping_Less(const CFlexSettingsImage* const& a, const CFlexSettingsImage* const& b);

class CFlexSceneFileManager : public CAutoGameSystem
{
public:
	// Loads the phoneme classes and the random expressions the game always uses.
	bool Init() override;
	void Shutdown() override;

	// The cached image of "expressions/NAME.vfe", loaded on first use, translated
	// for the actor when one is given; null for a missing or refused file.
	const CFlexSettingsImage* FindSceneFile(CBaseFlex* actor, const char* name);

private:
	struct FlexSceneFile_t
	{
		char name[128];
		std::unique_ptr<CFlexSettingsImage> image; // null: the file was refused (warned once)
	};
	std::vector<std::unique_ptr<FlexSceneFile_t>> m_files;
};

CFlexSceneFileManager& FlexSceneFileManager();
