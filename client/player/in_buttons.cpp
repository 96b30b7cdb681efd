// The console's button commands ("+forward", "-forward", ...), the button states
// they hold, "impulse", and the button bits a command carries.
#include <cstdlib>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "client/entry/engine_interfaces.h"
#include "client/hud/hud.h"
#include "client/hud/iviewport.h"
#include "client/hud/voice_status.h"
#include "client/player/input.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"
#include "platform/quenlib/qstrings.h"

// Turns console button commands into button states, and those states into the fractions and bits a
// command is built from. KeyDown and KeyUp record which keys hold a button and leave press and
// release edges in its state. CInput::KeyState reads one button as a fraction, while GetButtonBits
// folds the buttons of kButtonBits into a mask. KeyState, and GetButtonBits when told to reset,
// use up edges, so their order decides which of them sees a quick tap.
uint8_t in_impulse = 0;
// Button bits to suppress. ClearInputButton adds to them, and they last until a resetting
// GetButtonBits has applied them.
int in_cancel = 0;

// In a state, 1 means held, 2 pressed and 4 released since the edges were last cleared. The down
// pair holds the codes of up to two keys, 0 marking a free slot.
kbutton in_speed, in_walk, in_jlook, in_strafe, in_commandermousemove, in_campitchup, in_campitchdown,
	in_camyawleft, in_camyawright, in_camin, in_camout, in_break, in_left, in_right, in_lookup, in_lookdown,
	in_moveleft, in_moveright, in_forward, in_back, in_moveup, in_movedown, in_klook, in_score, in_graph,
	in_attack, in_attack2, in_use, in_jump, in_duck, in_reload, in_alt1, in_zoom, in_spacebar;

ConVar cl_mouselook("cl_mouselook", "1", 0,
					"Set to 1 to use mouse for look, 0 for keyboard look. Cannot be set while connected to a server.");
ConVar joystick("joystick", "0", 0);

namespace
{

// The key code of a button command: its first argument, -1 when typed without one.
int CommandKey(bool& typed)
{
	const char* argument = engine && engine->Cmd_Argc() > 1 ? engine->Cmd_Argv(1) : "";
	typed = argument[0] == '\0';
	return typed ? -1 : atoi(argument);
}

// Two keys may share one button. If keys 119 and 128 both press it, the first sets state 3 and the
// second only fills the other slot. Releasing 119 changes nothing but its slot; releasing 128 then
// drops bit 1 and adds bit 4.
void KeyDown(kbutton* b)
{
	bool typed = false;
	int k = CommandKey(typed);
	if (k == b->down[0] || k == b->down[1])
		return; // a repeat of a key already holding it
	if (!b->down[0])
		b->down[0] = k;
	else if (!b->down[1])
		b->down[1] = k;
	else
	{
		if (!typed)
			DevMsg(1, "Three keys down for a button '%c' '%c' '%c'!\n", b->down[0], b->down[1], k);
		return;
	}
	// A second key on a button already held must not raise another press edge, or KeyState would
	// report a fresh press.
	if (b->state & 1)
		return;
	b->state |= 1 + 2;
}

void KeyUp(kbutton* b)
{
	bool typed = false;
	int k = CommandKey(typed);
	if (typed)
	{
		// Typed at the console: whatever held it lets go.
		b->down[0] = b->down[1] = 0;
		// Assigned, not or-ed: a pending press edge is dropped too, so a typed press and release
		// between two reads count as no press at all.
		b->state = 4;
		return;
	}
	if (b->down[0] == k)
		b->down[0] = 0;
	else if (b->down[1] == k)
		b->down[1] = 0;
	else
		return; // a key that never held it
	if (b->down[0] || b->down[1])
		return;
	// GetButtonBits may have cancelled the held bit while the key stayed down. The release then
	// only frees the slot and leaves no release edge.
	if (!(b->state & 1))
		return;
	b->state &= ~1;
	b->state |= 4;
}

void ShowScores(bool show)
{
	if (g_pViewportInterface)
		g_pViewportInterface->ShowPanel("scores", show);
	// Letting go of the score button also ends the voice status's squelch mode.
	if (!show && VoiceStatusExists())
		GetVoiceStatus()->ClearSquelch();
}

void IN_Impulse()
{
	// The number is cut to eight bits, so 257 becomes 1. With no argument the impulse is 0.
	if (engine)
		in_impulse = static_cast<uint8_t>(engine->Cmd_Argc() > 1 ? atoi(engine->Cmd_Argv(1)) : 0);
}

void IN_ScoreDown()
{
	KeyDown(&in_score);
	ShowScores(true);
}

void IN_ScoreUp()
{
	KeyUp(&in_score);
	ShowScores(false);
}

void IN_ForceCenterView()
{
	// Only keyboard look may recentre: under mouse look, or while the camera has the mouse, the
	// pitch stays as it is. Yaw and roll are written back unchanged.
	if (cl_mouselook.GetInt() || !input || input->CAM_InterceptingMouse() || !engine)
		return;
	QAngle viewAngles;
	engine->GetViewAngles(viewAngles);
	viewAngles.x = 0.0f;
	engine->SetViewAngles(viewAngles);
}

void IN_CamMouseMoveDown() { input->CAM_StartMouseMove(); }
void IN_CamMouseMoveUp() { input->CAM_EndMouseMove(); }
void IN_CamDistanceDown() { input->CAM_StartDistance(); }
void IN_CamDistanceUp() { input->CAM_EndDistance(); }
void IN_JoyAdvancedUpdate() { input->Joystick_Advanced(); }
void IN_Nothing() {}

// Makes the press and release functions of one button and the console commands that call them. The
// command objects register under "+name" and "-name", so the name given here is what key bindings
// must use.
#define QV_BUTTON(name, button)                                                                                        \
	void IN_##name##Down() { KeyDown(&button); }                                                                       \
	void IN_##name##Up() { KeyUp(&button); }                                                                           \
	ConCommand startCommand_##name("+" #name, IN_##name##Down);                                                        \
	ConCommand endCommand_##name("-" #name, IN_##name##Up);

QV_BUTTON(forward, in_forward)
QV_BUTTON(back, in_back)
QV_BUTTON(moveleft, in_moveleft)
QV_BUTTON(moveright, in_moveright)
QV_BUTTON(left, in_left)
QV_BUTTON(right, in_right)
QV_BUTTON(attack, in_attack)
QV_BUTTON(break, in_break)
QV_BUTTON(space, in_spacebar)
QV_BUTTON(commandermousemove, in_commandermousemove)
QV_BUTTON(campitchup, in_campitchup)
QV_BUTTON(campitchdown, in_campitchdown)
QV_BUTTON(camyawleft, in_camyawleft)
QV_BUTTON(camyawright, in_camyawright)
QV_BUTTON(camin, in_camin)
QV_BUTTON(camout, in_camout)
#undef QV_BUTTON

ConCommand startScore("+score", IN_ScoreDown);
ConCommand endScore("-score", IN_ScoreUp);
ConCommand startShowScores("+showscores", IN_ScoreDown);
ConCommand endShowScores("-showscores", IN_ScoreUp);
ConCommand startCamMouseMove("+cammousemove", IN_CamMouseMoveDown);
ConCommand endCamMouseMove("-cammousemove", IN_CamMouseMoveUp);
ConCommand startCamDistance("+camdistance", IN_CamDistanceDown);
ConCommand endCamDistance("-camdistance", IN_CamDistanceUp);
ConCommand impulse("impulse", IN_Impulse);
ConCommand force_centerview("force_centerview", IN_ForceCenterView);
ConCommand joyadvancedupdate("joyadvancedupdate", IN_JoyAdvancedUpdate);

// Bound in configs, pressing nothing in this game.
#define QV_EMPTY_BUTTON(name)                                                                                          \
	ConCommand startEmpty_##name("+" #name, IN_Nothing);                                                               \
	ConCommand endEmpty_##name("-" #name, IN_Nothing);

// These commands leave the kbutton states alone: "+jump" does not touch in_jump, although in_jump
// has a row in kButtonBits.
QV_EMPTY_BUTTON(moveup)
QV_EMPTY_BUTTON(movedown)
QV_EMPTY_BUTTON(lookup)
QV_EMPTY_BUTTON(lookdown)
QV_EMPTY_BUTTON(strafe)
QV_EMPTY_BUTTON(speed)
QV_EMPTY_BUTTON(walk)
QV_EMPTY_BUTTON(attack2)
QV_EMPTY_BUTTON(use)
QV_EMPTY_BUTTON(jump)
QV_EMPTY_BUTTON(klook)
QV_EMPTY_BUTTON(jlook)
QV_EMPTY_BUTTON(duck)
QV_EMPTY_BUTTON(reload)
QV_EMPTY_BUTTON(alt1)
QV_EMPTY_BUTTON(graph)
QV_EMPTY_BUTTON(zoom)
#undef QV_EMPTY_BUTTON

// The buttons a command's bits come from.
struct ButtonBit
{
	kbutton* button;
	int bit;
};
// GetButtonBits walks this table both to collect bits and to clear states, so a button without a
// row neither sends a bit nor has its press edge cleared there.
const ButtonBit kButtonBits[] = {
	{&in_attack, BUTTON_ATTACK},       {&in_jump, BUTTON_JUMP},         {&in_duck, BUTTON_DUCK},
	{&in_forward, BUTTON_FORWARD},     {&in_back, BUTTON_BACK},         {&in_left, BUTTON_LEFT},
	{&in_right, BUTTON_RIGHT},         {&in_moveleft, BUTTON_MOVELEFT}, {&in_moveright, BUTTON_MOVERIGHT},
	{&in_attack2, BUTTON_ATTACK2},     {&in_score, BUTTON_SCORE},       {&in_speed, BUTTON_SPEED},
};
} // namespace


// Estimates how much of the interval since the last read the button was down. Held throughout
// gives 1, pressed and still held 0.5, released 0, released and pressed again 0.75, tapped and let
// go 0.25. A tap leaves state 6, both edges without the held bit, hence 0.25.
float CInput::KeyState(kbutton* key)
{
	const bool impulseDown = (key->state & 2) != 0;
	const bool impulseUp = (key->state & 4) != 0;
	const bool down = (key->state & 1) != 0;
	float value = 0.0f;
	if (impulseDown && !impulseUp)
		value = down ? 0.5f : 0.0f;
	else if (impulseUp && !impulseDown)
		value = 0.0f;
	else if (!impulseDown && !impulseUp)
		value = down ? 1.0f : 0.0f;
	else
		value = down ? 0.75f : 0.25f;
	// Both edges are used up here, so a second read gives plain 1 or 0, and a tap already read
	// here no longer shows in GetButtonBits.
	key->state &= 1;
	return value;
}

// Without reset this only peeks and can be repeated freely; with reset it ends the interval for
// press edges and cancellations.
int CInput::GetButtonBits(bool reset)
{
	int bits = 0;
	for (const ButtonBit& b : kButtonBits)
	{
		// The press edge counts as well as the held bit, so a tap that began and ended between two
		// commands still sends its button once.
		if (b.button->state & 3)
			bits |= b.bit;
	}
	// Only the two HUD key bits are let through from the HUD; anything else in its mask is
	// ignored. They have no kbutton, but in_cancel still masks them below.
	bits |= gHUD.m_iKeyBits & (BUTTON_HUDKEY1 | BUTTON_HUDKEY2);
	if (reset)
	{
		for (const ButtonBit& b : kButtonBits)
		{
			// The release edge, 4, is left for KeyState. A cancelled button also loses its held
			// bit, and since its key still occupies a slot, key repeats cannot press it again: the
			// key must be let go first.
			int clear = 2;
			if (in_cancel & b.bit)
				clear |= 1;
			b.button->state &= ~clear;
		}
	}
	// The mask has to be applied before in_cancel is zeroed, or cancelled buttons would still go
	// out in this command.
	bits &= ~in_cancel;
	if (reset)
		in_cancel = 0;
	return bits;
}

void CInput::ClearInputButton(int bits) { in_cancel |= bits; }

// Compares without regard to case, and returns null for a null or unknown name.
kbutton* CInput::FindKey(const char* name)
{
	for (ButtonName* entry = m_pButtonNames; entry && name; entry = entry->next)
	{
		if (!Q_strcasecmp(entry->name, name))
			return entry->button;
	}
	return nullptr;
}

void CInput::AddButtonName(const char* name, kbutton* button)
{
	// The first button registered under a name keeps it; later ones are ignored. The list owns its
	// entries but not the buttons, which are globals.
	if (FindKey(name))
		return;
	ButtonName* entry = new ButtonName;
	Q_strncpy(entry->name, name, sizeof(entry->name));
	entry->button = button;
	entry->next = m_pButtonNames;
	m_pButtonNames = entry;
}

void CInput::ClearButtonNames()
{
	while (m_pButtonNames)
	{
		// The link is read before its entry is deleted. The list ends up null, so InitButtonNames
		// can fill it again.
		ButtonName* next = m_pButtonNames->next;
		delete m_pButtonNames;
		m_pButtonNames = next;
	}
}

void CInput::InitButtonNames()
{
	AddButtonName("in_graph", &in_graph);
	AddButtonName("in_jlook", &in_jlook);
	AddButtonName("in_forward", &in_forward);
	AddButtonName("in_back", &in_back);
	AddButtonName("in_moveleft", &in_moveleft);
	AddButtonName("in_moveright", &in_moveright);
	AddButtonName("in_jump", &in_jump);
	AddButtonName("in_duck", &in_duck);
	AddButtonName("in_attack", &in_attack);
	AddButtonName("in_attack2", &in_attack2);
	AddButtonName("in_spacebar", &in_spacebar);
}
