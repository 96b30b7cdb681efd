// The HUD's user messages as a client of a two-player game receives them: the
// first byte picks "HudText", "HudMsg", "TextMsg", "SayText", "CloseCaption",
// "HintText", "ShowMenu", "CreditsMsg", "ItemPickup", "AmmoDenied", "VoiceMask"
// or "RequestState", the rest is its payload. Each goes to the client's hooks,
// then the elements paint a frame, half a second later. No text overruns its
// buffer and nothing is read outside the payload.
#include <cstdint>
#include <cstring>
#include <vector>

#include "brodel1/bitbuf/bitbuf.h"
#include "brodel1/convar/convar.h"
#include "platform/engine/convar_registry.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/usermessages.h"
#include "client/hud/hud.h"
#include "client/hud/hud_chat.h"
#include "client/hud/hud_closecaption.h"
#include "client/hud/hud_credits.h"
#include "client/hud/hud_hintdisplay.h"
#include "client/hud/hud_history_resource.h"
#include "client/hud/hud_menu.h"
#include "client/hud/hud_message.h"
#include "fuzz/client_fuzz_host.h"
#include "fuzz/fuzz_support.h"
#include "platform/engine/engine_client.h"

namespace
{
CQvHost& Host()
{
	static CQvHost* host = []
	{
		CQvHost* made = qvfuzz::StartClientHost("office1", 2);
		if (ConVar* captions = cvar->FindVar("closecaption"))
			captions->SetValueInt(1);
		return made;
	}();
	return *host;
}

template <class T> T* Element(const char* name) { return dynamic_cast<T*>(gHUD.FindElement(name)); }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	Host();
	static const char* const kMessages[] = {"HudText",    "HudMsg",     "TextMsg",   "SayText",
											"CloseCaption", "HintText", "ShowMenu",  "CreditsMsg",
											"ItemPickup", "AmmoDenied", "VoiceMask", "RequestState"};
	constexpr size_t kCount = sizeof(kMessages) / sizeof(kMessages[0]);
	const char* name = kMessages[size ? data[0] % kCount : 0];
	const std::vector<uint8_t> payload(size > 1 ? data + 1 : data + size, data + size);
	CBitBufferReader reader("fuzz", payload.data(), static_cast<int32_t>(payload.size()));
	usermessages->DispatchUserMessage(usermessages->FindMessageIndex(name), reader);
	QV_FUZZ_CHECK(reader.GetNumBitsRead() <= reader.GetMaxNumBits() || reader.IsOverflowed());

	for (int i = 1; i <= 6; ++i)
	{
		char record[32];
		std::snprintf(record, sizeof(record), "__NETMESSAGE__%d", i);
		const client_textmessage_t* title = engine->TextMessageGet(record);
		QV_FUZZ_CHECK(title && std::memchr(title->pMessage, 0, CHudMessage::kNetMessageTextSize));
	}
	g_engineGlobals->curtime += 0.5f;
	g_engineGlobals->realtime += 0.5f;
	g_engineGlobals->frametime = 0.5f;
	if (auto* message = Element<CHudMessage>("CHudMessage"))
		message->Paint();
	if (auto* chat = Element<CHudChat>("CHudChat"))
	{
		chat->OnTick();
		chat->Paint();
	}
	if (auto* caption = Element<CHudCloseCaption>("CHudCloseCaption"))
	{
		caption->OnTick();
		caption->Paint();
	}
	if (auto* menu = Element<CHudMenu>("CHudMenu"))
	{
		menu->SelectMenuItem(size > 1 ? data[1] % 12 : 1);
		menu->Paint();
	}
	if (auto* credits = Element<CHudCredits>("CHudCredits"))
		credits->Paint();
	if (auto* hint = Element<CHudHintDisplay>("CHudHintDisplay"))
		hint->OnThink();
	if (auto* history = Element<CHudHistoryResource>("CHudHistoryResource"))
	{
		history->Paint();
		history->Paint();
	}
	return 0;
}
