// The game's cache of flex-settings files, loaded through the engine's file
// system (which refuses absolute paths and "..", so scene texts that name files
// stay inside the game).
#include "server/animation/flexscenefile.h"

#include "platform/quenlib/qstrings.h"
#include "server/animation/baseflex.h"
#include "server/entry/engine_interfaces.h"

bool FlexSettingsMapping_Less(const CFlexSettingsImage* const& a, const CFlexSettingsImage* const& b)
{
	return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
}

// --- the cache --------------------------------------------------------------------------------------------

CFlexSceneFileManager& FlexSceneFileManager()
{
	static CFlexSceneFileManager manager;
	return manager;
}

namespace
{
// Registered with the game systems when the library loads.
CFlexSceneFileManager& g_RegisterFlexSceneFiles = FlexSceneFileManager();
} // namespace

bool CFlexSceneFileManager::Init()
{
	for (const char* name : {"phonemes", "phonemes_weak", "phonemes_strong", "random", "randomAlert"})
		FindSceneFile(nullptr, name);
	return true;
}

void CFlexSceneFileManager::Shutdown() { m_files.clear(); }

const CFlexSettingsImage* CFlexSceneFileManager::FindSceneFile(CBaseFlex* actor, const char* name)
{
	if (!name)
		return nullptr;
	for (const std::unique_ptr<FlexSceneFile_t>& file : m_files)
	{
		if (Q_strcasecmp(file->name, name) != 0)
			continue;
		if (actor && file->image)
			actor->EnsureTranslations(file->image.get());
		return file->image.get();
	}
	bool opened;
	std::unique_ptr<CFlexSettingsImage> loaded = LoadFlexSettingsFile(filesystem, name, &opened);
	if (!opened)
		return nullptr;
	auto file = std::make_unique<FlexSceneFile_t>();
	Q_strncpy(file->name, name, sizeof(file->name));
	file->image = std::move(loaded);
	const CFlexSettingsImage* image = file->image.get();
	m_files.push_back(std::move(file));
	if (actor && image)
		actor->EnsureTranslations(image);
	return image;
}
