#pragma once
// Text messages: "#NAME" references to the engine's title texts (and through
// them to the localisation), and the server's "TextMsg" messages, which put up
// to four parameters into a template and print it to the console, the chat or
// the centre of the screen.
class CBitBufferReader;
class CBaseHudChat;

class IHudTextMessage
{
public:
	// Copies the text into the buffer, each "#NAME" of a title replaced by the
	// title's text (or the localised text a "#" title text names); the output
	// always ends within the buffer.
	virtual char* LocaliseTextString(const char* message, char* output, int outputSize) = 0;
	// The same into one static buffer of 1024 bytes, returned.
	virtual char* BufferedLocaliseTextString(const char* message) = 0;
	// A text that is entirely one "#NAME" of a title: the title's text, and a
	// negative effect of the title becomes the destination (negated). Anything
	// else comes back unchanged; null gives the empty text.
	virtual const char* LookupString(const char* message, int* destination = nullptr) = 0;

protected:
	~IHudTextMessage() = default;
};

class CHudTextMessage final : public IHudTextMessage
{
public:
	char* LocaliseTextString(const char* message, char* output, int outputSize) override;
	char* BufferedLocaliseTextString(const char* message) override;
	const char* LookupString(const char* message, int* destination = nullptr) override;
};

extern IHudTextMessage* hudtextmessage;

// Where a "TextMsg" prints.
enum
{
	HUD_PRINTNOTIFY = 1,
	HUD_PRINTCONSOLE = 2,
	HUD_PRINTTALK = 3,
	HUD_PRINTCENTER = 4,
};

// Reads a "TextMsg" and prints it; talk goes to the chat when there is one. The
// server's template is never used as a format: only its "%s" are filled.
void HudTextMsg(CBitBufferReader& message, CBaseHudChat* chat);
// The template with each "%s" in turn replaced by the next of the parameters
// (four at most); any other "%" stays as it is. Cut to the output's size.
void FillTextTemplate(const char* format, const char* const parameters[4], char* output, int outputSize);
