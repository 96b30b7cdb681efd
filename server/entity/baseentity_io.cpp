// Input dispatch and the inputs every entity has; the I/O debug messages.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "brodel1/containers/stringpool.h"
#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "brodel1/math/vector.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/quenlib/qstrings.h"
#include "server/animation/baseanimating.h"
#include "server/effects/effect_dispatch.h"
#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"
#include "server/entity/entityoutput.h"
#include "server/entity/eventqueue.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"

namespace
{
// Off by default. AcceptInput reads it on each call, so a change takes effect with the next input.
ConVar ent_messages_draw("ent_messages_draw", "0", 0x4000, "Visualizes all entity input/output activity.");

// Bit of m_debugOverlays that switches on an entity's message list: AcceptInput then records
// inputs, and DrawTimedDebugText heads the lines with the entity's name.
const int kOverlayMessageBit = 0x10;

const char* ValueText(const variant_t& value)
{
	return value.FieldType() == FIELD_STRING ? STRING(value.StringID()) : value.ToString();
}

void DrawInput(CBaseEntity* receiver, CBaseEntity* caller, const char* inputName)
{
	const float duration = 3.0f;
	const Vector mins(-4, -4, -4);
	const Vector maxs(4, 4, 4);
	const Vector& to = receiver->GetAbsOrigin();
	if (caller)
	{
		const Vector& from = caller->GetAbsOrigin();
		DebugOverlay_Line(from, to, 255, 255, 255, false, duration);
		DebugOverlay_Box(from, mins, maxs, 255, 0, 0, 0, duration);
	}
	DebugOverlay_Text(to, inputName, false, duration);
	DebugOverlay_Box(to, mins, maxs, 0, 255, 0, 0, duration);
}

// Of one entity class: the input rows of every table of its chain, in the order a dispatch
// reads them, each with a hash of its folded name. A dispatch then compares names only where
// the hashes agree, not every input row of every table (events name inputs by the thousand).
struct InputIndex
{
	// Tells an index never filled from one filled for a class without rows, whose rows and
	// rowCount could equal these defaults.
	bool made = false;
	const fielddesc_t* rows = nullptr; // of the class's own table, when the index was made
	int rowCount = 0;
	// Holds pointers into the tables, not copies, so the tables must outlive the index.
	std::vector<std::pair<uint32_t, fielddesc_t*>> inputs;
};

// The first input row named inputName in the chain from map, the most derived table first.
fielddesc_t* FindInput(datadesc_t* map, const char* inputName)
{
	if (!map)
		return nullptr;
	// Lives for the whole run with one entry per most derived table, so a chain is walked once per
	// class and not once per input. Calls must not overlap from several threads, since operator[]
	// may insert.
	static std::unordered_map<const datadesc_t*, InputIndex> indexes;
	InputIndex& index = indexes[map];
	// Rebuilds on the first call for a class, or when its own table has another address or row
	// count. Base tables are not compared, so they must stay fixed once indexed.
	if (!index.made || index.rows != map->dataDesc || index.rowCount != map->dataNumFields)
	{
		index.made = true;
		index.rows = map->dataDesc;
		index.rowCount = map->dataNumFields;
		index.inputs.clear();
		// Going from derived to base puts a derived row ahead of a base row of the same name. The
		// search below stops at the first match, so the derived input wins.
		for (datadesc_t* table = map; table; table = table->baseMap)
			for (int i = 0; i < table->dataNumFields; ++i)
			{
				// Must be a reference: its address goes into the index, and the address of a local
				// copy would dangle.
				fielddesc_t& field = table->dataDesc[i];
				if ((field.flags & FDESC_INPUT) && field.externalName)
					index.inputs.emplace_back(CaselessHash(field.externalName), &field);
			}
	}
	// CaselessHash has to agree for names that Q_strcasecmp calls equal, or "open" would miss a
	// row named "Open". Different names may share a hash, so the text is still compared.
	const uint32_t hash = CaselessHash(inputName);
	for (const auto& [rowHash, field] : index.inputs)
		if (rowHash == hash && Q_strcasecmp(field->externalName, inputName) == 0)
			return field;
	return nullptr;
}
} // namespace

// Finds the row for inputName, converts value to the row's type, then calls the handler or stores
// the value in the member. True means a row was found and the value fitted, even if the row has
// neither handler nor key flag. False means no such input or a failed conversion. The value is a
// copy, so Convert leaves the sender's variant alone.
bool CBaseEntity::AcceptInput(const char* inputName, CBaseEntity* activator, CBaseEntity* caller, variant_t value,
							  int outputID)
{
	if (!inputName)
		inputName = "";
	if (ent_messages_draw.GetBool())
		DrawInput(this, caller, inputName);

	if (fielddesc_t* found = FindInput(GetDataDescMap(), inputName))
	{
		fielddesc_t& field = *found;
		if (caller)
		{
			DevMsg(2, "input %s: %s.%s(%s)\n", STRING(caller->GetEntityName()), GetDebugName(), inputName,
				   ValueText(value));
		}
		else
		{
			DevMsg(2, "input <NULL>: %s.%s(%s)\n", GetDebugName(), inputName, ValueText(value));
		}
		// Recorded before the conversion, so the message shows the value as it was sent and also
		// covers inputs refused below.
		if (m_debugOverlays & kOverlayMessageBit)
			ShowInputMessage(inputName, caller, value);

		// Equal types need no conversion. An input sent without a parameter also reaches a string
		// row unconverted, so that handler sees a FIELD_VOID value; for an integer row the same
		// input does go through Convert.
		if (value.FieldType() != field.fieldType &&
			!(value.FieldType() == FIELD_VOID && field.fieldType == FIELD_STRING))
		{
			if (!value.Convert(field.fieldType))
			{
				Warning("!! ERROR: bad input/output link:\n!! %s(%s,%s) doesn't match type from %s(%s)\n",
						GetClassname(), GetDebugName(), inputName, caller ? caller->GetClassname() : "<null>",
						caller ? STRING(caller->GetEntityName()) : "<null>");
				return false;
			}
		}

		// A handler takes precedence: a row that has both a handler and FDESC_KEY is not written
		// to directly.
		if (field.inputFunc)
		{
			InputData data;
			data.pActivator = activator;
			data.pCaller = caller;
			data.value = value;
			// More than a label: InputUse reads this number as its UseMode.
			data.nOutputID = outputID;
			(this->*field.inputFunc)(data);
		}
		else if (field.flags & FDESC_KEY)
		{
			// Writes raw memory at the row's byte offset from this, which is why the type had to
			// be settled first.
			value.CopyTo(reinterpret_cast<char*>(this) + field.fieldOffset);
		}
		// Marks the entity whatever the handler did, so a handler need not do it. The entity must
		// therefore still exist when its handler returns, even after InputKill.
		NetworkStateChanged();
		return true;
	}

	DevMsg(2, "unhandled input: (%s) -> (%s,%s)\n", inputName, GetClassname(), GetDebugName());
	return false;
}

void NotifyDeliverNamedEvent(CBaseEntity* watcher, CBaseEntity* watched, const char* eventName)
{
	// The watched entity is both activator and caller, and the value is empty. Without a watcher
	// nothing happens.
	if (watcher)
		watcher->AcceptInput(eventName, watched, watched, variant_t(), 0);
}

// --- I/O debug messages ----------------------------------------------------------------------

struct TimedDebugText
{
	// Owned by the entry and made with new[], so it must be freed with delete[] before the entry
	// itself.
	char* text;
	int endTime;
	int startTime;
	TimedDebugText* next;
};

namespace
{
const int kMessageSeconds = 10;
const int kMaxTimedLines = 10;
} // namespace

// Copies the text, so callers may pass a local buffer, as ShowInputMessage does. Null is stored as
// an empty line.
void CBaseEntity::AddTimedDebugText(const char* text, int durationSeconds)
{
	const float now = g_engineGlobals ? g_engineGlobals->curtime : 0.0f;
	size_t length = strlen(text ? text : "");
	TimedDebugText* entry = new TimedDebugText;
	entry->text = new char[length + 1];
	memcpy(entry->text, text ? text : "", length + 1);
	entry->startTime = static_cast<int>(now);
	// Both times lose their fraction: a ten-second text added at 12.7 runs from 12 to 22.
	entry->endTime = static_cast<int>(now + static_cast<float>(durationSeconds));
	// New entries go to the front, so the list runs from newest to oldest; the line limit in
	// DrawTimedDebugText relies on that.
	entry->next = m_pTimedOverlay;
	m_pTimedOverlay = entry;
}

void CBaseEntity::RemoveAllTimedDebugText()
{
	while (TimedDebugText* entry = m_pTimedOverlay)
	{
		// The link must be read before the entry is deleted.
		m_pTimedOverlay = entry->next;
		delete[] entry->text;
		delete entry;
	}
}

void CBaseEntity::DrawTimedDebugText()
{
	const float now = g_engineGlobals ? g_engineGlobals->curtime : 0.0f;
	if (m_debugOverlays & kOverlayMessageBit)
	{
		char name[300];
		snprintf(name, sizeof(name), "[%s]", m_iName ? STRING(m_iName) : GetClassname());
		DebugOverlay_EntityText(entindex(), 0, name, 0.0f, 255, 255, 255, 255);
	}

	const bool paused = IoPaused();
	int line = 1;
	// Points at the pointer that leads to the current entry, either the head or some entry's next,
	// so removal needs no special case for the head.
	TimedDebugText** link = &m_pTimedOverlay;
	while (TimedDebugText* entry = *link)
	{
		// While paused nothing expires, but the line limit still holds. Entries past the tenth
		// drawn line are deleted, not just hidden, and those are the oldest.
		if ((!paused && static_cast<float>(entry->endTime) < now) || line > kMaxTimedLines)
		{
			*link = entry->next;
			delete[] entry->text;
			delete entry;
			// Neither line nor link moves on, because *link already leads to the following entry.
			continue;
		}
		// Runs from 0 for a new text to 255 at its end. An entry from 12 to 22 drawn at 14.5 gets
		// 2.5 / 10 * 255, cut to 63, so it is no longer fresh and is drawn with alpha 192. A
		// paused entry stays at 0, fully bright.
		int fade = 0;
		if (!paused)
		{
			// A text of no duration is at its end as soon as it is made.
			fade = entry->endTime > entry->startTime
					   ? static_cast<int>((now - static_cast<float>(entry->startTime)) /
										  static_cast<float>(entry->endTime - entry->startTime) * 255.0f)
					   : 255;
		}
		// For a ten-second message this covers about the first two seconds.
		const bool fresh = fade <= 49;
		DebugOverlay_EntityText(entindex(), line, entry->text, 0.0f, fresh ? 255 : 185, fresh ? 205 : 145,
								fresh ? 205 : 145, 255 - (fade > 0 ? fade : 0));
		++line;
		link = &entry->next;
	}
}

void CBaseEntity::ShowOutputMessage(CEventAction* action)
{
	if (!action)
		return;
	const float now = g_engineGlobals ? g_engineGlobals->curtime : 0.0f;
	char text[600];
	if (action->m_flDelay != 0.0f)
	{
		snprintf(text, sizeof(text), "%3.1f  (%s) --> (%s),%.1f) \n", static_cast<double>(now),
				 STRING(action->m_iTargetInput), STRING(action->m_iTarget), static_cast<double>(action->m_flDelay));
	}
	else
	{
		snprintf(text, sizeof(text), "%3.1f  (%s) --> (%s)\n", static_cast<double>(now), STRING(action->m_iTargetInput),
				 STRING(action->m_iTarget));
	}
	AddTimedDebugText(text, kMessageSeconds);

	const char* name = m_iName ? STRING(m_iName) : GetClassname();
	if (action->m_flDelay != 0.0f)
	{
		DevMsg(2, "output: (%s,%s) -> (%s,%s,%.1f)\n", GetClassname(), name, STRING(action->m_iTarget),
			   STRING(action->m_iTargetInput), static_cast<double>(action->m_flDelay));
	}
	else
	{
		DevMsg(2, "output: (%s,%s) -> (%s,%s)\n", GetClassname(), name, STRING(action->m_iTarget),
			   STRING(action->m_iTargetInput));
	}
}

// Adds one line to the entity's list and one to the developer log. Integer and string parameters
// are printed beside the input name; with another type, such as a float, the name stands alone.
void CBaseEntity::ShowInputMessage(const char* inputName, CBaseEntity* caller, const variant_t& value)
{
	const char* receiverName = m_iName ? STRING(m_iName) : GetClassname();
	const char* callerName = !caller ? "<null>" : caller->m_iName ? STRING(caller->m_iName) : caller->GetClassname();
	const double now = g_engineGlobals ? g_engineGlobals->curtime : 0.0;
	char text[600];
	if (value.FieldType() == FIELD_INTEGER)
		snprintf(text, sizeof(text), "%3.1f  (%s,%d) <-- (%s)\n", now, inputName, value.Int(), callerName);
	else if (value.FieldType() == FIELD_STRING)
		snprintf(text, sizeof(text), "%3.1f  (%s,%s) <-- (%s)\n", now, inputName, STRING(value.StringID()), callerName);
	else
		snprintf(text, sizeof(text), "%3.1f  (%s) <-- (%s)\n", now, inputName, callerName);
	AddTimedDebugText(text, kMessageSeconds);

	if (value.FieldType() == FIELD_INTEGER)
	{
		DevMsg(2, "input: (%s,%d) -> (%s,%s), from (%s)\n", inputName, value.Int(), GetClassname(), receiverName,
			   callerName);
	}
	else if (value.FieldType() == FIELD_STRING)
	{
		DevMsg(2, "input: (%s,%s) -> (%s,%s), from (%s)\n", inputName, STRING(value.StringID()), GetClassname(),
			   receiverName, callerName);
	}
	else
	{
		DevMsg(2, "input: (%s) -> (%s,%s), from (%s)\n", inputName, GetClassname(), receiverName, callerName);
	}
}

// --- parenting by name -------------------------------------------------------------------------

void CBaseEntity::SetParentByName(string_t parentName, CBaseEntity* searchingEntity, int attachment)
{
	// A null or empty name means no parent, so it detaches the entity instead of searching.
	if (!parentName || !STRING(parentName)[0])
	{
		SetParent(nullptr, attachment);
		return;
	}
	CBaseEntity* parent = gEntList.FindEntityByName(nullptr, parentName, nullptr, searchingEntity);
	if (!parent)
	{
		Msg("Entity %s(%s) has bad parent %s\n", GetClassname(), GetDebugName(), STRING(parentName));
		// A name that matches nothing leaves the present parent in place.
		return;
	}
	// Starting from the first match looks for a second one. A hit only prints the message; the
	// first match still becomes the parent.
	if (gEntList.FindEntityByName(parent, parentName, nullptr, searchingEntity))
		Msg("Entity %s(%s) has ambigious parent %s\n", GetClassname(), GetDebugName(), STRING(parentName));
	SetParent(parent, attachment);
}

// --- the base inputs -------------------------------------------------------------------------------

void CBaseEntity::InputSetTeam(InputData& data) { ChangeTeam(data.value.Int()); }

void CBaseEntity::InputKill(InputData&)
{
	if (CBaseEntity* owner = GetOwnerEntity())
	{
		// The owner is told while the link still stands, and the link is cleared before removal.
		owner->DeathNotice(this);
		SetOwnerEntity(nullptr);
	}
	UTIL_Remove(this);
}

void CBaseEntity::InputKillHierarchy(InputData& data)
{
	for (CBaseEntity* child = FirstMoveChild(); child;)
	{
		// Fetched before the child is killed, since its removal may change the sibling list.
		CBaseEntity* next = child->NextMovePeer();
		child->InputKillHierarchy(data);
		child = next;
	}
	// Comes last, so the whole subtree is handled from the leaves up before the entity itself
	// goes.
	InputKill(data);
}

void CBaseEntity::InputUse(InputData& data)
{
	Use(data.pActivator, data.pCaller, static_cast<UseMode>(data.nOutputID), 0.0f);
}

void CBaseEntity::InputAlpha(InputData& data)
{
	int alpha = data.value.Int();
	// Clamps, so 300 becomes 255 and -5 becomes 0, before the value is narrowed to a byte.
	alpha = alpha < 0 ? 0 : alpha > 255 ? 255 : alpha;
	if (m_clrRender.a != alpha)
	{
		m_clrRender.a = static_cast<uint8_t>(alpha);
		NetworkStateChanged();
	}
}

void CBaseEntity::InputColor(InputData& data)
{
	color32 colour = data.value.Color32();
	SetRenderColorRGB(colour.r, colour.g, colour.b);
}

void CBaseEntity::InputSetParent(InputData& data)
{
	// The old number refers to the old parent's model, so it is reset before the new parent is
	// looked up.
	if (m_iParentAttachment != 0)
	{
		m_iParentAttachment = 0;
		NetworkStateChanged();
	}
	SetParentByName(data.value.StringID(), data.pActivator, m_iParentAttachment);
}

void CBaseEntity::InputSetParentAttachment(InputData& data)
{
	if (!GetParent())
	{
		Warning("ERROR: Tried to SetParentAttachment for entity %s (%s), but it has no parent.\n", GetClassname(),
				GetDebugName());
		return;
	}
	CBaseAnimating* parent = GetParent()->GetBaseAnimating();
	if (!parent)
	{
		Warning("ERROR: Tried to SetParentAttachment for entity %s (%s), but its parent has no model.\n",
				GetClassname(), GetDebugName());
		return;
	}
	int attachment = parent->LookupAttachment(data.value.String());
	// Zero or less counts as not found, so valid attachment numbers start at 1.
	if (attachment <= 0)
	{
		Warning("ERROR: Tried to SetParentAttachment for entity %s (%s), but it has no attachment named %s.\n",
				GetClassname(), GetDebugName(), data.value.String());
		return;
	}
	// DT_BaseEntity sends this member in 6 unsigned bits, so clients can tell apart numbers up to
	// 63.
	m_iParentAttachment = static_cast<int8_t>(attachment);
	NetworkStateChanged();
	SetParent(parent, attachment);
	// The entity sits exactly on the attachment.
	SetMoveType(MOVETYPE_NONE);
	// Local values are measured from the parent, so they are zeroed only after SetParent.
	SetLocalOrigin(Vector(0, 0, 0));
	SetLocalAngles(QAngle(0, 0, 0));
}

void CBaseEntity::InputClearParent(InputData&) { SetParent(nullptr, m_iParentAttachment); }

void CBaseEntity::InputSetDamageFilter(InputData& data)
{
	// The name is kept even when no entity matches it. An empty name drops the filter handle.
	m_iszDamageFilterName = data.value.StringID();
	if (m_iszDamageFilterName)
		m_hDamageFilter = gEntList.FindEntityByName(nullptr, m_iszDamageFilterName);
	else
		m_hDamageFilter.Term();
}

void CBaseEntity::InputEnableDamageForces(InputData&) { RemoveEFlags(EFLAG_NO_DAMAGE_FORCES); }

void CBaseEntity::InputDisableDamageForces(InputData&) { AddEFlags(EFLAG_NO_DAMAGE_FORCES); }

void CBaseEntity::InputDispatchEffect(InputData& data)
{
	const char* value = STRING(data.value.StringID());
	// With "2Sparks" the effect is "Sparks", while GetDispatchEffectPosition gets the whole text
	// including the 2. The cast below matters because isdigit is undefined for negative
	// characters.
	const char* name = value;
	while (isdigit(static_cast<unsigned char>(*name)))
		++name;
	// An empty value, or one made of digits alone, names no effect.
	if (!name[0])
		return;
	// The digits the name skips are the attachment an animated entity plays it at.
	Vector origin;
	QAngle angles;
	GetDispatchEffectPosition(value, &origin, &angles);
	CEffectData effect;
	effect.m_vOrigin = origin;
	effect.m_vAngles = angles;
	AnglesToForward(angles, effect.m_vNormal);
	effect.m_nEntIndex = entindex();
	DispatchEffect(name, effect);
}

void CBaseEntity::InputDispatchResponse(InputData& data) { DispatchResponse(STRING(data.value.StringID())); }

void CBaseEntity::InputAddContext(InputData& data) { AddContext(STRING(data.value.StringID())); }

void CBaseEntity::InputRemoveContext(InputData& data) { RemoveContext(STRING(data.value.StringID())); }

void CBaseEntity::InputClearContext(InputData&) { ClearContexts(); }

void CBaseEntity::InputDisableShadow(InputData&) { AddEffects(EFFECTF_NOSHADOW); }

void CBaseEntity::InputEnableShadow(InputData&) { RemoveEffects(EFFECTF_NOSHADOW); }

void CBaseEntity::InputAddOutput(InputData& data)
{
	// A copy, because the text is cut and edited in place and a pooled string must not change.
	// Text beyond 259 characters is lost.
	char text[260];
	Q_strncpy(text, data.value.FieldType() == FIELD_STRING ? STRING(data.value.StringID()) : data.value.ToString(),
			  sizeof(text));
	char* space = strchr(text, ' ');
	if (!space)
	{
		Warning("AddOutput input fired with bad string. Format: <output name> "
				"<targetname>,<inputname>,<parameter>,<delay>,<max times to fire (-1 == infinite)>\n");
		return;
	}
	*space = 0;
	// Colons stand in for commas in the parameter: "OnUser1 door:Open::0:-1" becomes the key
	// "OnUser1" with the value "door,Open,,0,-1".
	for (char* p = space + 1; *p; ++p)
	{
		if (*p == ':')
			*p = ',';
	}
	KeyValue(text, space + 1);
}

// The activator is passed on, while this entity becomes the caller of whatever the output fires.
void CBaseEntity::InputFireUser1(InputData& data) { m_OnUser1.FireOutput(data.pActivator, this); }
void CBaseEntity::InputFireUser2(InputData& data) { m_OnUser2.FireOutput(data.pActivator, this); }
void CBaseEntity::InputFireUser3(InputData& data) { m_OnUser3.FireOutput(data.pActivator, this); }
void CBaseEntity::InputFireUser4(InputData& data) { m_OnUser4.FireOutput(data.pActivator, this); }
