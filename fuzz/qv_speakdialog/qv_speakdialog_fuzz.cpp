// A client's speak request to a spawned office character: the input's first line
// is the "speaker", the rest the "chorFile", both as the client could send them.
// The request goes through the game-event manager to every listener, as it would
// from the client, and the level runs a tick after it and ends; a name outside the
// game folder must be refused, anything else played or found missing.
#include <cstring>
#include <string>

#include "fuzz/fuzz_host.h"
#include "fuzz/fuzz_support.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_gameevents.h"
#include "platform/host/qvhost.h"
#include "server/scenes/scenecache.h"
#include "server/scenes/sceneentity.h"
#include "server/scenes/scenemanager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	// The sample level each time: the receptionist, the guard and the player, and nothing
	// left of the last input.
	CQvHost& host = qvfuzz::StandingLevel("office_guard", 1);
	const std::string text = qvfuzz::Text(data, size);
	const size_t newline = text.find('\n');
	const std::string speaker = text.substr(0, newline);
	const std::string chorFile = newline == std::string::npos ? std::string() : text.substr(newline + 1);
	CHostGameEventManager& events = host.GameEvents();
	if (IGameEvent* event = events.CreateEvent("QV_SpeakDialog", false))
	{
		// The event's strings are C texts: what a client sends ends at its first zero.
		event->SetString("speaker", speaker.c_str());
		event->SetString("chorFile", chorFile.c_str());
		events.FireEvent(event, false);
	}
	host.RunTicks(1);
	// Whatever was asked, every scene playing names a file inside the game folder.
	if (CSceneManager* manager = ExistingSceneManager())
		for (int i = 0; i < manager->m_ActiveScenes.Count(); ++i)
			if (auto* scene = dynamic_cast<CInstancedSceneEntity*>(manager->m_ActiveScenes[i].Get()))
				QV_FUZZ_CHECK(IsSafeSceneName(scene->m_szInstanceFilename));
	qvfuzz::ResetStandingLevel(false);
	return 0;
}
