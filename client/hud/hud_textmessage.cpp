/*
 * Turns "#NAME" references into title texts and prints the server's text messages. HudTextMsg
 * looks up the template and its four parameters through the global hudtextmessage, joins them with
 * FillTextTemplate and sends the result to the console, the chat or the centre print.
 * LocaliseTextString is a separate path that replaces references anywhere inside a longer text.
 */
#include "client/hud/hud_textmessage.h"

#include <cstdio>
#include <cstring>

#include "brodel1/bitbuf/bitbuf.h"
#include "brodel1/convar/convar.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/hud/hud_chat.h"
#include "client/panex/toolkit.h"
#include "client/view/centerprint.h"
#include "client/view/globalpanels.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/panex/ilocalize.h"

namespace
{
CHudTextMessage g_HudTextMessage;
ConVar cl_showtextmsg("cl_showtextmsg", "1", 0, "Enable/disable text messages printing on the screen.");

// Copies at most outputSize - 1 characters, always terminated.
void Copy(char* output, int outputSize, const char* text)
{
	if (outputSize > 0)
		std::snprintf(output, static_cast<size_t>(outputSize), "%s", text ? text : "");
}
} // namespace

IHudTextMessage* hudtextmessage = &g_HudTextMessage;

char* CHudTextMessage::LocaliseTextString(const char* message, char* output, int outputSize)
{
	if (!output || outputSize <= 0)
		return output;
	int written = 0;
	auto put = [&](const char* text, int length) {
		for (int i = 0; i < length && written < outputSize - 1; ++i)
			output[written++] = text[i];
	};
	for (const char* src = message ? message : ""; *src && written < outputSize - 1;)
	{
		if (*src != '#')
		{
			put(src++, 1);
			continue;
		}
		char name[256];
		int length = 0;
		const char* after = src + 1;
		// The range from 'A' to 'z' takes in the underscore but no digits, so "#Game_over2" looks
		// up "Game_over" and the "2" is copied as ordinary text.
		while (length < 255 && *after >= 'A' && *after <= 'z')
			name[length++] = *after++;
		name[length] = '\0';
		const client_textmessage_t* title = length ? GetEngineTextMessage(name) : nullptr;
		if (!title || !title->pMessage)
		{
			// Not a title: the "#" is an ordinary character.
			put(src++, 1);
			continue;
		}
		const char* text = title->pMessage;
		char narrow[1024];
		if (text[0] == '#')
		{
			panex::ILocalize* localize = panex::GetLocalize();
			if (const char16_t* localized = localize ? localize->Find(text) : nullptr)
			{
				localize->ConvertWideToNarrow(localized, narrow, sizeof(narrow));
				text = narrow;
			}
		}
		put(text, static_cast<int>(std::strlen(text)));
		// Scanning resumes after the name, so a "#" inside the inserted title text is not looked
		// up again.
		src = after;
	}
	output[written] = '\0';
	return output;
}

char* CHudTextMessage::BufferedLocaliseTextString(const char* message)
{
	// Each call overwrites the text of the call before it, so a result must be used or copied
	// first.
	static char buffer[1024];
	return LocaliseTextString(message, buffer, sizeof(buffer));
}

const char* CHudTextMessage::LookupString(const char* message, int* destination)
{
	if (!message)
		return "";
	if (message[0] != '#')
		return message;
	const client_textmessage_t* title = GetEngineTextMessage(message + 1);
	if (!title || !title->pMessage)
		return message;
	// An effect of -3 turns the destination into 3, the chat; zero or a positive effect leaves the
	// caller's value alone.
	if (destination && title->effect < 0)
		*destination = -title->effect;
	return title->pMessage;
}

void FillTextTemplate(const char* format, const char* const parameters[4], char* output, int outputSize)
{
	if (!output || outputSize <= 0)
		return;
	int written = 0;
	int next = 0;
	auto put = [&](char c) {
		if (written < outputSize - 1)
			output[written++] = c;
	};
	for (const char* c = format ? format : ""; *c; ++c)
	{
		if (c[0] == '%' && c[1] == 's' && next < 4)
		{
			for (const char* p = parameters[next] ? parameters[next] : ""; *p; ++p)
				put(*p);
			// Moves past the 's' as well; parameter text is never scanned for "%s" itself. A fifth
			// "%s" fails the test on next and is copied literally.
			++next;
			++c;
			continue;
		}
		put(*c);
	}
	output[written] = '\0';
}

void HudTextMsg(CBitBufferReader& message, CBaseHudChat* chat)
{
	int destination = message.ReadByte();
	char text[2048];
	message.ReadString(text, sizeof(text));
	char templateText[128];
	// The lookup may return text itself, which the next ReadString overwrites, so the result is
	// copied out at once.
	Copy(templateText, sizeof(templateText), hudtextmessage->LookupString(text, &destination));

	char parameters[4][128];
	const char* parameterTexts[4];
	for (int i = 0; i < 4; ++i)
	{
		message.ReadString(text, sizeof(text));
		// No destination is passed here, so only the template's title can redirect the message.
		Copy(parameters[i], sizeof(parameters[i]), hudtextmessage->LookupString(text));
		size_t length = std::strlen(parameters[i]);
		if (length && (parameters[i][length - 1] == '\n' || parameters[i][length - 1] == '\r'))
			parameters[i][length - 1] = '\0';
		parameterTexts[i] = parameters[i];
	}
	// Checked after every string has been read, so the message is consumed even when printing is
	// off.
	if (!cl_showtextmsg.GetInt())
		return;

	char output[128];
	FillTextTemplate(templateText, parameterTexts, output, sizeof(output));
	for (char* c = output; *c; ++c)
		if (*c == '\r')
			*c = '\n';
	switch (destination)
	{
	case HUD_PRINTNOTIFY:
	{
		// One marker byte and at most 126 characters: the 128 bytes a notify line may take.
		Msg("\x01%.126s", output);
		break;
	}
	case HUD_PRINTCONSOLE:
		Msg("%s", output);
		break;
	case HUD_PRINTTALK:
		if (chat)
			chat->Printf("%s", output);
		break;
	case HUD_PRINTCENTER:
		if (internalCenterPrint)
			internalCenterPrint->ShowText(output);
		break;
	}
}
