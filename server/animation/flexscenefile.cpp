// The game's cache of flex-settings files, loaded through the engine's file
// system (which refuses absolute paths and "..", so scene texts that name files
// stay inside the game).
#include "server/animation/flexscenefile.h"

#include "platform/brodel0/dbg.h"
#include "platform/engine/ifilesystem.h"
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
	if (!filesystem)
		return nullptr;
	char path[512];
	Q_snprintf(path, sizeof(path), "expressions/%s.vfe", name);
	FileHandle_t handle = filesystem->Open(path, "rb");
	if (!handle)
		return nullptr;
	std::vector<uint8_t> bytes(filesystem->Size(handle));
	int got = bytes.empty() ? 0 : filesystem->Read(bytes.data(), static_cast<int>(bytes.size()), handle);
	filesystem->Close(handle);
	bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);

	auto file = std::make_unique<FlexSceneFile_t>();
	Q_strncpy(file->name, name, sizeof(file->name));
	std::string error;
	file->image = CFlexSettingsImage::Load(std::move(bytes), &error);
	if (!file->image)
		Warning("%s: %s; not used\n", path, error.c_str());
	const CFlexSettingsImage* image = file->image.get();
	m_files.push_back(std::move(file));
	if (actor && image)
		actor->EnsureTranslations(image);
	return image;
}
