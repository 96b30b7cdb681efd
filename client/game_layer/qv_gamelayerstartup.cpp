#include "client/game_layer/qv_gamelayerstartup.h"

#include <memory>

#include "client/entry/engine_interfaces.h"
#include "client/game_layer/qv_listenermanager.h"
#include "client/game_layer/qv_scoresystem.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/ifilesystem.h"

namespace
{
// The engine's file system opens regular files only; the size is checked before
// anything is read and again while reading, whatever the file claims.
QVTextFileParser::ReadResult ReadGameFile(const char* path, size_t limit, std::string& out)
{
	FileRef file = filesystem ? filesystem->Open(path, "rb", "GAME") : FILESYSTEM_INVALID_HANDLE;
	if (file == FILESYSTEM_INVALID_HANDLE)
		return QVTextFileParser::ReadResult::Missing;
	QVTextFileParser::ReadResult result = QVTextFileParser::ReadResult::Ok;
	if (filesystem->Size(file) > limit)
		result = QVTextFileParser::ReadResult::TooLarge;
	char chunk[4096];
	while (result == QVTextFileParser::ReadResult::Ok)
	{
		int got = filesystem->Read(chunk, sizeof(chunk), file);
		if (got <= 0)
			break;
		out.append(chunk, static_cast<size_t>(got));
		if (out.size() > limit)
			result = QVTextFileParser::ReadResult::TooLarge;
	}
	filesystem->Close(file);
	return result;
}
} // namespace

void QVGameLayerStartup::Init() { QVTextFileParser::SetFileReader(&ReadGameFile); }

void QVGameLayerStartup::Create() {}

void QVGameLayerStartup::Destroy()
{
	GetListenerManager()->Shutdown();
	QVTextFileParser::SetFileReader(nullptr);
}
